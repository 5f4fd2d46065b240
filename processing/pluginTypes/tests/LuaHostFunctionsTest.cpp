// ctest-label: subsystem-8
// The callbacks of a Lua plug-in and the host functions its script calls on gwl.plug: log, MIDI
// both ways, channels, FFT, time info, parameters and their listeners, persisted data and chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "processing/parameter/Parameter.h"
#include "processing/testing/LuaTestKit.h"
#include "tarsel/dsp/MidiEvents.h"
#include "tarsel/dsp/TimeInfo.h"

namespace {

using gwl::processing::LuaImpl;
using processing::testkit::Loaded;
using processing::testkit::luaFixture;

// Holds its own copy of the bytes, so a test can look at them after the listener call has
// returned. The defaulted comparison covers both members, which lets whole lists be compared in
// one EXPECT_EQ.
struct SentEvent {
    std::int32_t deltaFrames;
    std::vector<unsigned char> data;
    bool operator==(const SentEvent&) const = default;
};

/// Copies every list the plug-in sends on its MIDI output.
struct MidiCapture {
    // The listener captures the address of this object, so a capture has to stay where it was
    // built for as long as it is connected; a moved one would still be written to at its old
    // place.
    explicit MidiCapture(LuaImpl& impl) {
        connection = impl.connectMidiOutListener([this](void*, tarsel::dsp::IMidiEvents* const& events) {
            std::vector<SentEvent> list;
            for (std::int32_t i = 0; i < events->getNumEvents(); ++i) {
                const auto e = events->getMidiEvent(i);
                list.push_back({e.deltaFrames, std::vector<unsigned char>(e.data, e.data + e.size)});
            }
            // One entry per call of the listener, even for a list without events. An empty `sent`
            // therefore means that the listener was not called at all.
            sent.push_back(list);
        });
    }
    std::vector<std::vector<SentEvent>> sent;
    // Declared after `sent` and so destroyed before it: the listener is disconnected before the
    // vector it writes to goes away.
    boost::signals2::scoped_connection connection;
};

TEST(LuaHostFunctions, LogTurnsEveryValueIntoText) {
    Loaded loaded(luaFixture("probe.lua"));
    // Each argument is followed by one space, so the expected text ends in one. A nil in the
    // middle keeps its place instead of ending the list, and a boolean comes out as "?".
    EXPECT_EQ(loaded.run("gwl.plug:log('a', 1, nil, {}, true)"), "");
    EXPECT_EQ(loaded.lines().back(), "[INFO] a 1 nil table ? ");
    EXPECT_EQ(loaded.run("gwl.plug:log()"), "");
    EXPECT_EQ(loaded.lines().back(), "[INFO] ");
    // `print` is a function written in C, the one passed to logErr below is written in Lua; both
    // are logged with the same word.
    EXPECT_EQ(loaded.run("gwl.plug:logWarn(print, 0.5)"), "");
    EXPECT_EQ(loaded.lines().back(), "[WARNING] fucntion 0.5 ");
    EXPECT_EQ(loaded.run("gwl.plug:logErr(function() end)"), "");
    EXPECT_EQ(loaded.lines().back(), "[ERROR] fucntion ");
    EXPECT_EQ(loaded.run("gwl.plug:logTrace(coroutine.create(print))"), "");
    EXPECT_EQ(loaded.lines().back(), "[TRACE] ? ");
    // Called with the dot and a text first: the binding's own error.
    EXPECT_EQ(loaded.run("gwl.plug.log('x')"), "callback failed, invalid table.");
}

TEST(LuaHostFunctions, ProcessMidiHandsEveryEventAsATable) {
    Loaded loaded(luaFixture("probe.lua"));
    tarsel::dsp::DefaultMidiEvents events;
    loaded.impl->processMidi(&events);
    EXPECT_EQ(loaded.number("midiCount"), 0);
    // `next` raises an error on anything but a table, so this shows that midiEvents is a table as
    // well as that it has no entries.
    EXPECT_EQ(loaded.run("assert(next(midiEvents) == nil)"), "");
    const unsigned char noteOn[3] = {0x90, 60, 100};
    const unsigned char sysex[4] = {0xF0, 1, 2, 0xF7};
    // The order is size, delta frames, bytes: {3, 12, noteOn} reaches the script as deltaFrames 12
    // with three data bytes, the first of them 0x90, which is 144.
    events.addEvent({3, 12, noteOn});
    events.addEvent({4, 0, sysex});
    loaded.impl->processMidi(&events);
    EXPECT_EQ(loaded.number("midiCount"), 2);
    EXPECT_EQ(loaded.run("local e = midiEvents[1] assert(e.deltaFrames == 12 and #e.data == 3 and e.data[1] == 144 "
                         "and e.data[2] == 60 and e.data[3] == 100) assert(#midiEvents[2].data == 4)"),
              "");
}

TEST(LuaHostFunctions, MidiErrorsAreLoggedOnceAndStopTheCallback) {
    Loaded loaded(luaFixture("midi-error.lua"));
    tarsel::dsp::DefaultMidiEvents events;
    // The list is empty and the script's error still appears, so the callback runs for an empty
    // list too.
    loaded.impl->processMidi(&events);
    loaded.impl->processMidi(&events);
    // Two calls but one line: once the callback has failed, the second call adds nothing to the
    // log. Otherwise a broken script would write a line for each list it is given.
    EXPECT_EQ(loaded.count("[ERROR] "), 1u);
    EXPECT_TRUE(loaded.loggedLike("[ERROR] ", "midi-error.lua:2: bad midi"))
        << ::testing::PrintToString(loaded.lines());
    EXPECT_FALSE(loaded.impl->getStateFlags() & LuaImpl::Valid);
}

TEST(LuaHostFunctions, SendMidiReadsEventTablesSafely) {
    Loaded loaded(luaFixture("probe.lua"));
    MidiCapture capture(*loaded.impl);
    struct Case {
        std::string events;
        std::string error;
        std::vector<SentEvent> sent;  // empty and no error: nothing sent
    };
    // Data values lose their fraction and keep their low eight bits: 256 becomes 0, -1 becomes 255
    // and 60.7 becomes 60. A delta is held at the 32-bit limit instead of wrapping, so 1e12
    // becomes 2147483647. An event without bytes is still an event and is sent.
    const std::vector<Case> cases = {
        {"{}", "", {}},
        {"{{deltaFrames = 0, data = {144, 60, 100}}}", "", {{0, {144, 60, 100}}}},
        {"{{deltaFrames = 5, data = {256, -1, 60.7}}}", "", {{5, {0, 255, 60}}}},
        {"{{deltaFrames = 1, data = {}}}", "", {{1, {}}}},
        {"{{data = {1}}, {deltaFrames = 2}}", "", {{0, {1}}, {2, {}}}},  // missing fields are 0
        // More entries than "#" promises: no more bytes than that are written.
        {"{{deltaFrames = 0, data = {1, 2, x = 3, y = 4}}}", "", {{0, {1, 2}}}},
        {"{{deltaFrames = 1e12, data = {1}}}", "", {{2147483647, {1}}}},
        {"5", "missing midi data argument", {}},
        {"{5}", "invalid midi event", {}},
        {"{{deltaFrames = 'x'}}", "invalid midimessage delta frames", {}},
        {"{{data = 7}}", "invalid midi data", {}},
        {"{{data = {1, 'x'}}}", "invalid midi data", {}},
        {"{{data = {1}}, 5}", "invalid midi event", {}},  // a failure sends nothing of the list
    };
    for (const Case& c : cases) {
        // One plug-in and one capture serve all rows, so lists left from an earlier row would
        // break the count of one below.
        capture.sent.clear();
        EXPECT_EQ(loaded.run("gwl.plug:sendMidi(" + c.events + ")"), c.error) << c.events;
        // Covers the rows with an error and also the plain "{}": an empty list is accepted, but
        // the listener is not called for it.
        if (c.sent.empty()) {
            EXPECT_TRUE(capture.sent.empty()) << c.events;
        } else {
            // Has to be an ASSERT, because the next line reads the first element.
            ASSERT_EQ(capture.sent.size(), 1u) << c.events;
            EXPECT_EQ(capture.sent[0], c.sent) << c.events;
        }
    }
}

TEST(LuaHostFunctions, ChannelsAreReachedOnlyInsideLcProcess) {
    Loaded loaded(luaFixture("probe.lua"));
    EXPECT_EQ(loaded.run("gwl.plug:getChannel(1)"), "InChannels  not available. Call only within lcProcess.");
    EXPECT_EQ(loaded.run("gwl.plug:setChannel(1, {})"), "OutChannels not available. Call only within lcProcess.");
    // Inside lcProcess: results of pcall calls recorded by the script.
    EXPECT_EQ(loaded.run(R"(
        onProcess = function(n)
            results = {}
            local function try(f, ...) local ok, e = pcall(f, gwl.plug, ...) results[#results + 1] = ok and 'ok' or e end
            try(gwl.plug.getChannel, 0)
            try(gwl.plug.getChannel, 3)
            try(gwl.plug.getChannel, {})
            try(gwl.plug.setChannel, 3, {})
            try(gwl.plug.setChannel, 1, {1, 2, 3, 4, 5})
            try(gwl.plug.setChannel, 1, {[0] = 1})
            left = gwl.plug:getChannel('1')
            left[1] = 100
            again = gwl.plug:getChannel(1)
            gwl.plug:setChannel(1, {})
            gwl.plug:setChannel(1, {[2] = 7})
            gwl.plug:setChannel(2, 5)
            gwl.plug:setChannel(2, {1, 2, 'x', 4})
        end)"),
              "");
    // As the checks below show, the block's first input is 1, 2, 3, 4 and both outputs start out
    // filled with 9. A 9 that is left in an output thus marks a sample the script did not write.
    loaded.block(4);
    // In the order of the `try` calls. The last two texts are equal because five samples and a
    // sample at key 0 both fall outside the keys 1 to 4 of this block.
    const std::vector<std::string> expected = {"input 0 not available.",
                                               "input 3 not available.",
                                               "function arguments mismatch",
                                               "output 3 not available.",
                                               "samples do not fit the block of 4 frames.",
                                               "samples do not fit the block of 4 frames."};
    // Checked apart from the loop, which would not notice a seventh result.
    EXPECT_EQ(loaded.run("assert(#results == 6)"), "");
    // Lua tables count from 1, so expected[i] belongs to results[i + 1]. The second argument of
    // `assert` makes a mismatch report the text that was really recorded.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(loaded.run("assert(results[" + std::to_string(i + 1) + "] == '" + expected[i] + "', results[" +
                             std::to_string(i + 1) + "])"),
                  "");
    // Fetched with the text '1', which is accepted as channel number 1. The script's 100 is in its
    // own table only, as the second fetch shows.
    EXPECT_EQ(loaded.numbers("left"), (std::vector<double>{100, 2, 3, 4}));
    EXPECT_EQ(loaded.numbers("again"), (std::vector<double>{1, 2, 3, 4}));  // a copy each time
    // The empty table wrote nothing and {[2] = 7} only the second sample: keys that are missing
    // leave the output as it was.
    EXPECT_EQ(loaded.out[0], (std::vector<float>{9, 7, 9, 9}));
    // These calls are not wrapped in pcall. Had setChannel(2, 5) raised an error, the call after
    // it would not have run and the output would still be 9 throughout, so a value that is no
    // table is passed over silently.
    EXPECT_EQ(loaded.out[1], (std::vector<float>{1, 2, 9, 9}));  // a text value ends the walk
    EXPECT_EQ(loaded.number("frames"), 4);
    // lcProcessMidi has no channels either.
    EXPECT_EQ(loaded.run("function lcProcessMidi() ok, err = pcall(gwl.plug.getChannel, gwl.plug, 1) end"), "");
    tarsel::dsp::DefaultMidiEvents none;
    loaded.impl->processMidi(&none);
    // The callback kept the error in a global, because the pcall inside it hides the failure from
    // the caller.
    EXPECT_EQ(loaded.run("assert(err == 'InChannels  not available. Call only within lcProcess.')"), "");
}

