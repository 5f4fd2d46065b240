// ctest-label: subsystem-7
// The requests of the bridge session, of a plug-in session and of a window session, one table
// each: every request's question and answer lie where the format says, travel from the writing
// side to the reading side and back field for field, and a damaged buffer (too short, texts without their zero, paths too
// long, flags other than 0 and 1, blocks that do not fit) is refused or read within its field.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "processing/interprocess/SessionMessages.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace gwl::processing::interprocess;
namespace wire = gwl::processing::interprocess::wire;
namespace ps = gwl::processing::interprocess::pluginSession;
namespace bs = gwl::processing::interprocess::bridgeSession;
namespace ws = gwl::processing::interprocess::windowSession;

struct FieldAt {
    std::string name;
    std::uint32_t at;
    std::uint32_t width;
    bool operator==(const FieldAt&) const = default;
};

/// The fields of a message as its table lists them.
template <class Message>
std::vector<FieldAt> fieldsOf() {
    std::vector<FieldAt> found;
    Message message;
    Message::fields(message, [&](const char* name, auto field, auto&) {
        const wire::Extent extent = wire::extentOf(field);
        found.push_back({name, extent.at, extent.width});
    });
    return found;
}

/// A value for every field that no other field of the message has, filling texts to one short of
/// their field (the longest text that keeps its zero).
struct Filler {
    void operator()(const char*, wire::I32 f, std::int32_t& v) const { v = -1000 - static_cast<std::int32_t>(f.at); }
    void operator()(const char*, wire::F32 f, float& v) const { v = 0.25f + static_cast<float>(f.at); }
    void operator()(const char*, wire::F64 f, double& v) const { v = -0.125 - 1000.5 * f.at; }
    void operator()(const char*, wire::Flag, bool& v) const { v = true; }
    void operator()(const char*, wire::Text f, std::string& v) const { v = text(f.at, f.width - 1); }
    void operator()(const char*, wire::Path f, std::string& v) const { v = text(f.at, f.width - 1); }
    template <std::size_t N>
    void operator()(const char*, wire::Text f, std::array<char, N>& v) const {
        const std::string t = text(f.at, static_cast<std::uint32_t>(std::min<std::size_t>(f.width, N) - 1));
        v.fill(0);
        std::copy(t.begin(), t.end(), v.begin());
    }
    template <class T>
    void operator()(const char*, wire::Record f, T& v) const {
        auto* bytes = reinterpret_cast<unsigned char*>(&v);
        for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(f.at + i * 7 + 1);
    }
    static std::string text(std::uint32_t at, std::uint32_t length) {
        std::string t(length, ' ');
        for (std::uint32_t i = 0; i < length; ++i) t[i] = static_cast<char>('a' + (at + i) % 26);
        return t;
    }
};

/// Every field's value as text, in table order.
template <class Message>
std::vector<std::string> valuesOf(const Message& message) {
    std::vector<std::string> values;
    Message::fields(message, [&](const char* name, auto, const auto& v) {
        using V = std::decay_t<decltype(v)>;
        std::string shown;
        if constexpr (std::is_same_v<V, std::string>) {
            shown = v;
        } else if constexpr (std::is_arithmetic_v<V>) {
            shown = std::to_string(v);
        } else {
            shown.assign(reinterpret_cast<const char*>(&v), sizeof v);
        }
        values.push_back(std::string(name) + "=" + shown);
    });
    return values;
}

/// Written by one side into a buffer of exactly the message's size, read by the other, and back:
/// field for field, and byte for byte the second time.
template <class Message>
void expectRoundTrip(const std::string& what) {
    SCOPED_TRACE(what);
    Message sent;
    Message::fields(sent, Filler{});
    std::vector<std::uint8_t> buffer(Message::bytes + 1, 0xEE);  // one byte more, which stays
    ASSERT_TRUE(wire::write(sent, buffer.data(), Message::bytes));
    EXPECT_EQ(buffer[Message::bytes], 0xEE) << "written past the message";
    Message received;
    ASSERT_TRUE(wire::read(received, buffer.data(), Message::bytes));
    EXPECT_EQ(valuesOf(received), valuesOf(sent));
    std::vector<std::uint8_t> back(Message::bytes + 1, 0xEE);
    ASSERT_TRUE(wire::write(received, back.data(), Message::bytes));
    EXPECT_EQ(back, buffer);
}

