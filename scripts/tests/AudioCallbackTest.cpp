// ctest-label: subsystem-24
// The script functions in a Lua plug-in's audio callbacks: a node of an instance's own circuit
// calls each of them from lcProcess and from lcProcessMidi, blocks of 64 frames on an audio thread
// (real-time priority where the system grants it). Every block ends within the audio deadline plus
// 1 ms, none waits for the instance itself, a refused function gives its error once, a script
// that catches the refusal goes on, and the circuit's other node keeps sounding.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/ModelController.h"
#include "processing/Plugin.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "processing/ProcessorAdapter.h"
#include "processing/pluginTypes/LuaImpl.h"
#include "processing/testing/LuaTestKit.h"
#include "scripts/ScriptApi.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/dsp/MidiEvents.h"
#include "tarsel/lua/testing/DeadlineTiming.h"

namespace audioCallbackTest {

using namespace std::chrono_literals;
using gwl::processing::LuaImpl;

constexpr auto audioBudget = 20ms;
constexpr std::int32_t frames = 64;

struct ShortBudgets {
    ShortBudgets() { processing::testkit::LuaBudgets::set(audioBudget, 30000ms); }
    ~ShortBudgets() { processing::testkit::LuaBudgets::set(0ms, 0ms); }
};

enum class Where { process, midi };

/// An instance whose circuit has a volume node and a script node side by side between start and
/// end.
struct Circuit {
    gwl::gui::testkit::ShellHost host;
    std::shared_ptr<gwl::processing::IProcessor> script;
    std::shared_ptr<LuaImpl> impl;

    explicit Circuit(const std::string& path) {
        gwl::scripts::testkit::installFactory();
        host.start(44100.0f, frames);
        gwl::gui::testkit::chain(host.plug(), {"internal.Volume"});
        auto controller = std::dynamic_pointer_cast<gwl::processing::ModelController>(host.plug().getModelController());
        processing::PluginInfo info;
        info.location = path;
        info.plugin_type = processing::PluginInfo::Lua;
        if (!controller) return;
        script = controller->createPlugin(info.getTypeName());
        if (!script) return;
        controller->connectNodes(controller->getEntryNode(), script->getInput(0));
        controller->connectNodes(script->getOutput(0), controller->getExitNode());
        auto adapter = std::dynamic_pointer_cast<gwl::processing::ProcessorAdapter>(script);
        auto plugin = std::dynamic_pointer_cast<gwl::processing::Plugin>(adapter->getProcessAdapter());
        if (plugin) impl = std::dynamic_pointer_cast<LuaImpl>(plugin->getImpl());
    }

    /// One block of a ramp; the left output.
    std::vector<float> block(bool withMidi) {
        std::vector<float> inL(frames), inR(frames), outL(frames, 9.0f), outR(frames, 9.0f);
        for (std::int32_t k = 0; k < frames; ++k) inL[k] = 0.01f * static_cast<float>(k + 1), inR[k] = -inL[k];
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        tarsel::dsp::DefaultMidiEvents events;
        const unsigned char note[3] = {0x90, 60, 100};
        events.addEvent({3, 0, note});
        if (withMidi) host.plug().processEvents(events);
        host.process(inputs, outputs, frames);
        return outL;
    }

    /// "" when the Lua condition holds in the script, else what failed.
    std::string holds(const std::string& condition) const {
        try {
            impl->execute("assert(" + condition + ", 'calls ' .. calls .. ', refusals ' .. refusals .. ', ' .. last)");
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    std::size_t logCount(const std::string& line) const {
        const auto lines = impl->getLogLines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.size() > 10 && l.substr(10) == line; }));
    }
};

std::string scriptFor(const std::string& call, Where where, bool caught) {
    const std::string body = caught ? "local ok, message = pcall(function() " + call +
                                          " end)\n"
                                          "  if not ok then refusals = refusals + 1 last = message end\n"
                                          "  calls = calls + 1\n"
                                    : call + "\n  calls = calls + 1\n";
    std::string code =
        "gpConfig = { type = 'gwl_lua_plugin', numInChannels = 2, numOutChannels = 2 }\n"
        "calls = 0 refusals = 0 last = ''\n"
        "timer = gwl.addTimer('noTick', 1000, 1)\n"
        "function noTick() end\n";
    if (where == Where::process) code += "function lcProcess(n)\n  " + body + "end\n";
    if (where == Where::midi)
        code += "function lcProcess(n) end\nfunction lcProcessMidi(events, count)\n  " + body + "end\n";
    return code;
}

/// The audio thread of the test: real-time priority when the system grants it.
template <class Work>
void onAudioThread(Work&& work) {
    std::thread audio([&] {
        sched_param priority{};
        priority.sched_priority = 10;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
        const tarsel::com::audioHandoff::AudioScope scope;
        work();
    });
    audio.join();
}

