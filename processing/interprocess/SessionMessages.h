// The requests of the bridge session, of the plug-in sessions and of the window sessions (a bridged
// editor's window, gui/components/interprocess/WindowSession.h), each with the layout of what it
// asks (`Question`) and of what it answers (`Answer`): one struct per message (MessageLayout.h),
// used by the side that writes it and by the side that reads it. `Exchange<Request>` pairs each
// request with its two messages.
//
// The audio block of a plug-in session (`pluginSession::process`) has a fixed header and areas
// whose places follow from the buffer sizes: `pluginSession::BlockLayout`.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "processing/interprocess/MessageLayout.h"
#include "tarsel/dsp/TimeInfo.h"

namespace gwl::processing::interprocess {

// --- the bridge session ------------------------------------------------------------------------

namespace bridgeSession {

/// Requests of the plug-in side.
enum Request : std::int32_t { createPluginSession = 0, closePluginSession = 1 };
/// Requests of the bridge.
enum BridgeRequest : std::int32_t { closing = 0 };

constexpr std::uint32_t pathBytes = 512;
constexpr std::uint32_t nameBytes = 128;

/// Host a plug-in: the host's audio set-up and the plug-in's path.
struct CreateSession {
    float sampleRate = 0.0f;
    std::int32_t blockSize = 0;
    std::string path;
    static constexpr std::uint32_t bytes = 8 + pathBytes;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("sample rate", wire::F32{0}, m.sampleRate);
        visit("block size", wire::I32{4}, m.blockSize);
        visit("path", wire::Path{8, pathBytes}, m.path);
    }
};

/// The new plug-in session's name, or the reason of a refusal.
struct SessionCreated {
    std::string text;
    bool success = false;
    static constexpr std::uint32_t bytes = nameBytes + 1;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("name or error", wire::Text{0, nameBytes}, m.text);
        visit("success", wire::Flag{nameBytes}, m.success);
    }
};

/// Drop a plug-in session.
struct CloseSession {
    std::string name;
    static constexpr std::uint32_t bytes = nameBytes;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("name", wire::Text{0, nameBytes}, m.name);
    }
};

template <std::int32_t R>
struct Exchange;
template <>
struct Exchange<createPluginSession> {
    using Question = CreateSession;
    using Answer = SessionCreated;
};
template <>
struct Exchange<closePluginSession> {
    using Question = CloseSession;
    using Answer = wire::Nothing;
};
/// The bridge's requests.
template <std::int32_t R>
struct BridgeExchange;
template <>
struct BridgeExchange<closing> {
    using Question = wire::Nothing;
    using Answer = wire::Nothing;
};

}  // namespace bridgeSession

// --- a plug-in session -------------------------------------------------------------------------

namespace pluginSession {

/// Requests of the plug-in side.
enum Request : std::int32_t {
    open = 0,
    close = 1,
    pluginInfo = 2,
    resume = 3,
    suspend = 4,
    numInputs = 5,
    numOutputs = 6,
    parameterCount = 7,
    parameterInfo = 8,
    setParameter = 9,
    process = 10,
    windowSessionName = 11,
    hasEditor = 12,
    openEditor = 13,
    closeEditor = 14,
    getChunk = 15,
    setChunk = 16,
    canReceiveMidi = 17,
    processMidi = 18,
    initialDelay = 19,  // result: the plug-in's delay in samples (int), so that it is compensated
};
/// Requests of the bridge.
enum BridgeRequest : std::int32_t { editorSize = 0, timeInfo = 1 };

constexpr std::uint32_t textBytes = 128;
constexpr std::uint32_t locationBytes = 512;
constexpr std::uint32_t timeInfoBytes = 88;
/// The parameter changes that ride with one audio block, at most; more wait for the next block.
constexpr std::uint32_t changesPerBlock = 8;
/// The display text that comes back for a parameter changed with a block, at most.
constexpr std::uint32_t blockDisplayBytes = 96;

/// What the plug-in is (request 2's answer).
struct Identity {
    std::string location;
    std::string name;
    std::string vendor;
    bool synth = false;
    std::int32_t uid = 0;
    std::int32_t type = 0;
    static constexpr std::uint32_t bytes = 780;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("location", wire::Path{0, locationBytes}, m.location);
        visit("name", wire::Text{512, textBytes}, m.name);
        visit("vendor", wire::Text{640, textBytes}, m.vendor);
        visit("synth", wire::Flag{768}, m.synth);  // 769 to 771 unused
        visit("unique id", wire::I32{772}, m.uid);
        visit("plug-in type", wire::I32{776}, m.type);
    }
};