/// A buffer shorter than the message is refused both ways, and nothing is read or written.
template <class Message>
void expectShortBuffersRefused(const std::string& what) {
    SCOPED_TRACE(what);
    if (Message::bytes == 0) return;
    Message filled;
    Message::fields(filled, Filler{});
    for (std::uint32_t size : {0u, 1u, Message::bytes / 2, Message::bytes - 1}) {
        if (size >= Message::bytes) continue;
        std::vector<std::uint8_t> buffer(Message::bytes, 0x5A);
        EXPECT_FALSE(wire::write(filled, buffer.data(), size)) << size;
        EXPECT_EQ(buffer, std::vector<std::uint8_t>(Message::bytes, 0x5A)) << size;
        Message read = filled;
        EXPECT_FALSE(wire::read(read, buffer.data(), size)) << size;
        EXPECT_EQ(valuesOf(read), valuesOf(filled)) << size;
    }
    Message read;
    EXPECT_FALSE(wire::read(read, nullptr, Message::bytes));
    EXPECT_FALSE(wire::write(filled, nullptr, Message::bytes));
}

/// Fields lie inside the message, in offset order, without overlapping.
template <class Message>
void expectFieldsInside(const std::string& what) {
    SCOPED_TRACE(what);
    std::uint32_t end = 0;
    for (const FieldAt& f : fieldsOf<Message>()) {
        EXPECT_GE(f.at, end) << f.name << " overlaps the field before it";
        end = f.at + f.width;
    }
    EXPECT_LE(end, Message::bytes);
}

template <class Message>
void expectSound(const std::string& what) {
    expectFieldsInside<Message>(what);
    expectRoundTrip<Message>(what);
    expectShortBuffersRefused<Message>(what);
}

template <template <std::int32_t> class Table, std::int32_t... R>
void expectEveryRequest(const std::string& session, std::integer_sequence<std::int32_t, R...>) {
    (expectSound<typename Table<R>::Question>(session + " request " + std::to_string(R) + ", question"), ...);
    (expectSound<typename Table<R>::Answer>(session + " request " + std::to_string(R) + ", answer"), ...);
}

TEST(SessionMessages, EveryRequestTravelsBothWaysFieldForFieldAndShortBuffersAreRefused) {
    expectEveryRequest<ps::Exchange>("plug-in session",
                                     std::make_integer_sequence<std::int32_t, ps::initialDelay + 1>{});
    expectEveryRequest<ps::BridgeExchange>("plug-in session, the bridge's",
                                           std::integer_sequence<std::int32_t, ps::editorSize, ps::timeInfo>{});
    expectEveryRequest<bs::Exchange>(
        "bridge session", std::integer_sequence<std::int32_t, bs::createPluginSession, bs::closePluginSession>{});
    expectEveryRequest<bs::BridgeExchange>("bridge session, the bridge's",
                                           std::integer_sequence<std::int32_t, bs::closing>{});
    expectEveryRequest<ws::Exchange>("window session", std::make_integer_sequence<std::int32_t, ws::getTitle + 1>{});
    expectEveryRequest<ws::BridgeExchange>("window session, the bridge's",
                                           std::integer_sequence<std::int32_t, ws::opened, ws::closed>{});
    // The tails of an audio block.
    expectSound<ps::ParameterChanges>("parameter changes with a block");
    expectSound<ps::BlockTime>("the time info with a block");
    expectSound<ps::ParameterDisplays>("display texts with a block");
}

