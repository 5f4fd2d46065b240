// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/InputStep.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/StepRig.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/com/testing/LockTimeouts.h"

namespace {

using namespace processing;
using testkit::curveAt;
using InputStepRig = testkit::StepRig<InputStep>;
using InputStepChange = InputStepRig::Change;

TEST(InputStep, NamesAndAStateSetFromOutside) {
    InputStepRig rig(2);
    InputStep& s = *rig.step;
    EXPECT_EQ(s.getName(), "StepInputAdapter");
    EXPECT_EQ(s.getOutputNode(0)->getName(), "StepInputAdapter OutputNode");
    EXPECT_EQ(s.getInputNode(1)->getName(), "StepInputNode[2]");
    s.setState(1);  // the sequence alone moves the state
    EXPECT_EQ(s.getState(), 0u);
}

// Two inputs, fixed times of 356.5 ms (15,721 samples) at 44,100 Hz, transport stopped: silence
// for the first step, then input 2 fades in; from then on the inputs alternate every 15,722.
TEST(InputStep, StepsAlternateToTheSample) {
    InputStepRig rig(2);
    const auto levels = rig.run(15721 + 2 * 15722);
    const auto &left = levels[0], &right = levels[1];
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
    EXPECT_EQ(rig.changes, (std::vector<InputStepChange>{{{true, 0}, {true, 1}}, {{true, 1}, {true, 0}}}));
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
        InputStepRig rig(3);
        rig.run(20000);  // the sequence runs while the transport is stopped
        ASSERT_EQ(rig.step->getState(), 1u);
        rig.host->time.tempo = c.tempo;
        rig.host->setPlaying(true, c.position);
        rig.block(512);
        EXPECT_EQ(rig.host->lastRequest, 3u);  // the realignment asks for tempo and position
        // Back at input 1, with the count-down moved to the nearest beat.
        EXPECT_EQ(rig.changes.back(), (InputStepChange{{true, 1}, {true, 0}}));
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
    InputStepRig rig(2);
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

TEST(InputStep, HostGone) {
    InputStepRig rig(2);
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
    const tarsel::com::testing::ShortLockTimeouts shortLocks(std::chrono::milliseconds(20));  // 20 ms instead of 1 s
    InputStepRig rig(2);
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
}

// "Step Type" switched on another thread while blocks run: the translator changes hands whole and
// the thread sanitizer sees no race.
TEST(InputStep, StepTypeFromAnotherThread) {
    InputStepRig rig(2);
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
        const auto levels = rig.block(512);
        const auto &l = levels[0], &r = levels[1];
        for (std::size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE(l[i] >= 0.0f && l[i] <= 1.0f && r[i] >= 0.0f && r[i] <= 1.0f);
    }
    stop = true;
    mover.join();
    EXPECT_GE(moves.load(), 500);
    EXPECT_GT(rig.changes.size(), 10u);
}

}  // namespace
