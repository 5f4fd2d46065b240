// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/InputStep.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace {

using namespace processing;
using testkit::curveAt;
using testkit::TimedHostInfo;
using Side = std::pair<bool, std::size_t>;
using Change = std::pair<Side, Side>;

/// An input step whose node, output and inputs take part in the processing order. Input k
/// carries 1 on the left and 0 on the right for k = 0, the reverse for k = 1, and 0.5 on both
/// for any further input.
struct Rig {
    std::shared_ptr<TimedHostInfo> host = std::make_shared<TimedHostInfo>();
    std::shared_ptr<InputStep> step;
    std::vector<Frames> blocks;
    std::vector<Change> changes;

    explicit Rig(int n) {
        host->blockSize = 512;
        step = makePObject<InputStep>(host, n);
        step->ProcessAdapter::PropertySender::addEventListener(
            [this](void*, const tarsel::com::events::PropertyChanged& e) {
                Change c{{false, 99}, {false, 99}};
                tarsel::com::getValue(e.value, c);
                if (e.name == "switch state") changes.push_back(c);
            });
        activateAll();
    }
    void activateAll() {
        testkit::activate(*step->getNode(), 1);
        testkit::activate(*step->getOutputNode(0), 1);
        for (std::size_t k = 0; k < step->getNumInputNodes(); ++k) testkit::activate(*step->getInputNode(k), 1);
    }
    /// One block; the output's channels.
    std::pair<std::vector<float>, std::vector<float>> block(std::uint32_t n) {
        blocks.resize(step->getNumInputNodes());
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            if (!step->getInputNode(k)->isActive()) continue;
            blocks[k].setLength(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                blocks[k].getChannel(0)[i] = k == 0 ? 1.0f : k == 1 ? 0.0f : 0.5f;
                blocks[k].getChannel(1)[i] = k == 0 ? 0.0f : k == 1 ? 1.0f : 0.5f;
            }
            step->getInputNode(k)->PushAndCopy(&blocks[k], n);
        }
        step->process(n);
        Frames* out = step->getOutputNode(0)->popFrames();
        return {std::vector<float>(out->getChannel(0), out->getChannel(0) + n),
                std::vector<float>(out->getChannel(1), out->getChannel(1) + n)};
    }
    /// `samples` samples in blocks of 512 (the last one shorter).
    std::pair<std::vector<float>, std::vector<float>> run(std::size_t samples) {
        std::pair<std::vector<float>, std::vector<float>> all;
        while (samples > 0) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(samples, 512));
            auto [l, r] = block(n);
            all.first.insert(all.first.end(), l.begin(), l.end());
            all.second.insert(all.second.end(), r.begin(), r.end());
            samples -= n;
        }
        return all;
    }
};

TEST(InputStep, ParametersAndPins) {
    Rig rig(2);
    InputStep& s = *rig.step;
    EXPECT_EQ(s.getName(), "StepInputAdapter");
    EXPECT_EQ(s.getOutputNode(0)->getName(), "StepInputAdapter OutputNode");
    EXPECT_EQ(s.getInputNode(1)->getName(), "StepInputNode[2]");
    ASSERT_EQ(s.numParameters(), 11u);
    EXPECT_EQ(s.getParameter(0)->getName(), "Step Type");
    EXPECT_EQ(s.getParameter(0)->getDisplay(), "fix");
    const char* names[] = {"Step 2 duration.", "fade-in duration 2", "fade-in curve type 2", "fade-out duration 2",
                           "fade-out curve type 2"};
    for (std::size_t j = 0; j < 5; ++j) EXPECT_EQ(s.getParameter(6 + j)->getName(), names[j]);
    EXPECT_EQ(s.getParameter(6)->getDisplay(), "356.500 ms");
    EXPECT_THROW(s.getParameter(11), std::out_of_range);
    EXPECT_EQ(s.getStep().getRemaining(), 15721);
    EXPECT_EQ(s.getState(), 0u);
    s.setState(1);  // cannot be set from outside
    EXPECT_EQ(s.getState(), 0u);
    s.getNode()->setActive(false);
    EXPECT_EQ(s.getState(), 4294967295u);
    EXPECT_THROW(InputStep(rig.host, 0), tarsel::com::exceptions::IllegalArgumentException);
}