/// One number: a channel count, the parameter count, the delay.
struct Count {
    std::int32_t value = 0;
    static constexpr std::uint32_t bytes = 4;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("count", wire::I32{0}, m.value);
    }
};

/// A yes or no.
struct YesNo {
    bool yes = false;
    static constexpr std::uint32_t bytes = 1;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("yes", wire::Flag{0}, m.yes);
    }
};

/// One text field: a display text, a window session's name.
struct TextAnswer {
    std::string text;
    static constexpr std::uint32_t bytes = textBytes;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("text", wire::Text{0, textBytes}, m.text);
    }
};

/// Which parameter (request 8).
struct ParameterIndex {
    std::int32_t index = 0;
    static constexpr std::uint32_t bytes = 4;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("index", wire::I32{0}, m.index);
    }
};

/// A parameter as the plug-in describes it (request 8's answer).
struct ParameterInfo {
    std::string name;
    std::string display;
    std::string label;
    float value = 0.0f;
    static constexpr std::uint32_t bytes = 3 * textBytes + 4;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("name", wire::Text{0, textBytes}, m.name);
        visit("display", wire::Text{textBytes, textBytes}, m.display);
        visit("label", wire::Text{2 * textBytes, textBytes}, m.label);
        visit("value", wire::F32{3 * textBytes}, m.value);
    }
};

/// A parameter's new value (request 9).
struct ParameterValue {
    std::int32_t index = 0;
    float value = 0.0f;
    static constexpr std::uint32_t bytes = 8;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("index", wire::I32{0}, m.index);
        visit("value", wire::F32{4}, m.value);
    }
};

/// The fixed part of an audio block (request 10): the frame count. See BlockLayout.
struct BlockHeader {
    std::int32_t frames = 0;
    static constexpr std::uint32_t bytes = 4;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("frames", wire::I32{0}, m.frames);
    }
};

/// The parameter changes that ride with an audio block, in the request's tail (BlockLayout).
struct ParameterChanges {
    std::int32_t count = 0;
    std::array<ParameterValue, changesPerBlock> changes{};
    static constexpr std::uint32_t bytes = 4 + changesPerBlock * ParameterValue::bytes;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("count", wire::I32{0}, m.count);
        for (std::uint32_t i = 0; i < changesPerBlock; ++i) {
            const std::uint32_t at = 4 + i * ParameterValue::bytes;
            visit("index", wire::I32{at}, m.changes[i].index);
            visit("value", wire::F32{at + 4}, m.changes[i].value);
        }
    }
};

/// The host's time info as it is for an audio block, in the request's tail (BlockLayout): the
/// bridge answers the plug-in's questions for the time info during the block from it, so that a
/// block is one round trip. Without it (the plug-in side has no host to ask) the bridge asks.
struct BlockTime {
    bool carried = false;
    tarsel::dsp::TimeInfo info{};
    static constexpr std::uint32_t bytes = 4 + timeInfoBytes;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("carried", wire::Flag{0}, m.carried);  // 1 to 3 unused
        visit("time info", wire::Record{4, timeInfoBytes}, m.info);
    }
};

/// A changed parameter's display text after the change, without allocating when read.
struct ParameterDisplay {
    std::int32_t index = 0;
    std::array<char, blockDisplayBytes + 1> text{};
};

/// The display texts of the parameters changed with an audio block, in the result's tail, in the
/// order of the changes.
struct ParameterDisplays {
    std::int32_t count = 0;
    std::array<ParameterDisplay, changesPerBlock> displays{};
    static constexpr std::uint32_t entryBytes = 4 + blockDisplayBytes;
    static constexpr std::uint32_t bytes = 4 + changesPerBlock * entryBytes;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("count", wire::I32{0}, m.count);
        for (std::uint32_t i = 0; i < changesPerBlock; ++i) {
            const std::uint32_t at = 4 + i * entryBytes;
            visit("index", wire::I32{at}, m.displays[i].index);
            visit("display", wire::Text{at + 4, blockDisplayBytes}, m.displays[i].text);
        }
    }
};