TEST(SessionMessages, EveryFieldLiesWhereTheFormatSays) {
    using Fields = std::vector<FieldAt>;
    EXPECT_EQ(fieldsOf<bs::CreateSession>(), (Fields{{"sample rate", 0, 4}, {"block size", 4, 4}, {"path", 8, 512}}));
    EXPECT_EQ(fieldsOf<bs::SessionCreated>(), (Fields{{"name or error", 0, 128}, {"success", 128, 1}}));
    EXPECT_EQ(fieldsOf<bs::CloseSession>(), (Fields{{"name", 0, 128}}));
    EXPECT_EQ(fieldsOf<ps::Identity>(), (Fields{{"location", 0, 512},
                                                {"name", 512, 128},
                                                {"vendor", 640, 128},
                                                {"synth", 768, 1},
                                                {"unique id", 772, 4},
                                                {"plug-in type", 776, 4}}));
    EXPECT_EQ(fieldsOf<ps::ParameterInfo>(),
              (Fields{{"name", 0, 128}, {"display", 128, 128}, {"label", 256, 128}, {"value", 384, 4}}));
    EXPECT_EQ(fieldsOf<ps::ParameterValue>(), (Fields{{"index", 0, 4}, {"value", 4, 4}}));
    EXPECT_EQ(fieldsOf<ps::ParameterIndex>(), (Fields{{"index", 0, 4}}));
    EXPECT_EQ(fieldsOf<ps::BlockHeader>(), (Fields{{"frames", 0, 4}}));
    EXPECT_EQ(fieldsOf<ps::EditorSize>(), (Fields{{"width", 0, 4}, {"height", 4, 4}}));
    EXPECT_EQ(fieldsOf<ps::HostTime>(), (Fields{{"time info", 0, 88}}));
    EXPECT_EQ(fieldsOf<ps::BlockTime>(), (Fields{{"carried", 0, 1}, {"time info", 4, 88}}));
    EXPECT_EQ(ps::BlockTime::bytes, 92u);
    EXPECT_EQ(fieldsOf<ws::Bounds>(), (Fields{{"x", 0, 8}, {"y", 8, 8}, {"width", 16, 8}, {"height", 24, 8}}));
    EXPECT_EQ(fieldsOf<ws::Size>(), (Fields{{"width", 0, 8}, {"height", 8, 8}}));
    EXPECT_EQ(fieldsOf<ws::Location>(), (Fields{{"x", 0, 8}, {"y", 8, 8}}));
    EXPECT_EQ(fieldsOf<ws::Visibility>(), (Fields{{"visible", 0, 1}}));
    EXPECT_EQ(fieldsOf<ws::Title>(), (Fields{{"title", 0, 128}}));
    const Fields changes = fieldsOf<ps::ParameterChanges>();
    ASSERT_EQ(changes.size(), 1 + 2 * ps::changesPerBlock);
    EXPECT_EQ(changes[0], (FieldAt{"count", 0, 4}));
    EXPECT_EQ(changes[1], (FieldAt{"index", 4, 4}));
    EXPECT_EQ(changes[16], (FieldAt{"value", 64, 4}));
    const Fields displays = fieldsOf<ps::ParameterDisplays>();
    ASSERT_EQ(displays.size(), 1 + 2 * ps::changesPerBlock);
    EXPECT_EQ(displays[2], (FieldAt{"display", 8, 96}));
    EXPECT_EQ(displays[16], (FieldAt{"display", 4 + 7 * 100 + 4, 96}));
    // The channel sizes are the largest messages.
    EXPECT_EQ(ps::Identity::bytes, 780u);
    EXPECT_EQ(bs::CreateSession::bytes, 520u);
    EXPECT_EQ(bs::SessionCreated::bytes, 129u);
}