// Two inputs, fixed times of 356.5 ms (15,721 samples) at 44,100 Hz, transport stopped: silence
// for the first step, then input 2 fades in; from then on the inputs alternate every 15,722.
TEST(InputStep, StepsAlternateToTheSample) {
    Rig rig(2);
    auto [left, right] = rig.run(15721 + 2 * 15722);
    const std::size_t second = 15721, third = second + 15722;
    for (std::size_t i = 0; i < left.size(); ++i) {
        float g0 = 0.0f, g1 = 0.0f;
        if (i >= second && i < third) g1 = i - second < 441 ? curveAt(0, 0.0f, 441.0f, 1.0f, float(i - second)) : 1.0f;
        if (i >= third) {
            g0 = i - third < 441 ? curveAt(0, 0.0f, 441.0f, 1.0f, float(i - third)) : 1.0f;
            // Input 2 falls from 1 along its fade-out; fadeTo took one step of its settled fade.
            g1 = i - third < 441 ? curveAt(0, 1.0f, 441.0f, -1.0f, float(i - third)) : 0.0f;
        }
        ASSERT_EQ(left[i], g0) << i;
        ASSERT_EQ(right[i], g1) << i;
    }
    EXPECT_EQ(rig.changes, (std::vector<Change>{{{true, 0}, {true, 1}}, {{true, 1}, {true, 0}}}));
    rig.run(1);
    EXPECT_EQ(rig.changes.size(), 3u);
}

TEST(InputStep, TransportStartRealignsToTheBeat) {
    struct Case {
        double tempo, position;
        std::int32_t countDown;
    };
    // 120 beats per minute at 44,100 Hz: a whole note is 88,200 samples, a beat 22,050; at 97 a
    // whole note is 109,113.4 samples. A tempo of 0 keeps the last valid one (120 before any).
    for (Case c : {Case{120, 8.25, 15721 - 5512}, Case{120, 3.75, 15721 + 5512}, Case{120, 3.0, 15721},
                   Case{120, -0.25, 15721 + 5512}, Case{120, 0.5, 15721 + 11025}, Case{97, 8.25, 15721 - 6819},
                   Case{97, 3.75, 15721 + 6819}, Case{0, 8.25, 15721 - 5512}}) {
        SCOPED_TRACE(c.position);
        SCOPED_TRACE(c.tempo);
        Rig rig(3);
        rig.run(20000);  // the sequence runs while the transport is stopped
        ASSERT_EQ(rig.step->getState(), 1u);
        rig.host->time.tempo = c.tempo;
        rig.host->setPlaying(true, c.position);
        rig.block(512);
        EXPECT_EQ(rig.host->lastRequest, 3u);  // the realignment asks for tempo and position
        // Back at input 1, with the count-down moved to the nearest beat.
        EXPECT_EQ(rig.changes.back(), (Change{{true, 1}, {true, 0}}));
        EXPECT_EQ(rig.step->getStep().getRemaining(), c.countDown - 512);
        // A stop only stores the flag; the next start realigns again.
        rig.host->setPlaying(false);
        rig.block(512);
        EXPECT_EQ(rig.step->getStep().getRemaining(), c.countDown - 1024);
        rig.host->setPlaying(true, 2.0);
        rig.block(100);
        EXPECT_EQ(rig.step->getStep().getRemaining(), 15721 - 100);
    }
}

TEST(InputStep, StepTypeSync) {
    Rig rig(2);
    InputStep& s = *rig.step;
    rig.run(1000);
    s.getStepType()->setValue(0.5f);
    EXPECT_EQ(s.getStepType()->getDisplay(), "sync");
    EXPECT_EQ(s.getParameter(1)->getDisplay(), "1/32T");
    EXPECT_EQ(s.getParameter(6)->getDisplay(), "1/32T");
    EXPECT_EQ(s.getStep().getRemaining(), 15721 - 1000);  // the running step keeps its count-down
    EXPECT_EQ(s.getStep().getTranslator(), s.getSync());
    rig.run(14721);
    EXPECT_EQ(s.getStep().getRemaining(), 0);
    rig.block(1);  // the change: the next step lasts a 1/32 triplet at 120 beats per minute
    EXPECT_EQ(s.getStep().getRemaining(), 1837);
    s.getStepType()->setValue(0.2f);
    EXPECT_EQ(s.getStepType()->getDisplay(), "fix");
    EXPECT_EQ(s.getParameter(1)->getDisplay(), "356.500 ms");
}

TEST(InputStep, AddInputRestartsTheSequence) {
    Rig rig(3);
    InputStep& s = *rig.step;
    rig.run(16000);
    ASSERT_EQ(s.getState(), 1u);
    EXPECT_EQ(s.numParameters(), 16u);
    auto pin = s.addInput();
    EXPECT_EQ(pin->getName(), "stepinput inputNode(5)");
    EXPECT_EQ(s.numParameters(), 21u);
    EXPECT_EQ(s.getParameter(16)->getName(), "Step 4 duration.");
    EXPECT_EQ(s.getStep().getStepCount(), 4);
    EXPECT_EQ(s.getState(), 0u);
    EXPECT_EQ(rig.changes.back(), (Change{{true, 1}, {true, 0}}));
    EXPECT_EQ(s.getStep().getRemaining(), 15721);
    rig.activateAll();
    rig.run(15721 * 4);
    EXPECT_EQ(s.getState(), 3u);
}

