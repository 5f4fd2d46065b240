// ctest-label: subsystem-5
// Loading plug-in files (entry, magic, architecture, the load lock) and the host callback's
// answers, with the fixture plug-ins.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "OS_Specific/linux/processing/OS_VSTPlugin2x.h"
#include "com/kexError/KEXError.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/pluginTypes/VstHostCallback.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/dsp/MidiEvents.h"

namespace {

using namespace processing::testkit;
using gwl::processing::VSTPluginImpl;
using processing::OS_VSTPlugNode2x;
using processing::vstHostCallback;

TEST(PluginLoading, EveryFixtureThroughTheLoader) {
    struct Case {
        std::string location;
        bool loads;
    };
    const std::vector<Case> cases = {
        {fixture("gain"), true},
        {fixture("mainonly"), true},  // found through "main"
        {fixture("noentry"), false},
        {fixture("badmagic"), false},
        {fixture("throws"), false},
        {fixture("nullentry"), false},
        {"/nonexistent/plugin.so", false},
        {std::string(GRIDWELL_SOURCE_DIR) + "/README.md", false},  // not a shared object
        {"", false},
    };
    for (const Case& c : cases) {
        OS_VSTPlugNode2x node(c.location);
        EXPECT_EQ(node.load({nullptr, nullptr}), c.loads) << c.location;
        ASSERT_NE(node.getEffect(), nullptr) << c.location;
        EXPECT_EQ(node.isNullEffect(), !c.loads) << c.location;
        if (c.loads) {
            EXPECT_EQ(node.getEffect()->magic, kEffectMagic);
            node.getEffect()->dispatcher(node.getEffect(), effClose, 0, 0, nullptr, 0.0f);
            EXPECT_TRUE(node.unload());
        } else if (!c.location.empty()) {
            // A failed load leaves nothing loaded behind.
            EXPECT_FALSE(isLoaded(c.location)) << c.location;
        }
    }
}

TEST(PluginLoading, NullEffectIsHarmless) {
    AEffect& effect = processing::nullEffect();
    EXPECT_EQ(effect.magic, kEffectMagic);
    EXPECT_EQ(effect.dispatcher(&effect, effOpen, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect.getParameter(&effect, 3), 0.0f);
    effect.setParameter(&effect, 3, 1.0f);
    effect.processReplacing(&effect, nullptr, nullptr, 64);
    for (std::int32_t field : {effect.numPrograms, effect.numParams, effect.numInputs, effect.numOutputs, effect.flags,
                               effect.initialDelay, effect.uniqueID, effect.version})
        EXPECT_EQ(field, 0);
}

// A file of another class or machine is refused before it is loaded; anything that is no ELF
// file passes the check (the load then decides).
TEST(PluginLoading, ArchitectureCheck) {
    const tarsel::com::testing::TempFolder dir("gw-arch");
    auto write = [&](const std::string& name, unsigned char elfClass, std::uint16_t machine, std::size_t size = 64) {
        std::vector<unsigned char> bytes(size, 0);
        if (size >= 20) {
            bytes[0] = 0x7F, bytes[1] = 'E', bytes[2] = 'L', bytes[3] = 'F';
            bytes[4] = elfClass;
            bytes[5] = 1;  // little-endian
            bytes[18] = static_cast<unsigned char>(machine & 0xFF);
            bytes[19] = static_cast<unsigned char>(machine >> 8);
        }
        std::ofstream((dir / name).string(), std::ios::binary)
            .write(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    };
    const std::string x86 = write("x86.so", 1, 3);         // 32-bit x86
    const std::string arm = write("arm64.so", 2, 183);     // 64-bit ARM
    const std::string own = write("x64.so", 2, 62);        // this machine's kind, but no real library
    const std::string stub = write("short.so", 2, 62, 8);  // too short to be read
    for (const auto& path : {x86, arm}) {
        try {
            OS_VSTPlugNode2x::checkArchitecture(path);
            ADD_FAILURE() << path << " passed";
        } catch (const processing::PluginArchitectureMissmatch& e) {
            EXPECT_STREQ(e.what(), "arch missmatch");
        }
        OS_VSTPlugNode2x node(path);
        EXPECT_THROW(node.load({nullptr, nullptr}), processing::PluginArchitectureMissmatch);
        EXPECT_EQ(node.getEffect(), nullptr);  // nothing was loaded
    }
    for (const auto& path : {own, stub, fixture("gain"), std::string("/nonexistent.so")})
        EXPECT_NO_THROW(OS_VSTPlugNode2x::checkArchitecture(path)) << path;
    OS_VSTPlugNode2x node(own);
    EXPECT_FALSE(node.load({nullptr, nullptr}));  // passes the check, fails to load
}

TEST(PluginLoading, LocationCarriesTheShellId) {
    OS_VSTPlugNode2x node(fixture("shell") + "@" + std::to_string(fourCC('S', 'u', 'b', 'B')));
    ASSERT_TRUE(node.load({nullptr, nullptr}));
    EXPECT_EQ(node.getShellId(), fourCC('S', 'u', 'b', 'B'));
    EXPECT_EQ(node.getPath(), fixture("shell"));
    EXPECT_EQ(node.getEffect()->uniqueID, fourCC('S', 'u', 'b', 'B'));  // the entry created Beta
    node.getEffect()->dispatcher(node.getEffect(), effClose, 0, 0, nullptr, 0.0f);
    node.unload();
}

// A load that runs longer than a second makes a concurrent load fail; requests of an opened
// plug-in on another thread in that moment are no part of the load.
TEST(PluginLoading, SecondLoadDuringASlowEntryTimesOut) {
    auto host = std::make_shared<TestHost>();
    std::vector<std::shared_ptr<processing::parameter::Parameter>> parameters;
    VSTPluginImpl running(host, &parameters, fixture("gain"));
    running.open();

    std::promise<void> started;
    auto slow = std::async(std::launch::async, [&] {
        OS_VSTPlugNode2x node(fixture("slow"));
        started.set_value();
        const bool loaded = node.load({nullptr, nullptr});
        if (loaded) {
            node.getEffect()->dispatcher(node.getEffect(), effClose, 0, 0, nullptr, 0.0f);
            node.unload();
        }
        return loaded;
    });
    started.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(processing::pluginLoadContext().loading.load());
    // The running plug-in's automation reaches its node parameter, not the outer host.
    EXPECT_EQ(callFromPlugin(running.getEffect(), audioMasterAutomate, 0, 0, nullptr, 0.75f), 0);
    EXPECT_FLOAT_EQ(parameters[0]->getValue(), 0.75f);
    EXPECT_EQ(callFromPlugin(running.getEffect(), audioMasterCurrentId), 0);

    OS_VSTPlugNode2x second(fixture("mainonly"));
    try {
        second.load({nullptr, nullptr});
        ADD_FAILURE() << "the second load did not time out";
    } catch (const com::kexError::DeadlockException& e) {
        EXPECT_EQ(e.getMessage(), "DeadlockException.");
    }
    EXPECT_TRUE(slow.get());
    running.close();
}

// ---- host callback -----------------------------------------------------------------------------

struct OpenedFixture {
    std::shared_ptr<TestHost> host = std::make_shared<TestHost>();
    std::vector<std::shared_ptr<processing::parameter::Parameter>> parameters;
    std::unique_ptr<VSTPluginImpl> impl;
    std::vector<tarsel::com::events::PropertyChanged> events;

    explicit OpenedFixture(const std::string& kind, std::int32_t hostType = 0, bool outer = false) {
        host->type = hostType;
        host->withOuterHost = outer;
        impl = std::make_unique<VSTPluginImpl>(host, &parameters, fixture(kind));
        impl->PropertySender::addEventListener(
            [this](void*, const tarsel::com::events::PropertyChanged& e) { events.push_back(e); });
        impl->open();
    }
    ~OpenedFixture() { impl->close(); }
    AEffect* effect() const { return impl->getEffect(); }
};

TEST(VstHostCallback, VersionAndCanDoAnswersForEveryone) {
    OpenedFixture opened("callbacks", 0, true);
    AEffect unknown{};
    for (AEffect* effect : {static_cast<AEffect*>(nullptr), &unknown, opened.effect()})
        EXPECT_EQ(vstHostCallback(effect, audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
    const std::vector<std::pair<std::string, intptr_t>> table = {
        {"sizeWindow", 1},      {"shellCategory", 1},    {"receiveVstMidiEvent", 1},      {"sendVstMidiEvent", 1},
        {"sendVstTimeInfo", 1}, {"acceptIOChanges", -1}, {"reportConnectionChanges", -1},
    };
    for (const auto& [text, answer] : table) {
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        EXPECT_EQ(callFromPlugin(opened.effect(), audioMasterCanDo, 0, 0, buffer.data()), answer) << text;
    }
    // A text that differs in letter case goes on to the outer host with the outer effect.
    TestHost::outerCalls().clear();
    char other[] = "SizeWindow";
    EXPECT_EQ(callFromPlugin(opened.effect(), audioMasterCanDo, 0, 0, other), TestHost::outerAnswer());
    ASSERT_EQ(TestHost::outerCalls().size(), 1u);
    EXPECT_EQ(TestHost::outerCalls()[0].effect, &opened.host->outer);
    EXPECT_EQ(TestHost::outerCalls()[0].opcode, audioMasterCanDo);
    // Without an outer host, and for an effect nobody opened: 0.
    EXPECT_EQ(vstHostCallback(&unknown, audioMasterCanDo, 0, 0, other, 0.0f), 0);
    EXPECT_EQ(vstHostCallback(&unknown, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 0);
}

// During a shell's entry the sub-plug-in id of the location is the answer to CurrentId, with or
// without an outer host; other requests in that moment go to the outer host.
TEST(VstHostCallback, CurrentIdDuringTheLoad) {
    for (bool outer : {false, true}) {
        for (const auto& [suffix, uid] : std::vector<std::pair<std::string, std::int32_t>>{
                 {"@" + std::to_string(fourCC('S', 'u', 'b', 'A')), fourCC('S', 'u', 'b', 'A')},
                 {"@1234", fourCC('S', 'h', 'e', 'l')},  // an id the shell does not know: itself
                 {"", fourCC('S', 'h', 'e', 'l')}}) {
            auto host = std::make_shared<TestHost>();
            host->withOuterHost = outer;
            std::vector<std::shared_ptr<processing::parameter::Parameter>> parameters;
            VSTPluginImpl impl(host, &parameters, fixture("shell") + suffix);
            EXPECT_EQ(impl.getEffect()->uniqueID, uid) << suffix << (outer ? " with" : " without") << " outer host";
            if (!suffix.empty()) {
                impl.open();
                impl.close();
            } else {
                EXPECT_THROW(impl.open(), processing::ShellPluginException);
            }
        }
    }
    // A request during the entry goes to the outer host, carrying the outer effect.
    TestHost::outerCalls().clear();
    OpenedFixture withOuter("callbacks", 0, true);
    EXPECT_EQ(withOuter.effect()->dispatcher(withOuter.effect(), effVendorSpecific, vendorLoadAnswer, 0, nullptr, 0.0f),
              TestHost::outerAnswer());
    ASSERT_FALSE(TestHost::outerCalls().empty());
    EXPECT_EQ(TestHost::outerCalls()[0].opcode, audioMasterGetProductString);
    EXPECT_EQ(TestHost::outerCalls()[0].effect, &withOuter.host->outer);
    OpenedFixture without("callbacks");
    EXPECT_EQ(without.effect()->dispatcher(without.effect(), effVendorSpecific, vendorLoadAnswer, 0, nullptr, 0.0f), 0);
}

TEST(VstHostCallback, ShellWithoutChoiceListsItsSubPluginsAndUnloads) {
    auto host = std::make_shared<TestHost>();
    std::vector<std::shared_ptr<processing::parameter::Parameter>> parameters;
    VSTPluginImpl impl(host, &parameters, fixture("shell"));
    ASSERT_TRUE(isLoaded(fixture("shell")));
    try {
        impl.open();
        ADD_FAILURE() << "no shell exception";
    } catch (const processing::ShellPluginException& shell) {
        EXPECT_EQ(shell.location, fixture("shell"));
        using Entry = std::pair<std::int32_t, std::string>;
        EXPECT_EQ(shell.plugins,
                  (std::vector<Entry>{{fourCC('S', 'u', 'b', 'A'), "Alpha"},
                                      {fourCC('S', 'u', 'b', 'B'), "Beta"}}));  // the unnamed one is left out
    }
    EXPECT_FALSE(impl.isValid());
    EXPECT_FALSE(isLoaded(fixture("shell")));
    EXPECT_EQ(gwl::processing::effectInstances().find(impl.getEffect()), nullptr);
    impl.close();  // harmless after the failure
}

TEST(VstHostCallback, AutomationReachesTheNodeAndIsNotEchoed) {
    OpenedFixture opened("callbacks");
    ASSERT_EQ(opened.parameters.size(), 1u);
    AEffect* effect = opened.effect();
    EXPECT_EQ(callFromPlugin(effect, audioMasterAutomate, 0, 0, nullptr, 0.3f), 0);
    EXPECT_FLOAT_EQ(opened.parameters[0]->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.5f);                          // not sent back to the plug-in
    EXPECT_EQ(callFromPlugin(effect, audioMasterAutomate, 5, 0, nullptr, 0.9f), 0);  // no such parameter
    AEffect stranger{};
    EXPECT_EQ(vstHostCallback(&stranger, audioMasterAutomate, 0, 0, nullptr, 0.9f), 0);
    EXPECT_FLOAT_EQ(opened.parameters[0]->getValue(), 0.3f);
    // A node parameter set from outside is sent to the plug-in and its display text refreshed.
    opened.parameters[0]->setValue(0.8f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.8f);
    EXPECT_EQ(opened.parameters[0]->getDisplayText(), std::string(255, 'x'));  // ended at the buffer's end
}

TEST(VstHostCallback, SizeWindowAndIOChangedAnnounceChangesOnly) {
    OpenedFixture opened("callbacks");
    AEffect* effect = opened.effect();
    EXPECT_EQ(callFromPlugin(effect, audioMasterSizeWindow, 400, 300), 1);
    EXPECT_EQ(callFromPlugin(effect, audioMasterSizeWindow, 400, 300), 1);
    ASSERT_EQ(opened.events.size(), 1u);
    EXPECT_EQ(opened.events[0].name, "editor size");
    std::pair<std::pair<int, int>, std::pair<int, int>> sizes{};
    tarsel::com::getValue(opened.events[0].value, sizes);
    EXPECT_EQ(sizes, std::make_pair(std::make_pair(0, 0), std::make_pair(400, 300)));

    opened.events.clear();
    EXPECT_EQ(callFromPlugin(effect, audioMasterIOChanged), 0);  // delay unchanged (64)
    EXPECT_TRUE(opened.events.empty());
    effect->initialDelay = 100;
    EXPECT_EQ(callFromPlugin(effect, audioMasterIOChanged), 0);
    ASSERT_EQ(opened.events.size(), 1u);
    EXPECT_EQ(opened.events[0].name, "process delay");
    std::pair<std::uint64_t, std::uint64_t> delays{};
    tarsel::com::getValue(opened.events[0].value, delays);
    EXPECT_EQ(delays, std::make_pair(std::uint64_t{64}, std::uint64_t{100}));
    effect->initialDelay = 64;
}

TEST(VstHostCallback, LocalAnswersWithoutAnOuterHost) {
    OpenedFixture opened("callbacks", 3);
    AEffect* effect = opened.effect();
    EXPECT_EQ(callFromPlugin(effect, audioMasterGetSampleRate), 44100);
    opened.host->blockSize = 333;
    EXPECT_EQ(callFromPlugin(effect, audioMasterGetBlockSize), 333);
    opened.host->time.tempo = 128.0;
    opened.host->time.sampleRate = 44100.0;
    opened.host->time.flags = tarsel::dsp::TimeInfo::TransportPlaying;
    const intptr_t answer = callFromPlugin(effect, audioMasterGetTime, 0, kVstTempoValid | kVstPpqPosValid);
    ASSERT_EQ(answer, reinterpret_cast<intptr_t>(&opened.impl->getTimeInfoRecord()));
    const auto* info = reinterpret_cast<const VstTimeInfo*>(answer);
    EXPECT_EQ(info->tempo, 128.0);
    EXPECT_EQ(info->sampleRate, 44100.0);
    EXPECT_EQ(info->flags & (kVstTempoValid | kVstPpqPosValid), kVstTempoValid | kVstPpqPosValid);
    EXPECT_TRUE(info->flags & kVstTransportPlaying);
    for (std::int32_t unhandled :
         std::vector<std::int32_t>{audioMasterPinConnected, audioMasterTempoAt, audioMasterGetInputLatency,
                                   audioMasterGetAutomationState, audioMasterOpenFileSelector, 99})
        EXPECT_EQ(callFromPlugin(effect, unhandled, 1, 1), 0) << unhandled;
    EXPECT_EQ(callFromPlugin(effect, audioMasterCurrentId), 0);  // outside a load
}

// A plug-in may ask for idle time from its processing: the answer comes at once, and an outer
// host never sees the request (it might do its own idle work on the audio thread).
TEST(VstHostCallback, IdleNeverWaitsNorReachesTheOuterHost) {
    for (const auto& [hostType, outer] :
         std::vector<std::pair<std::int32_t, bool>>{{0, true}, {0, false}, {3, false}}) {
        SCOPED_TRACE(hostType);
        OpenedFixture opened("callbacks", hostType, outer);
        TestHost::outerCalls().clear();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) EXPECT_EQ(callFromPlugin(opened.effect(), audioMasterIdle), 0);
        // Fifty sleeps of 20 ms would take a second; fifty answers take microseconds, so even a
        // machine under heavy load stays far below the bound.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
        EXPECT_TRUE(TestHost::outerCalls().empty());
    }
}

// A plug-in runs at Gridwell's sample rate and block size: asked during its entry or later, the
// answer is Gridwell's own, whatever the outer host would say (or not say).
TEST(VstHostCallback, SampleRateAndBlockSizeAreGridwellsOwn) {
    for (bool outer : {false, true}) {
        SCOPED_TRACE(outer);
        OpenedFixture opened("callbacks", 0, outer);
        AEffect* effect = opened.effect();
        TestHost::outerCalls().clear();
        EXPECT_EQ(effect->dispatcher(effect, effVendorSpecific, vendorLoadRate, 0, nullptr, 0.0f), 44100);
        EXPECT_EQ(effect->dispatcher(effect, effVendorSpecific, vendorLoadBlock, 0, nullptr, 0.0f), 64);
        opened.host->sampleRate = 96000.0f;
        opened.host->blockSize = 128;
        EXPECT_EQ(callFromPlugin(effect, audioMasterGetSampleRate), 96000);
        EXPECT_EQ(callFromPlugin(effect, audioMasterGetBlockSize), 128);
        EXPECT_TRUE(TestHost::outerCalls().empty());
        // Other requests still go to the outer host.
        EXPECT_EQ(callFromPlugin(effect, audioMasterGetVendorVersion), outer ? TestHost::outerAnswer() : 0);
    }
}

TEST(VstHostCallback, ProcessEventsGoToTheMidiOutListeners) {
    OpenedFixture opened("callbacks", 0, true);
    std::vector<std::vector<unsigned char>> received;
    opened.impl->connectMidiOutListener([&](void* sender, tarsel::dsp::IMidiEvents* const& events) {
        EXPECT_EQ(sender, static_cast<void*>(opened.impl.get()));
        for (std::int32_t i = 0; i < events->getNumEvents(); ++i) {
            const auto e = events->getMidiEvent(i);
            received.emplace_back(e.data, e.data + e.size);
        }
    });
    AEffect* effect = opened.effect();
    TestHost::outerCalls().clear();
    intptr_t emptyBlock[3] = {0, 0, 0};
    EXPECT_EQ(callFromPlugin(effect, audioMasterProcessEvents, 0, 0, emptyBlock), 0);
    EXPECT_TRUE(received.empty());
    // The fixture sends a note and a sysex from its processing.
    effect->dispatcher(effect, effVendorSpecific, vendorEmitMidi, 1, nullptr, 0.0f);
    std::vector<float> l(16), r(16);
    float* io[] = {l.data(), r.data()};
    opened.impl->process(io, io, 16);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], (std::vector<unsigned char>{0x91, 0x40, 0x70}));
    EXPECT_EQ(received[1], (std::vector<unsigned char>{0xF0, 0x7D, 0x01, 0x02, 0xF7}));
    EXPECT_TRUE(TestHost::outerCalls().empty());  // MIDI is never forwarded to the outer host

    // A listener that throws makes the answer 0; nothing reaches the plug-in.
    int throws = 0;
    auto throwing = opened.impl->connectMidiOutListener([&throws](void*, tarsel::dsp::IMidiEvents* const&) {
        ++throws;
        throw std::runtime_error("listener failure");
    });
    EXPECT_NO_THROW(opened.impl->process(io, io, 16));
    EXPECT_EQ(throws, 1);
    throwing.disconnect();
}

// A request that fails inside the callback never reaches the plug-in as an exception.
TEST(VstHostCallback, LostHostInfoAnswersZero) {
    auto host = std::make_shared<TestHost>();
    std::vector<std::shared_ptr<processing::parameter::Parameter>> parameters;
    VSTPluginImpl impl(host, &parameters, fixture("callbacks"));
    impl.open();
    host.reset();
    EXPECT_EQ(callFromPlugin(impl.getEffect(), audioMasterGetSampleRate), 0);
    impl.close();
}

}  // namespace

namespace {

// An open that fails after the plug-in was loaded releases it and its library.
TEST(VstImplOpen, FailureUnloadsTheLibrary) {
    auto host = std::make_shared<TestHost>();
    std::vector<std::shared_ptr<processing::parameter::Parameter>> parameters;
    VSTPluginImpl impl(host, &parameters, fixture("threein"));
    ASSERT_TRUE(isLoaded(fixture("threein")));
    host.reset();  // the plug-in object went away before the open
    try {
        impl.open();
        ADD_FAILURE() << "open did not fail";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Hostinfo == NULL");
    }
    EXPECT_FALSE(isLoaded(fixture("threein")));
    EXPECT_FALSE(impl.isValid());
    EXPECT_EQ(gwl::processing::effectInstances().size(), 0u);
    impl.close();
}

// Readers of the instance map (the audio thread among them) meet inserts and erases of other
// threads without waiting long and without finding a torn entry.
TEST(EffectInstances, ReadersMeetWritersSafely) {
    gwl::processing::EffectInstances instances;
    std::vector<AEffect> effects(64);
    auto* owner = reinterpret_cast<VSTPluginImpl*>(&effects);  // only compared, never called
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int round = 0; round < 200; ++round) {
            for (auto& e : effects) instances.insert(&e, owner);
            for (auto& e : effects) instances.erase(&e, owner);
        }
        stop = true;
    });
    long found = 0, slowest = 0;
    while (!stop) {
        for (auto& e : effects) {
            const auto t0 = std::chrono::steady_clock::now();
            VSTPluginImpl* impl = instances.find(&e);
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
            slowest = std::max<long>(slowest, us);
            if (impl) {
                EXPECT_EQ(impl, owner);
                ++found;
            }
        }
    }
    writer.join();
    EXPECT_EQ(instances.size(), 0u);
    EXPECT_LT(slowest, 100000) << "a lookup waited " << slowest << " us";
    // An existing entry stays; an erase by another implementation leaves it alone.
    auto* other = reinterpret_cast<VSTPluginImpl*>(&stop);
    instances.insert(&effects[0], owner);
    instances.insert(&effects[0], other);
    EXPECT_EQ(instances.find(&effects[0]), owner);
    instances.erase(&effects[0], other);
    EXPECT_EQ(instances.find(&effects[0]), owner);
    (void)found;
}

}  // namespace