TEST(SessionMessages, DamagedFieldsAreReadWithinTheirFieldAndTooLongPathsAreRefused) {
    // A text that fills its field has no zero: it is read up to the field's end, never beyond.
    std::vector<std::uint8_t> buffer(ps::ParameterInfo::bytes, 'x');
    ps::ParameterInfo info;
    ASSERT_TRUE(wire::read(info, buffer.data(), static_cast<std::uint32_t>(buffer.size())));
    EXPECT_EQ(info.name, std::string(128, 'x'));
    EXPECT_EQ(info.display, std::string(128, 'x'));
    EXPECT_EQ(info.label, std::string(128, 'x'));
    // A text written too long is cut to its field; the next field stays its own.
    info = {std::string(300, 'n'), "d", "l", 0.5f};
    ASSERT_TRUE(wire::write(info, buffer.data(), static_cast<std::uint32_t>(buffer.size())));
    ps::ParameterInfo back;
    ASSERT_TRUE(wire::read(back, buffer.data(), static_cast<std::uint32_t>(buffer.size())));
    EXPECT_EQ(back.name, std::string(128, 'n'));
    EXPECT_EQ(back.display, "d");
    EXPECT_EQ(back.value, 0.5f);
    // A path that does not fit with its zero is refused with the format's text.
    std::vector<std::uint8_t> request(bs::CreateSession::bytes);
    try {
        (void)wire::write(bs::CreateSession{44100.0f, 64, std::string(512, 'p')}, request.data(),
                          bs::CreateSession::bytes);
        ADD_FAILURE() << "a path of 512 characters was written";
    } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
        EXPECT_NE(std::string(e.what()).find("cpystrex length out of bounds"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(
        wire::write(bs::CreateSession{44100.0f, 64, std::string(511, 'p')}, request.data(), bs::CreateSession::bytes));
    // Any byte other than 0 reads as yes; what is written is 1.
    std::uint8_t flag[] = {7};
    ps::YesNo answer;
    ASSERT_TRUE(wire::read(answer, flag, 1));
    EXPECT_TRUE(answer.yes);
    ASSERT_TRUE(wire::write(answer, flag, 1));
    EXPECT_EQ(flag[0], 1);
    // The bytes between the identity's flag and its id are written as zero.
    std::vector<std::uint8_t> identity(ps::Identity::bytes, 0xFF);
    ASSERT_TRUE(wire::write(ps::Identity{"/a.so", "n", "v", true, 5, 1}, identity.data(), ps::Identity::bytes));
    EXPECT_EQ(identity[769] | identity[770] | identity[771], 0);
    EXPECT_EQ(identity[768], 1);
}

TEST(SessionMessages, AudioBlocksThatDoNotFitTheirBuffersAreRefused) {
    // Stereo at 512 frames: the channel A sizes of such a plug-in. The tails take what is left
    // beyond a whole block: the parameter changes, then the block's time info at the very end.
    const ps::BlockLayout layout{2 * 512 * 4 + 64 + 8 + 92, 2 * 512 * 4 + 64 + 780};
    EXPECT_EQ(layout.inputRoom(), 2u * 512 * 4);
    EXPECT_EQ(layout.timeAt(), layout.requestSize - 92);
    EXPECT_EQ(layout.changesAt(), layout.timeAt() - ps::ParameterChanges::bytes);
    EXPECT_EQ(layout.delayAt(), layout.resultSize - 4);
    EXPECT_EQ(layout.displaysAt(), layout.delayAt() - ps::ParameterDisplays::bytes);
    EXPECT_GE(layout.outputRoom(), 2u * 512 * 4);
    struct Case {
        std::int32_t frames, inputs, outputs;
        bool fits;
    } cases[] = {
        {512, 2, 2, true},      {64, 2, 2, true},      {1, 0, 0, true},    {513, 2, 2, false},
        {0, 2, 2, false},       {-1, 2, 2, false},     {64, -1, 2, false}, {64, 2, -1, false},
        {1 << 30, 2, 2, false}, {1 << 30, 0, 0, true}, {513, 4, 0, false}, {2147483647, 1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout.fits(c.frames, c.inputs, c.outputs), c.fits)
            << c.frames << " " << c.inputs << " " << c.outputs;
    // Buffers too small for their header and tail fit nothing.
    const std::uint32_t request = 4 + ps::ParameterChanges::bytes + ps::BlockTime::bytes,
                        result = 1 + ps::ParameterDisplays::bytes + 4;
    EXPECT_TRUE((ps::BlockLayout{request, result}.fits(1, 0, 0)));
    EXPECT_FALSE((ps::BlockLayout{request - 1, result}.fits(1, 0, 0)));
    EXPECT_FALSE((ps::BlockLayout{request, result - 1}.fits(1, 0, 0)));
    EXPECT_FALSE((ps::BlockLayout{0, 0}.fits(1, 0, 0)));
}

}  // namespace