TEST(InputStep, UnconnectedInputKeepsItsSlot) {
    Rig rig(2);
    rig.step->getInputNode(1)->setActive(false);
    auto [left, right] = rig.run(15721 + 15722);
    for (std::size_t i = 15721; i < left.size(); ++i) ASSERT_TRUE(left[i] == 0.0f && right[i] == 0.0f) << i;
    EXPECT_EQ(rig.step->getState(), 1u);
}

TEST(InputStep, ArchiveContinuesWithTheSameOutput) {
    for (float type : {0.0f, 1.0f}) {
        SCOPED_TRACE(type);
        Rig rig(3);
        rig.step->getStepType()->setValue(type);
        rig.step->getParameter(6)->setValue(0.1f);
        rig.run(5000);

        std::shared_ptr<TimedHostInfo> hostBack;
        auto objects = testkit::roundTrip(rig.host, {rig.step}, hostBack);
        auto back = std::dynamic_pointer_cast<InputStep>(objects.at(0));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getStepType()->getDisplay(), type > 0.5f ? "sync" : "fix");
        EXPECT_EQ(back->getStep().getTranslator(),
                  type > 0.5f ? static_cast<ValueTranslator*>(back->getSync()) : &back->getFixTime());
        EXPECT_EQ(back->getStep().getRemaining(), rig.step->getStep().getRemaining());
        Rig other(1);
        other.host = hostBack;
        other.step = back;
        other.step->ProcessAdapter::PropertySender::addEventListener(
            [&other](void*, const tarsel::com::events::PropertyChanged& e) {
                Change c{{false, 99}, {false, 99}};
                tarsel::com::getValue(e.value, c);
                if (e.name == "switch state") other.changes.push_back(c);
            });
        other.activateAll();
        rig.changes.clear();
        EXPECT_EQ(other.run(40000), rig.run(40000));
        EXPECT_EQ(other.changes, rig.changes);
        EXPECT_FALSE(rig.changes.empty());
        // The handlers are connected again.
        back->getStepType()->setValue(1.0f - type);
        EXPECT_EQ(back->getStepType()->getDisplay(), type > 0.5f ? "fix" : "sync");
    }
}

TEST(InputStep, HostGone) {
    Rig rig(2);
    rig.host.reset();
    try {
        rig.block(64);
        FAIL();
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Hostinfo == NULL");
    }
    EXPECT_THROW(rig.step->onAudioSetupChanged(), tarsel::com::exceptions::IllegalStateException);
}

// A "switch state" listener that holds the audio thread (and with it the state lock): adding an
// input on another thread gives up with the deadlock exception instead of waiting for ever.
TEST(InputStep, AddInputGivesUpWhenTheLockIsHeld) {
    tarsel::com::lockTimeouts::overrideForTests = 20000;  // 20 ms instead of 1 s
    Rig rig(2);
    rig.step->getParameter(1)->setValue(0.0f);  // 441 samples, from the next count-down on
    rig.step->getStep().reset();
    ASSERT_EQ(rig.step->getStep().getRemaining(), 441);
    std::atomic<bool> inListener{false}, done{false};
    rig.step->ProcessAdapter::PropertySender::addEventListener([&](void*, const tarsel::com::events::PropertyChanged&) {
        inListener = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    });
    std::thread adder([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!inListener && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        try {
            rig.step->addInput();
            ADD_FAILURE() << "the input was added while the lock was held";
        } catch (const com::kexError::DeadlockException& e) {
            EXPECT_EQ(e.getMessage(), "DeadlockException.");
        }
        done = true;
    });
    rig.run(1024);  // the first change of step comes at sample 441
    adder.join();
    EXPECT_EQ(rig.step->getNumInputNodes(), 2u);
    EXPECT_EQ(rig.step->numParameters(), 11u);
    tarsel::com::lockTimeouts::overrideForTests = 0;
}

// "Step Type" switched on another thread while blocks run: the translator changes hands whole and
// the thread sanitizer sees no race.
TEST(InputStep, StepTypeFromAnotherThread) {
    Rig rig(2);
    rig.step->getParameter(1)->setValue(0.0f);
    rig.step->getParameter(6)->setValue(0.0f);
    std::atomic<bool> stop{false};
    std::atomic<int> moves{0};
    std::thread mover([&] {
        for (int i = 0; !stop.load(); ++i) {
            rig.step->getStepType()->setValue(i % 2 ? 1.0f : 0.0f);
            moves.fetch_add(1);
            std::this_thread::yield();
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int b = 0; b < 500 || (moves.load() < 500 && std::chrono::steady_clock::now() < deadline); ++b) {
        auto [l, r] = rig.block(512);
        for (std::size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE(l[i] >= 0.0f && l[i] <= 1.0f && r[i] >= 0.0f && r[i] <= 1.0f);
    }
    stop = true;
    mover.join();
    EXPECT_GE(moves.load(), 500);
    EXPECT_GT(rig.changes.size(), 10u);
}

}  // namespace