/// The editor's new size (the bridge's request 0).
struct EditorSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    static constexpr std::uint32_t bytes = 8;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("width", wire::I32{0}, m.width);
        visit("height", wire::I32{4}, m.height);
    }
};

/// Which fields of the time info the plug-in wants (the bridge's request 1).
struct HostTimeFilter {
    std::int32_t filter = 0;
    static constexpr std::uint32_t bytes = 4;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("filter", wire::I32{0}, m.filter);
    }
};

/// The host's time info, the in-house record byte for byte.
struct HostTime {
    tarsel::dsp::TimeInfo info{};
    static constexpr std::uint32_t bytes = timeInfoBytes;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("time info", wire::Record{0, timeInfoBytes}, m.info);
    }
};
static_assert(sizeof(tarsel::dsp::TimeInfo) == timeInfoBytes);

template <std::int32_t R>
struct Exchange {
    // Requests that carry nothing either way: open, close, resume, suspend, the editor's,
    // and the chunk and MIDI requests, whose bytes travel as data transfers.
    using Question = wire::Nothing;
    using Answer = wire::Nothing;
};
template <>
struct Exchange<pluginInfo> {
    using Question = wire::Nothing;
    using Answer = Identity;
};
template <>
struct Exchange<numInputs> {
    using Question = wire::Nothing;
    using Answer = Count;
};
template <>
struct Exchange<numOutputs> : Exchange<numInputs> {};
template <>
struct Exchange<parameterCount> : Exchange<numInputs> {};
template <>
struct Exchange<initialDelay> : Exchange<numInputs> {};
template <>
struct Exchange<parameterInfo> {
    using Question = ParameterIndex;
    using Answer = ParameterInfo;
};
template <>
struct Exchange<setParameter> {
    using Question = ParameterValue;
    using Answer = TextAnswer;
};
template <>
struct Exchange<process> {
    using Question = BlockHeader;
    using Answer = wire::Nothing;  // the outputs and the delay: BlockLayout
};
template <>
struct Exchange<windowSessionName> {
    using Question = wire::Nothing;
    using Answer = TextAnswer;
};
template <>
struct Exchange<hasEditor> {
    using Question = wire::Nothing;
    using Answer = YesNo;
};
template <>
struct Exchange<canReceiveMidi> : Exchange<hasEditor> {};

/// The bridge's requests.
template <std::int32_t R>
struct BridgeExchange;
template <>
struct BridgeExchange<editorSize> {
    using Question = EditorSize;
    using Answer = wire::Nothing;
};
template <>
struct BridgeExchange<timeInfo> {
    using Question = HostTimeFilter;
    using Answer = HostTime;
};

/// Room that channel A's request keeps beyond a block of its block size and the largest fixed
/// request, for the time info that rides with every block.
constexpr std::uint32_t blockTimeRoom = BlockTime::bytes;

/// Where the areas of an audio block lie in channel A's buffers of the given sizes.
///   request: the header (the frame count), then the input channels one after the other; the
///            parameter changes that ride with the block, then the block's time info take the
///            request's last bytes;
///   result:  one unused byte, then the output channels (so they are not aligned for floats); the
///            display texts of the changed parameters, then the plug-in's delay after the block
///            (an int) take the result's last bytes.
/// The tails fit the room that channel A keeps beyond a block of its block size (64 + 8 + the
/// time info's room in the request, 64 + 780 in the result), whatever the channel counts.
struct BlockLayout {
    static constexpr std::uint32_t inputsAt = BlockHeader::bytes;
    static constexpr std::uint32_t outputsAt = 1;
    static constexpr std::uint32_t delayBytes = 4;
    static constexpr std::uint32_t requestTail = ParameterChanges::bytes + BlockTime::bytes;
    static constexpr std::uint32_t resultTail = ParameterDisplays::bytes + delayBytes;
    static_assert(requestTail <= 64 + 8 + blockTimeRoom - inputsAt && resultTail <= 64 + 780 - outputsAt);

    std::uint32_t requestSize = 0;
    std::uint32_t resultSize = 0;