TEST(LuaHostFunctions, FftTransformsInSinglePrecision) {
    Loaded loaded(luaFixture("probe.lua"));
    // The signal is the second argument; the first is its imaginary part, zero here. The results
    // come back the other way round, real part first: its first value is the sum 1 + 2 + ... + 8 =
    // 36.
    EXPECT_EQ(loaded.run("re, im = gwl.plug:fft({0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8})"), "");
    const std::vector<double> re = loaded.numbers("re"), im = loaded.numbers("im");
    // For this ramp, value k above 0 is -4 in the real part and 4 / tan(pi * k / 8) in the
    // imaginary one: k = 1 gives 9.657, k = 2 gives 4. The second half mirrors the first with the
    // sign turned, as for any real signal.
    const std::vector<double> expectedRe = {36, -4, -4, -4, -4, -4, -4, -4};
    const std::vector<double> expectedIm = {0, 9.657, 4, 1.657, 0, -1.657, -4, -9.657};
    ASSERT_EQ(re.size(), 8u);
    ASSERT_EQ(im.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(re[i], expectedRe[i], 1e-4) << i;
        // Needs the wider tolerance because the expected values are rounded to three decimals:
        // 9.657 stands for 9.65685, which is already more than 1e-4 away.
        EXPECT_NEAR(im[i], expectedIm[i], 1e-3) << i;
    }
    EXPECT_EQ(loaded.run("a, b = gwl.plug:fft({}, {}) assert(next(a) == nil and next(b) == nil)"), "");
    EXPECT_EQ(loaded.run("gwl.plug:fft({1, 2, 3}, {1, 2, 3})"), "fft numsamples(3) != power of 2");
    // One value is refused although no values at all are accepted above, so a script has to handle
    // a single sample itself.
    EXPECT_EQ(loaded.run("gwl.plug:fft({1}, {1})"), "fft numsamples(1) != power of 2");
    EXPECT_EQ(loaded.run("gwl.plug:fft(1, {1})"), "arguments mismatch");
    EXPECT_EQ(loaded.run("gwl.plug:fft({1, 'x'}, {1, 2})"), "arguments mismatch");
    // Four and six values: the first four of each are transformed, the rest returned unchanged.
    EXPECT_EQ(loaded.run("re, im = gwl.plug:fft({0, 0, 0, 0}, {1, 1, 1, 1, 5, 6})"), "");
    EXPECT_EQ(loaded.numbers("re"), (std::vector<double>{4, 0, 0, 0, 5, 6}));
    // Each result has the length of its own argument: six values for the real part, four for the
    // imaginary one.
    EXPECT_EQ(loaded.numbers("im").size(), 4u);
}