TEST(AudioCallbackScripts, EveryScriptFunctionAnswersAtOnceOrIsRefusedByName) {
    ShortBudgets budgets;
    // Every function of the Lua plug-ins' set with fitting arguments, and the timer's methods.
    std::vector<std::pair<std::string, std::string>> calls;  // name, call
    for (std::size_t i = 0; i < gwl::scripts::api::reducedCount; ++i) {
        const std::string name = gwl::scripts::api::names[i];
        std::string arguments;
        if (name == "wait") arguments = "400";
        if (name == "deserializePlugin" || name == "exec" || name == "runOnUIThread") arguments = "'x = 1'";
        if (name == "queryDB") arguments = "'select 1'";
        if (name == "addTimer") arguments = "'noTick', 10, 1";
        if (name == "setPersistData") arguments = "'k', {'v'}";
        if (name == "getPersistData") arguments = "'k'";
        if (name == "openUrl") arguments = "'http://example.org/'";
        if (name == "messageBox" || name == "showYesNoDlg") arguments = "'text'";
        calls.emplace_back(name, "gwl." + name + "(" + arguments + ")");
    }
    calls.emplace_back("start", "timer:start()");
    calls.emplace_back("stop", "timer:stop()");
    const std::vector<std::string> answering = {"getVersionString", "getVersionInteger"};

    // What the volume node alone gives.
    processing::testkit::TempScript quiet("quiet.lua");
    quiet.write("gpConfig = { type = 'gwl_lua_plugin', numInChannels = 2, numOutChannels = 2 }\n");
    Circuit reference(quiet.path);
    ASSERT_TRUE(reference.impl);
    const std::vector<float> volumeAlone = reference.block(false);
    ASSERT_GT(std::fabs(volumeAlone[frames - 1]), 0.0f);

    luatiming::Elapsed worstOfAll{0ns, 0ns};
    for (const auto& [name, call] : calls) {
        const bool answers = std::find(answering.begin(), answering.end(), name) != answering.end();
        const std::string refusal = name + ": not available in the audio callback";
        for (const Where where : {Where::process, Where::midi}) {
            for (const bool caught : {false, true}) {
                SCOPED_TRACE(call + (where == Where::process ? " in lcProcess" : " in lcProcessMidi") +
                             (caught ? " under pcall" : ""));
                processing::testkit::TempScript file("audio-calls.lua");
                file.write(scriptFor(call, where, caught));
                Circuit circuit(file.path);
                ASSERT_TRUE(circuit.impl);
                ASSERT_TRUE(circuit.impl->getStateFlags() & LuaImpl::Valid) << circuit.impl->getLogLines().back();
                constexpr int blocks = 20;
                luatiming::Elapsed worst{0ns, 0ns};
                std::vector<std::vector<float>> outputs;
                onAudioThread([&] {
                    for (int b = 0; b < blocks; ++b) {
                        const luatiming::Elapsed e =
                            luatiming::measure([&] { outputs.push_back(circuit.block(where == Where::midi)); });
                        if (e.kept() > worst.kept()) worst = e;
                    }
                });
                EXPECT_LE(worst.kept(), audioBudget + luatiming::overrunAllowed) << worst.milliseconds() << " ms";
                if (worst.kept() > worstOfAll.kept()) worstOfAll = worst;
                for (const auto& out : outputs) ASSERT_EQ(out, volumeAlone);
                const std::string all = std::to_string(blocks);
                if (answers) {
                    EXPECT_EQ(circuit.holds("calls == " + all + " and refusals == 0"), "");
                    EXPECT_TRUE(circuit.impl->getStateFlags() & LuaImpl::Valid);
                } else if (caught) {
                    // The script goes on with the refusal's text.
                    EXPECT_EQ(circuit.holds("calls == " + all + " and refusals == " + all), "");
                    EXPECT_EQ(circuit.holds("last == '" + refusal + "'"), "");
                    EXPECT_TRUE(circuit.impl->getStateFlags() & LuaImpl::Valid);
                    EXPECT_EQ(circuit.logCount("[ERROR] " + refusal), 0u);
                } else {
                    // Failed once, logged once; the rest of the circuit plays on.
                    EXPECT_EQ(circuit.holds("calls == 0"), "");
                    EXPECT_EQ(circuit.logCount("[ERROR] " + refusal), 1u);
                    EXPECT_FALSE(circuit.impl->getStateFlags() & LuaImpl::Valid);
                }
                // Outside the audio thread the instance is free: a save answers.
                EXPECT_FALSE(circuit.host.getChunk().empty());
            }
        }
    }
    RecordProperty("worstBlockMs", std::to_string(worstOfAll.milliseconds()));
    std::printf("worst block of every case: %.3f ms\n", worstOfAll.milliseconds());
}

}  // namespace audioCallbackTest