    /// Whether both buffers hold their header and tail.
    bool sound() const { return requestSize >= inputsAt + requestTail && resultSize >= outputsAt + resultTail; }
    /// Bytes from `inputsAt` on that the inputs may take.
    std::uint32_t inputRoom() const { return sound() ? requestSize - inputsAt - requestTail : 0; }
    /// Bytes from `outputsAt` on that the outputs may take.
    std::uint32_t outputRoom() const { return sound() ? resultSize - outputsAt - resultTail : 0; }
    /// Where the tails lie; meaningful when the buffers are sound.
    std::uint32_t changesAt() const { return requestSize - requestTail; }
    std::uint32_t timeAt() const { return requestSize - BlockTime::bytes; }
    std::uint32_t displaysAt() const { return resultSize - resultTail; }
    std::uint32_t delayAt() const { return resultSize - delayBytes; }
    /// Whether `frames` frames of these channel counts fit both buffers.
    bool fits(std::int32_t frames, std::int32_t inputs, std::int32_t outputs) const {
        if (frames <= 0 || inputs < 0 || outputs < 0 || !sound()) return false;
        const auto channelBytes = std::uint64_t(frames) * 4;
        return channelBytes * std::uint64_t(inputs) <= inputRoom() &&
               channelBytes * std::uint64_t(outputs) <= outputRoom();
    }
};

}  // namespace pluginSession

// --- a window session --------------------------------------------------------------------------

namespace windowSession {

/// Requests of the plug-in side, each done on the bridge's real window.
enum Request : std::int32_t {
    open = 0,
    close = 1,
    setBounds = 2,
    getBounds = 3,
    getHostBounds = 4,
    getSize = 5,
    setSize = 6,
    getLocation = 7,
    setLocation = 8,
    isVisible = 9,
    setTitle = 10,
    getTitle = 11,
};
/// Requests of the bridge: its real window has opened or closed.
enum BridgeRequest : std::int32_t { opened = 0, closed = 1 };

/// All four buffers of the session.
constexpr std::uint32_t bufferBytes = 128;
constexpr std::uint32_t titleBytes = 128;

/// A rectangle of the window (x, y, width, height).
struct Bounds {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    static constexpr std::uint32_t bytes = 32;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("x", wire::F64{0}, m.x);
        visit("y", wire::F64{8}, m.y);
        visit("width", wire::F64{16}, m.width);
        visit("height", wire::F64{24}, m.height);
    }
};

struct Size {
    double width = 0.0, height = 0.0;
    static constexpr std::uint32_t bytes = 16;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("width", wire::F64{0}, m.width);
        visit("height", wire::F64{8}, m.height);
    }
};

struct Location {
    double x = 0.0, y = 0.0;
    static constexpr std::uint32_t bytes = 16;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("x", wire::F64{0}, m.x);
        visit("y", wire::F64{8}, m.y);
    }
};

struct Visibility {
    bool visible = false;
    static constexpr std::uint32_t bytes = 1;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("visible", wire::Flag{0}, m.visible);
    }
};

/// Cut at 128 characters.
struct Title {
    std::string text;
    static constexpr std::uint32_t bytes = titleBytes;
    template <class M, class Visit>
    static void fields(M& m, Visit&& visit) {
        visit("title", wire::Text{0, titleBytes}, m.text);
    }
};

template <std::int32_t R>
struct Exchange {
    // open and close carry nothing either way.
    using Question = wire::Nothing;
    using Answer = wire::Nothing;
};
template <>
struct Exchange<setBounds> {
    using Question = Bounds;
    using Answer = wire::Nothing;
};
template <>
struct Exchange<getBounds> {
    using Question = wire::Nothing;
    using Answer = Bounds;
};
template <>
struct Exchange<getHostBounds> : Exchange<getBounds> {};
template <>
struct Exchange<getSize> {
    using Question = wire::Nothing;
    using Answer = Size;
};
template <>
struct Exchange<setSize> {
    using Question = Size;
    using Answer = wire::Nothing;
};
template <>
struct Exchange<getLocation> {
    using Question = wire::Nothing;
    using Answer = Location;
};
template <>
struct Exchange<setLocation> {
    using Question = Location;
    using Answer = wire::Nothing;
};
template <>
struct Exchange<isVisible> {
    using Question = wire::Nothing;
    using Answer = Visibility;
};
template <>
struct Exchange<setTitle> {
    using Question = Title;
    using Answer = wire::Nothing;
};
template <>
struct Exchange<getTitle> {
    using Question = wire::Nothing;
    using Answer = Title;
};
/// The bridge's reports carry nothing.
template <std::int32_t R>
struct BridgeExchange {
    using Question = wire::Nothing;
    using Answer = wire::Nothing;
};

}  // namespace windowSession

}  // namespace gwl::processing::interprocess
