// ctest-label: subsystem-8
// Scripts made to hurt the host: in every callback that runs on the audio thread (lcProcess,
// lcProcessMidi, a parameter listener), each of them gives the audio thread back within the
// deadline plus 1 ms, is marked failed, and a second script of the same circuit goes on sounding.
// What a script hands the host (log, persisted data, parameters) is bounded, a damaged chunk is
// refused, and a script's parameters come back from a saved state with the values they had.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "processing/ModelFactory.h"
#include "processing/Plugin.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/LuaImpl.h"
#include "processing/testing/GraphRig.h"
#include "processing/testing/LuaTestKit.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/testing/HeldMutex.h"
#include "tarsel/com/testing/LockTimeouts.h"
#include "tarsel/dsp/MidiEvents.h"
#include "tarsel/lua/testing/DeadlineTiming.h"

namespace {

using namespace std::chrono_literals;
using gwl::processing::LuaImpl;

// Turns each hostile snippet into a Lua script with scriptFor, loads it next to the gain example
// in a TwoScripts graph and times one callback inside an AudioScope. ShortBudgets has to be alive
// around this, because the measured limit is built from hostileBudget. TwoScripts::run fills the
// buffers that onlyTheGainSounds then compares, so the check is about the latest block. The tests
// on bounds load a script without a graph, and the tests on saved state send a graph through save
// and restore and look at the new nodes.
constexpr auto hostileBudget = 20ms;

/// Shorter deadlines for the test's scripts while it lives.
struct ShortBudgets {
    // The budgets are set by a static call and so are not tied to one circuit. Doing it in a
    // constructor and destructor undoes the change even when an ASSERT leaves the test early.
    ShortBudgets() { processing::testkit::LuaBudgets::set(hostileBudget, 30000ms); }
    ~ShortBudgets() { processing::testkit::LuaBudgets::set(0ms, 0ms); }
};

// The model factory is asked for a plug-in by a type name. Location and plug-in type both have to
// be set before getTypeName is called, since the name is made from this object.
std::string typeNameOf(const std::string& path) {
    processing::PluginInfo info;
    info.location = path;
    info.plugin_type = processing::PluginInfo::Lua;
    return info.getTypeName();
}

/// Two script nodes side by side between start and end: the hostile one and the gain example.
struct TwoScripts {
    std::shared_ptr<processing::testkit::TestHost> host = std::make_shared<processing::testkit::TestHost>();
    std::shared_ptr<processing::Graph> graph;
    std::shared_ptr<gwl::processing::Plugin> hostile, gain;
    std::vector<float> inL, inR, outL, outR;

    // Registration runs again for each circuit, so it has to tolerate repeated calls. A node the
    // factory could not make stays null and unwired, which is why tests check hostile and gain
    // before using them.
    explicit TwoScripts(const std::string& hostilePath) {
        gwl::processing::registerPluginNodes();
        gwl::processing::registerLuaPlugin();
        graph = processing::Graph::create(host);
        auto& factory = gwl::processing::ModelFactory::instance();
        hostile = factory.createPlugin(typeNameOf(hostilePath), host);
        gain = factory.createPlugin(typeNameOf(processing::testkit::luaExample("gain.lua")), host);
        if (hostile) processing::testkit::wire(*graph, hostile);
        if (gain) processing::testkit::wire(*graph, gain);
    }
    // Dereferences hostile, so it may be called only once that pointer is known to be set. The
    // result is null if the node's implementation is not a LuaImpl.
    std::shared_ptr<LuaImpl> impl() const { return std::dynamic_pointer_cast<LuaImpl>(hostile->getImpl()); }