TEST(LuaHostFunctions, TimeFunctionsReadTheHostsRecord) {
    Loaded loaded(luaFixture("probe.lua"));
    // A reference into the host object, so it must not be used after the reset further down.
    auto& time = loaded.host->time;
    time.samplePos = 4410;
    time.barStartPos = 8;
    time.ppqPos = 9.5;
    time.timeSigNumerator = 7;
    time.timeSigDenominator = 8;
    time.tempo = 133;
    time.flags = tarsel::dsp::TimeInfo::TransportPlaying;
    EXPECT_EQ(loaded.run("t = {gwl.plug:getSamplePos(), gwl.plug:getBarStartPos(), gwl.plug:getPpqPos(), "
                         "gwl.plug:getTimeSigNumerator(), gwl.plug:getTimeSigDenominator(), gwl.plug:getTempo()} "
                         "playing = gwl.plug:transportIsPlaying()"),
              "");
    EXPECT_EQ(loaded.numbers("t"), (std::vector<double>{4410, 8, 9.5, 7, 8, 133}));
    EXPECT_EQ(loaded.run("assert(playing == true)"), "");
    // The plug-in does not keep the host alive: had it done so, the old values would still be
    // read. Without a host the numbers are 0 and the transport counts as stopped, with no error in
    // the script.
    loaded.host.reset();  // the host information is gone
    EXPECT_EQ(loaded.run("t = {gwl.plug:getSamplePos(), gwl.plug:getTempo(), gwl.plug:getTimeSigNumerator()} "
                         "assert(gwl.plug:transportIsPlaying() == false)"),
              "");
    EXPECT_EQ(loaded.numbers("t"), (std::vector<double>{0, 0, 0}));
}

TEST(LuaHostFunctions, ParametersAndTheirListeners) {
    Loaded loaded(luaFixture("probe.lua"));
    auto a = loaded.parameters[0];
    EXPECT_EQ(loaded.run(R"(
        heard = {}
        function first(name, value) heard[#heard + 1] = 'first ' .. name .. ' ' .. value end
        function second(name, value) heard[#heard + 1] = 'second' error('second broke') end
        gwl.plug:addParameterListener('a', 'first')
        gwl.plug:addParameterListener('a', 'first')
        gwl.plug:addParameterListener('a', 'second')
        gwl.plug:addParameterListener('a', 'later'))"),
              "");
    // Four registrations lead to two entries in `heard`: the repeated 'first' runs once, and
    // 'later', a function this script has not defined, does not keep the others from running.
    a->setValue(0.5f);
    EXPECT_EQ(loaded.run("assert(#heard == 2 and gpParameterSetup.a == 0.5)"), "");
    // Either position is accepted, so the order in which listeners run is left open.
    EXPECT_EQ(loaded.run("local f = heard[1] == 'first a 0.5' or heard[2] == 'first a 0.5' assert(f)"), "");
    EXPECT_TRUE(loaded.loggedLike("[ERROR] calling second failed: [string ", "]:4: second broke"))
        << ::testing::PrintToString(loaded.lines());
    // An error in a listener clears the flag, unlike an error in code passed to `execute`, which
    // leaves it set.
    EXPECT_FALSE(loaded.impl->getStateFlags() & LuaImpl::Valid);
    // A listener that sets its own parameter changes it without running again.
    EXPECT_EQ(loaded.run(R"(
        gwl.plug:removeParameterListener('a', 'second')
        count = 0
        function first(name, value) count = count + 1 gwl.plug:setParameterValue('a', value * 2) end)"),
              "");
    std::vector<float> observed;
    // `observed` is declared first so that it outlives this connection, whose listener writes to
    // it.
    com::events::ScopedValueChangedConnection observer =
        a->addValueChangedListener([&observed](void*, const float& v) { observed.push_back(v); });
    // The change to 3 runs `first`, which sets the parameter to 6 while the outer change is still
    // being announced. That nested change reaches the observer but does not run `first` again, so
    // count stays 1. Then the outer announcement goes on and the observer gets 3, although the
    // parameter already holds 6.
    a->setValue(3.0f);
    EXPECT_FLOAT_EQ(a->getValue(), 6.0f);
    EXPECT_EQ(observed, (std::vector<float>{6.0f, 3.0f}));  // the nested change first
    EXPECT_EQ(loaded.number("count"), 1);
    // The script's table ends with the value of the outer change, not with the 6 that the
    // parameter holds.
    EXPECT_EQ(loaded.run("assert(gpParameterSetup.a == 3, gpParameterSetup.a)"), "");
    // Reading and setting from the script.
    EXPECT_EQ(loaded.run("gwl.plug:setParameterDisplay('b', 'loud') d = gwl.plug:getParameterDisplay('b') "
                         "v = gwl.plug:getParameterValue('b')"),
              "");
    EXPECT_EQ(loaded.run("assert(d == 'loud' and v == 1)"), "");
    // These checks have to come before the listener for 'c' is added below, since that creates an
    // entry of this name and the lookups then succeed.
    EXPECT_EQ(loaded.run("gwl.plug:setParameterValue('c', 1)"), "parameter c not found.");
    EXPECT_EQ(loaded.run("gwl.plug:getParameterValue('c')"), "parameter c not found.");
    EXPECT_EQ(loaded.run("gwl.plug:removeParameterListener('c', 'first')"), "parameter not found");
    // Removing a callback that was not registered is an error, while registering one twice is not.
    EXPECT_EQ(loaded.run("gwl.plug:removeParameterListener('a', 'never')"), "callback not found");
    // A listener of a name that is no parameter makes an entry without a parameter.
    EXPECT_EQ(loaded.run("gwl.plug:addParameterListener('c', 'first') assert(gwl.plug:getParameterValue('c') == 0 "
                         "and gwl.plug:getParameterDisplay('c') == '') gwl.plug:setParameterValue('c', 3)"),
              "");
    // The parameter's number 12 is looked up by its text.
    EXPECT_EQ(loaded.run("gwl.plug:getParameterValue(12)"), "parameter 12 not found.");
}

TEST(LuaHostFunctions, PersistedDataTravelsThroughTheChunk) {
    Loaded loaded(luaFixture("probe.lua"));
    EXPECT_EQ(loaded.run("gwl.plug:setPersistUserData('k', {'a', 'b'}) x = gwl.plug:getPersistUserData('k') "
                         "assert(#x == 2 and x[1] == 'a' and x[2] == 'b')"),
              "");
    EXPECT_EQ(loaded.run("gwl.plug:setPersistUserData('k', {'c'}) x = gwl.plug:getPersistUserData('k') "
                         "assert(#x == 1 and x[1] == 'c')"),
              "");
    // Values are kept as text: 1.5 becomes '1.5' and the inner table an empty text, which is how
    // they return from the chunk below.
    EXPECT_EQ(loaded.run("gwl.plug:setPersistUserData('n', {1.5, {}})"), "");
    EXPECT_EQ(loaded.run("gwl.plug:setPersistUserData('k', 5)"), "arguments mismatch");
    // The refused call has still had an effect: 'k' held 'c' before it and is empty now.
    EXPECT_EQ(loaded.run("assert(next(gwl.plug:getPersistUserData('k')) == nil)"), "");
    EXPECT_EQ(loaded.run("gwl.plug:setPersistUserData({}, {})"), "arguments mismatch");
    EXPECT_EQ(loaded.run("gwl.plug:setPersistUserData('k', {'saved'})"), "");
    // A failing lcOnSave saves all the same and logs nothing.
    EXPECT_EQ(loaded.run("onSave = function() error('no') end"), "");
    // Taken after the script was changed and before the save, so that a line logged by the failing
    // lcOnSave would show up as a difference.
    const std::size_t lines = loaded.lines().size();
    auto chunk = loaded.impl->getChunk();
    EXPECT_EQ(loaded.lines().size(), lines);
    // The chunk is a size and a pointer to memory the test does not own, so the bytes are copied
    // before the plug-in is used again.
    const std::string saved(static_cast<const char*>(chunk.second), chunk.first);
    EXPECT_NE(saved.find("saved"), std::string::npos);
    // Restoring replaces everything, then lcOnLoad reads it.
    EXPECT_EQ(loaded.run("gwl.plug:setPersistUserData('other', {'x'}) gwl.plug:setPersistUserData('k', {'y'})"), "");
    std::string copy = saved;
    loaded.impl->setChunk(copy.size(), copy.data());
    // Inside the script `loaded` is a global of its own, not the C++ object. 'other' was set after
    // the save, so it has to be gone.
    EXPECT_EQ(loaded.run("assert(loaded[1] == 'saved' and next(gwl.plug:getPersistUserData('other')) == nil)"), "");
    EXPECT_EQ(loaded.run("local n = gwl.plug:getPersistUserData('n') assert(n[1] == '1.5' and n[2] == '')"), "");
    // A damaged chunk throws and changes nothing.
    std::string damaged = "22 serialization::archive 19 0 0 5 0 0 1";
    EXPECT_ANY_THROW(loaded.impl->setChunk(damaged.size(), damaged.data()));
    // Fails if the stored data is cleared or overwritten while the chunk is still being read.
    EXPECT_EQ(loaded.run("assert(gwl.plug:getPersistUserData('k')[1] == 'saved')"), "");
}

TEST(LuaHostFunctions, ExecuteReportsCompileAndRuntimeErrors) {
    Loaded loaded(luaFixture("probe.lua"));
    try {
        // Called directly, because `run` hands back the message as text and would hide the type of
        // the exception.
        loaded.impl->execute("x = = 1");
        FAIL() << "no exception";
    } catch (const tarsel::lua::ExecutionFailed& e) {
        EXPECT_EQ(e.message, "[string \"x = = 1\"]:1: unexpected symbol near '='");
    }
    EXPECT_EQ(loaded.run("error('late')"), "[string \"error('late')\"]:1: late");
    // Errors in code passed to `execute` go to the caller only: the plug-in stays valid and
    // nothing is logged, in contrast to errors in its callbacks.
    EXPECT_TRUE(loaded.impl->getStateFlags() & LuaImpl::Valid);
    EXPECT_EQ(loaded.count("[ERROR]"), 0u);
}

}  // namespace