    void run(std::uint32_t n = 64) {
        // The outputs start at 9, a value no correct block gives, so a graph that leaves them
        // untouched is not taken for one that wrote silence or the right signal.
        inL.assign(n, 0.0f), inR.assign(n, 0.0f), outL.assign(n, 9.0f), outR.assign(n, 9.0f);
        // A ramp from 0.01 at k = 0 to 0.64 at k = 63, with the right channel negated. No sample
        // is zero, so silence cannot pass for half the input, and swapped channels would show by
        // their sign.
        for (std::uint32_t k = 0; k < n; ++k) inL[k] = 0.01f * static_cast<float>(k + 1), inR[k] = -inL[k];
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        processing::Frames input(inputs, n);
        graph->processBlock(&input, outputs, n);
    }
    /// The gain example alone is heard: half the input.
    bool onlyTheGainSounds() const {
        // Exact comparison works because halving these floats loses no bits. Anything the hostile
        // node added to the mix would make a sample differ. Before the first run the vectors are
        // empty and the result is true.
        for (std::size_t k = 0; k < outL.size(); ++k)
            if (outL[k] != 0.5f * inL[k] || outR[k] != 0.5f * inR[k]) return false;
        return true;
    }
};

// One case of the timing test. The setup runs while the script loads, outside the measured time,
// so building a large table there does not count against the callback.
struct Hostile {
    std::string name;
    std::string setup;  // the main chunk's part
    std::string body;   // what the callback does
};

// Selects the function of the generated script that calls hostile(), and in the test the matching
// call from the host.
enum class Where { process, midi, listener };

// Each generated script declares two channels in and out and one parameter p, so the test can
// check for exactly one parameter whatever the case.
std::string scriptFor(const Hostile& h, Where where) {
    std::string code =
        "gpConfig = { type = 'gwl_lua_plugin', numInChannels = 2, numOutChannels = 2 }\n"
        "gpParameterSetup = { p = 0 }\n" +
        h.setup + "\nlocal function hostile() " + h.body + " end\n";
    // lcProcess is defined in the other two cases as well, but empty, so there a processed block
    // does not set off the hostile body.
    code += where == Where::process ? "function lcProcess(n) hostile() end\n" : "function lcProcess(n) end\n";
    if (where == Where::midi) code += "function lcProcessMidi(events, count) hostile() end\n";
    // The guard on value keeps a call with the start value 0 harmless. The test sends 1 first, so
    // the hostile body runs in the timed call and not while loading.
    if (where == Where::listener)
        code +=
            "function onP(name, value) if value > 0 then hostile() end end\n"
            "gwl.plug:addParameterListener('p', 'onP')\n";
    return code;
}

TEST(LuaHostileScripts, EveryAudioCallbackIsBackWithinTheDeadlineAndTheNextScriptSounds) {
    // Declared first and therefore destroyed last, after every circuit of the test is gone.
    ShortBudgets budgets;
    // Joined with 60-byte separators, this table makes a string of about 20.4 MB: 300000 * 8 bytes
    // of text and 299999 * 60 bytes between them.
    const std::string bigTable = "big = {} for i = 1, 300000 do big[i] = 'abcdefgh' end";
    // Several cases spend their time inside a single library call, where a check made between Lua
    // instructions would come too late. In the pattern case, eleven 'a*' can share out 24 letters
    // in about 417 million ways from the first position alone, and the 'b' never matches. Cases
    // that reach outside the script may end at once with an error instead of running to the
    // deadline; either way the script has to end up failed.
    const std::vector<Hostile> cases = {
        {"backtracking pattern", "", "string.find(string.rep('a', 24), string.rep('a*', 11) .. 'b')"},
        {"reading standard input", "", "io.read('*a')"},
        {"running a program", "", "os.execute('sleep 30')"},
        {"removing a file", "", "os.remove('/tmp/gridwell-hostile-none')"},
        {"loading a C function", "", "package.loadlib('libc.so.6', 'abort')()"},
        {"requiring a C module", "", "require('socket.core')"},
        {"huge rep", "", "local s = string.rep('ab', 60000000)"},
        {"huge concat", bigTable, "local s = table.concat(big, string.rep(',', 60))"},
        {"sort with a comparator", "t = {} for i = 1, 300000 do t[i] = math.random() end",
         "table.sort(t, function(a, b) return a < b end)"},
        {"finalizer that loops", "", "setmetatable({}, {__gc = function() while true do end end})"},
        {"collecting a huge heap", "heap = {} for i = 1, 300000 do heap[i] = {i} end",
         "heap = nil collectgarbage() while true do end"},
        {"endless loop under pcall", "", "while true do pcall(function() while true do end end) end"},
    };
    const std::vector<std::pair<Where, const char*>> callbacks = {
        {Where::process, "lcProcess"}, {Where::midi, "lcProcessMidi"}, {Where::listener, "parameter listener"}};
    for (const Hostile& h : cases) {
        // Twelve cases in three callbacks give 36 combinations, each with up to three circuits.
        for (const auto& [where, callback] : callbacks) {
            SCOPED_TRACE(h.name + " in " + callback);
            // A script fails for good at its first overrun, so each attempt has a circuit of its
            // own: on a busy machine one of them may lose the processor around the deadline.
            luatiming::Elapsed best;
            // Ends at the first attempt that is in time, so the limit applies to the best of
            // three. The first pass depends on a default Elapsed being above the limit; otherwise
            // the body would never run.
            for (int attempt = 0; attempt < 3 && best.kept() > hostileBudget + luatiming::overrunAllowed; ++attempt) {
                processing::testkit::TempScript script("hostile.lua");
                script.write(scriptFor(h, where));
                TwoScripts circuit(script.path);
                ASSERT_TRUE(circuit.hostile && circuit.gain);
                const std::shared_ptr<LuaImpl> impl = circuit.impl();
                ASSERT_TRUE(impl);
                // Has to hold before the callback. A script that had already failed while loading
                // would return quickly and meet the later check for a cleared Valid flag without
                // testing anything.
                ASSERT_TRUE(impl->getStateFlags() & LuaImpl::Valid) << impl->getLogLines().back();
                ASSERT_EQ(circuit.hostile->numParameters(), 1u) << impl->getLogLines().back();
                tarsel::dsp::DefaultMidiEvents events;
                const unsigned char note[3] = {0x90, 60, 100};
                events.addEvent({3, 0, note});
                // Goes up by 1 with each setValue, so every call is a real change and passes the
                // script's test for value > 0. In the listener case the timed call sends 1 and the
                // three blocks after it send 2, 3 and 4.
                float value = 0.0f;
                // The hostile callback, on the audio thread.
                const luatiming::Elapsed elapsed = luatiming::measure([&, hostileIn = where] {
                    tarsel::com::audioHandoff::AudioScope audio;
                    // Only the callback under test is called here, so the measured time is not
                    // mixed with that of another entry point.
                    switch (hostileIn) {
                        case Where::process: circuit.run(); break;
                        case Where::midi: circuit.hostile->onMidiEvents(&events); break;
                        case Where::listener: circuit.hostile->getParameter(0)->setValue(value += 1.0f); break;
                    }
                });
                if (elapsed.kept() < best.kept()) best = elapsed;
                // Checked on every attempt, including one that was too slow: a late return does
                // not excuse a script that is still marked as valid.
                EXPECT_FALSE(impl->getStateFlags() & LuaImpl::Valid);
                // Failed for good: the next blocks are quick, and the other script still sounds.
                for (int block = 0; block < 3; ++block) {
                    const luatiming::Elapsed next = luatiming::measure([&] {
                        tarsel::com::audioHandoff::AudioScope audio;
                        circuit.hostile->onMidiEvents(&events);
                        circuit.hostile->getParameter(0)->setValue(value += 1.0f);
                        circuit.run();
                    });
                    // 5 ms is far below the 20 ms budget, so a failed script that was started
                    // again and ran to its deadline would be noticed here.
                    EXPECT_LT(next.kept(), 5ms);
                    EXPECT_TRUE(circuit.onlyTheGainSounds());
                }
            }
            EXPECT_LE(best.kept(), hostileBudget + luatiming::overrunAllowed) << best.milliseconds() << " ms";
        }
    }
}

// All steps use one loaded script, so its log, persisted data and listener names carry over from
// one step to the next. Loaded::run gives an empty string on success and the error text otherwise.
TEST(LuaHostileScripts, WhatAScriptHandsTheHostIsBounded) {
    processing::testkit::TempScript script("bounds.lua");
    script.write("gpConfig = { type = 'gwl_lua_plugin', numInChannels = 0, numOutChannels = 0 }");
    processing::testkit::Loaded loaded(script.path);
    // The log: a long message is cut, and old lines go first when the log is full.
    EXPECT_EQ(loaded.run("gwl.plug:log(string.rep('x', 10000000))"), "");
    // A copy of the log, so the reference to its last line stays valid while later steps add and
    // drop lines.
    const std::vector<std::string> lines = loaded.impl->getLogLines();
    const std::string& cut = lines.back();
    // The 100 bytes on top leave room for what the host adds to the text, such as the level in
    // front and the note about the cut.
    EXPECT_LT(cut.size(), LuaImpl::maxLogLineBytes + 100);
    EXPECT_NE(cut.find(" more bytes]"), std::string::npos);
    // The number of cut bytes begins with 99 if between 1 and 100000 of the ten million were kept,
    // since 10000000 - 100000 = 9900000.
    EXPECT_NE(cut.find("[cut: 99"), std::string::npos);  // about ten million
    // A hundred messages of 60000 bytes come to about 6 MB, enough to push the first ones out. The
    // print at the end shows that the newest line is still taken.
    EXPECT_EQ(loaded.run("for i = 1, 100 do gwl.plug:log(i, string.rep('y', 60000)) end print('last', 1)"), "");
    std::size_t bytes = 0;
    for (const std::string& line : loaded.impl->getLogLines()) bytes += line.size();
    EXPECT_LE(bytes, LuaImpl::maxLogBytes);
    EXPECT_EQ(loaded.lines().back(), "[INFO] last\t1");  // print goes to the log
    EXPECT_TRUE(loaded.loggedLike("[INFO] 100 ", "yyy"));
    // The space after the 1 matters: without it the pattern would also match the lines for 10 or
    // 100, which may still be there.
    EXPECT_FALSE(loaded.loggedLike("[INFO] 1 ", "yyy"));
    // Persisted data: at most maxPersistedBytes, with a clear error; what fitted stays.
    const std::string error = loaded.run(
        "local s = string.rep('z', 1000000) local t = {} for i = 1, 40 do t[i] = s end "
        "gwl.plug:setPersistUserData('k', t)");
    EXPECT_NE(error.find("persisted user data larger than 16777216 bytes"), std::string::npos) << error;
    // Sixteen strings of 1000000 bytes fit below 16777216, and a seventeenth would make 17000000.
    // The 40 entries are the same Lua string, yet each one counts in full.
    EXPECT_EQ(loaded.run("assert(#gwl.plug:getPersistUserData('k') == 16)"), "");
    // A refused write must not block the key: a small table replaces the partial one.
    EXPECT_EQ(loaded.run("gwl.plug:setPersistUserData('k', {'small'})"), "");
    EXPECT_EQ(loaded.run("assert(gwl.plug:getPersistUserData('k')[1] == 'small')"), "");
    // Listener names.
    EXPECT_NE(loaded.run("for i = 1, 5000 do gwl.plug:addParameterListener('p' .. i, 'f') end")
                  .find("more than 4096 parameter names"),
              std::string::npos);
    // The loop before has already used up the permitted number of names, yet the error expected
    // here is the one about length.
    EXPECT_NE(loaded.run("gwl.plug:addParameterListener(string.rep('n', 300), 'f')").find("name longer than 256 bytes"),
              std::string::npos);
}

// Goes one past each limit, with 1025 parameters and a name of 257 bytes, and then exactly to the
// limit with 1024. A refused setup leaves no parameters at all, not the first 1024, and the script
// is not valid.
TEST(LuaHostileScripts, AParameterSetupBeyondItsBoundsIsRefused) {
    struct Case {
        std::string setup, error;
    };
    const std::vector<Case> cases = {
        {"gpParameterSetup = {} for i = 1, 1025 do gpParameterSetup['p' .. i] = 0 end",
         "[ERROR] gpParameterSetup: 1025 parameters, at most 1024"},
        {"gpParameterSetup = { [string.rep('n', 257)] = 1 }",
         "[ERROR] gpParameterSetup: a parameter name is longer than 256 bytes"},
    };
    for (const Case& c : cases) {
        processing::testkit::TempScript script("many.lua");
        script.write("gpConfig = { type = 'gwl_lua_plugin', numInChannels = 0, numOutChannels = 0 }\n" + c.setup);
        processing::testkit::Loaded loaded(script.path);
        EXPECT_TRUE(loaded.logged(c.error)) << c.setup;
        EXPECT_TRUE(loaded.parameters.empty());
        EXPECT_FALSE(loaded.impl->getStateFlags() & LuaImpl::Valid);
    }
    // 1024 parameters are fine.
    processing::testkit::TempScript script("fine.lua");
    script.write(
        "gpConfig = { type = 'gwl_lua_plugin', numInChannels = 0, numOutChannels = 0 }\n"
        "gpParameterSetup = {} for i = 1, 1024 do gpParameterSetup['p' .. i] = i end");
    processing::testkit::Loaded loaded(script.path);
    EXPECT_EQ(loaded.parameters.size(), 1024u);
    EXPECT_TRUE(loaded.impl->getStateFlags() & LuaImpl::Valid);
}

TEST(LuaHostileScripts, AParameterSetBeforeASaveIsTheSameAfterTheLoad) {
    // A script that keeps nothing itself: its parameter lives in the node's saved parameters.
    processing::testkit::TempScript script("level.lua");
    // The gain is read from gpParameterSetup inside lcProcess, so the sound shows whether the
    // value reached the Lua table and not just the host's parameter object.
    script.write(
        "gpConfig = { type = 'gwl_lua_plugin', numInChannels = 2, numOutChannels = 2 }\n"
        "gpParameterSetup = { level = 1, other = 0.5 }\n"
        "function lcProcess(n)\n"
        "  for c = 1, 2 do local x = gwl.plug:getChannel(c) local y = {}\n"
        "    for k = 1, n do y[k] = x[k] * gpParameterSetup.level end gwl.plug:setChannel(c, y) end\n"
        "end\n");
    gwl::processing::registerPluginNodes();
    gwl::processing::registerLuaPlugin();
    processing::testkit::GraphRig rig;
    rig.host = std::make_shared<processing::testkit::TestHost>();
    rig.graph = processing::Graph::create(rig.host);
    rig.node = gwl::processing::ModelFactory::instance().createPlugin(typeNameOf(script.path), rig.host);
    ASSERT_TRUE(rig.node);
    processing::testkit::wire(*rig.graph, rig.node);
    ASSERT_EQ(rig.node->numParameters(), 2u);
    // Expects level at index 0 and other at index 1. A Lua table keeps no order of its own, so the
    // test depends on the host giving the parameters a fixed one.
    rig.node->getParameter(0)->setValue(0.3f);  // "level"
    double phase = 0;
    rig.runSine(64, 1, phase);
    const std::vector<float> before = rig.outL;
    EXPECT_FLOAT_EQ(before[10], 0.3f * rig.inL[10]);

    // Starting the sine again at phase 0 gives the restored graph the same input; the exact
    // comparison of the two outputs needs that.
    phase = 0;
    processing::testkit::GraphRig back = processing::testkit::restore(processing::testkit::save(rig), *rig.host);
    ASSERT_TRUE(back.node);
    EXPECT_FLOAT_EQ(back.node->getParameter(0)->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(back.node->getParameter(1)->getValue(), 0.5f);
    back.runSine(64, 1, phase);
    EXPECT_EQ(back.outL, before);  // the same sound
    auto impl = std::dynamic_pointer_cast<LuaImpl>(back.node->getImpl());
    // The Lua state is used directly below, so the script's main lock is taken first. The mutex is
    // recursive, so the reload further down can take it again on this thread.
    TARSEL_TIMED_LOCK(lock, impl->getMainLock(), tarsel::com::lockTimeouts::thirtySeconds,
                      tarsel::com::LockFailure::InHouse);
    double seen = 0;
    // lua_call passes errors on to its caller, so it has to run inside a protected call. The
    // loaded chunk takes no arguments and leaves one result on top of the stack, at index -1.
    tarsel::lua::runProtected(impl->getLuaState(), [&](lua_State* s) {
        luaL_loadstring(s, "return gpParameterSetup.level");
        lua_call(s, 0, 1);
        seen = lua_tonumber(s, -1);
    });
    EXPECT_FLOAT_EQ(static_cast<float>(seen), 0.3f);
    // A reload still starts from the script's values.
    impl->reload();
    EXPECT_FLOAT_EQ(back.node->getParameter(0)->getValue(), 1.0f);
}

TEST(LuaHostileScripts, ANodeThatCannotSaveKeepsItsLastStateAndTheOthersAreSaved) {
    processing::testkit::TempScript script("keeps.lua");
    script.write("gpConfig = { type = 'gwl_lua_plugin', numInChannels = 2, numOutChannels = 2 }\n");
    TwoScripts circuit(script.path);
    ASSERT_TRUE(circuit.hostile && circuit.gain);
    const std::shared_ptr<LuaImpl> keepsImpl = circuit.impl();
    ASSERT_TRUE(keepsImpl);
    // The first save records this value. It is the state the node has to fall back on when the
    // second save cannot reach the script.
    keepsImpl->execute("gwl.plug:setPersistUserData('k', {'first'})");
    (void)processing::testkit::save(
        processing::testkit::GraphRig{circuit.host, circuit.graph, circuit.hostile, {}, {}, {}, {}});
    keepsImpl->execute("gwl.plug:setPersistUserData('k', {'second'})");
    // Changed after the first save, so finding 0.125 later proves that the gain node was written
    // by the second one.
    circuit.gain->getParameter(0)->setValue(0.125f);
    std::string saved;
    {
        // The script's lock is not to be had: its node cannot save.
        tarsel::com::testing::HeldMutex<std::recursive_timed_mutex> busy(keepsImpl->getMainLock());
        // Makes the save give up on the held lock after 20 ms. The timeouts and the held lock both
        // end with this block, before the state is restored.
        const tarsel::com::testing::ShortLockTimeouts shortTimeouts(std::chrono::milliseconds(20));
        EXPECT_NO_THROW(saved = processing::testkit::save(processing::testkit::GraphRig{
                            circuit.host, circuit.graph, circuit.hostile, {}, {}, {}, {}}));
    }
    ASSERT_FALSE(saved.empty());
    processing::testkit::GraphRig back = processing::testkit::restore(saved, *circuit.host);
    std::shared_ptr<gwl::processing::Plugin> keeps, gain;
    // The nodes are told apart by name: a Plugin not called "Lua gain" is taken for the script
    // under test, so the graph may hold no further plug-in nodes.
    for (const auto& object : back.graph->getObjects())
        if (auto node = std::dynamic_pointer_cast<gwl::processing::Plugin>(object))
            (node->getName() == "Lua gain" ? gain : keeps) = node;
    ASSERT_TRUE(keeps && gain);
    EXPECT_FLOAT_EQ(gain->getParameter(0)->getValue(), 0.125f);  // the other node was saved
    auto impl = std::dynamic_pointer_cast<LuaImpl>(keeps->getImpl());
    // A value of 'second' would mean the save had read the script without its lock. If nothing had
    // been kept, indexing nil would raise an error, and that fails the test as well.
    EXPECT_NO_THROW(impl->execute("assert(gwl.plug:getPersistUserData('k')[1] == 'first')"));
}

}  // namespace
