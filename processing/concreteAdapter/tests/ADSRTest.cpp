// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "processing/concreteAdapter/ADSR.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace processing;
using testkit::curveAt;
using testkit::TimedHostInfo;

TEST(ADSR, NewEnvelopeParameters) {
    auto host = std::make_shared<TimedHostInfo>();
    ADSR adsr(host, 5.0f);
    ASSERT_EQ(adsr.numParameters(), 14u);
    EXPECT_EQ(adsr.getStage(), ADSR::release);
    EXPECT_EQ(adsr.getFade().value, 0.0f);
    EXPECT_EQ(adsr.getSampleRate(), 44100.0f);
    EXPECT_EQ(adsr.getBlockSize(), 64);
    const char* stages[] = {"attack", "decay", "sustain", "release"};
    const float levels[] = {1.0f, 0.75f, 0.5f, 0.0f};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(stages[k]);
        const int first = 3 * k;
        auto level = adsr.getParameter(first);
        auto duration = adsr.getParameter(first + 1);
        auto slope = adsr.getParameter(first + 2);
        EXPECT_EQ(level, adsr.getLevel(k));
        EXPECT_EQ(level->getName(), std::string(stages[k]) + " level");
        EXPECT_EQ(level->getValue(), levels[k]);
        EXPECT_EQ(duration->getName(), std::string(stages[k]) + " duration");
        EXPECT_EQ(duration->getValue(), 0.2f);
        EXPECT_EQ(duration->getDisplay(), "1.000");
        EXPECT_EQ(duration->getUnit(), " s");
        EXPECT_EQ(slope->getName(), std::string(stages[k]) + " slope type");
        EXPECT_EQ(slope->getValue(), 0.0f);
        EXPECT_EQ(slope->getDisplay(), "type 1");
        for (auto& p : {level, duration, slope}) {
            EXPECT_EQ(p->getGroup(), stages[k]);
            EXPECT_EQ(p->getIndex(), k);
        }
    }
    EXPECT_EQ(adsr.getParameter(12)->getName(), "trigger_threshold");
    EXPECT_EQ(adsr.getParameter(12)->getValue(), 0.001f);
    EXPECT_EQ(adsr.getParameter(13)->getName(), "trigger_hold");
    EXPECT_EQ(adsr.getParameter(13)->getValue(), 0.1f);
    EXPECT_EQ(adsr.getParameter(13)->getUnit(), "s");
    EXPECT_EQ(adsr.getParameter(13)->getDisplayText(), "");  // not set until the first change
    EXPECT_EQ(adsr.getMode()->getName(), "mode");
    EXPECT_EQ(adsr.getMode()->getUnit(), "");
    EXPECT_FALSE(adsr.getParameter(14));
    EXPECT_FALSE(adsr.getParameter(100));
    EXPECT_THROW(ADSR(std::shared_ptr<IHostInfo>(), 5.0f), tarsel::com::exceptions::IllegalStateException);
}

TEST(ADSR, HandlersKeepTextsAndRunningStageUpToDate) {
    auto host = std::make_shared<TimedHostInfo>();
    ADSR adsr(host, 5.0f);
    adsr.getHold()->setValue(0.5f);
    EXPECT_EQ(adsr.getHold()->getDisplay(), "2.500");
    adsr.getDuration(2)->setValue(0.5f);
    EXPECT_EQ(adsr.getDuration(2)->getDisplay(), "2.500");
    adsr.getMode()->setValue(0.7f);
    EXPECT_EQ(adsr.getMode()->getUnit(), "relative");
    adsr.getMode()->setValue(0.2f);
    EXPECT_EQ(adsr.getMode()->getUnit(), "absolute");

    // Any stage's slope type sets the running fade's curve.
    adsr.setStage(ADSR::attack);
    adsr.next();
    adsr.getSlopeType(ADSR::decay)->setValue(1.0f);
    EXPECT_EQ(adsr.getSlopeType(ADSR::decay)->getDisplay(), "type 6");
    adsr.next();
    EXPECT_EQ(adsr.getFade().tween.type, 5);
    adsr.getSlopeType(ADSR::release)->setValue(0.0f);
    adsr.next();
    EXPECT_EQ(adsr.getFade().tween.type, 0);

    // Another stage's level: nothing; the running stage's level: the end moves, from the value reached.
    adsr.setStage(ADSR::decay);
    for (int i = 0; i < 100; ++i) adsr.next();
    const FadeValue before = adsr.getFade();
    adsr.getLevel(ADSR::sustain)->setValue(0.1f);
    adsr.next();
    EXPECT_EQ(adsr.getFade().end, before.end);
    EXPECT_EQ(adsr.getFade().start, before.start);
    const float reached = adsr.getFade().value;
    adsr.getLevel(ADSR::decay)->setValue(0.25f);
    const float v = adsr.next();
    EXPECT_EQ(adsr.getFade().end, 0.25f);
    EXPECT_EQ(adsr.getFade().start, reached);
    EXPECT_EQ(adsr.getFade().time, 102.0f);  // time and duration stay
    EXPECT_EQ(adsr.getFade().duration, before.duration);
    EXPECT_EQ(v, curveAt(0, reached, before.duration, 0.25f - reached, 101.0f));
}

// 1,024 Hz and blocks of 16: a duration value of 2^-9 lasts 10 samples, 2^-8 20 samples, and a
// hold of 2^-8 lasts 20 samples.
struct AdsrRig {
    std::shared_ptr<TimedHostInfo> host = std::make_shared<TimedHostInfo>();
    std::unique_ptr<ADSR> adsr;
    std::vector<float> out;
    std::vector<int> stages;

    AdsrRig() {
        host->sampleRate = 1024.0f;
        host->blockSize = 16;
        adsr = std::make_unique<ADSR>(host, 5.0f);
        const float d10 = 1.0f / 512.0f, d20 = 1.0f / 256.0f;
        adsr->getDuration(ADSR::attack)->setValue(d10);
        adsr->getDuration(ADSR::decay)->setValue(d20);
        adsr->getDuration(ADSR::sustain)->setValue(d10);
        adsr->getDuration(ADSR::release)->setValue(d20);
        adsr->getHold()->setValue(d20);
    }
    /// One block of 16 samples, then the gate with the block's level.
    void block(float level) {
        for (int i = 0; i < 16; ++i) {
            out.push_back(adsr->next());
            stages.push_back(adsr->getStage());
        }
        adsr->input(level);
    }
};

TEST(ADSR, StagesChangeAtExactSampleCountsForAGateThatOpensHoldsAndCloses) {
    AdsrRig rig;
    ADSR& adsr = *rig.adsr;
    rig.block(0.5f);  // opens the gate at its end
    EXPECT_EQ(adsr.getStage(), ADSR::attack);
    EXPECT_EQ(adsr.getHoldCounter(), 20);
    rig.block(0.0f);  // quiet, but held: 20 - 16
    EXPECT_EQ(adsr.getHoldCounter(), 4);
    rig.block(0.0f);  // still held; the count-down stops at 0
    EXPECT_EQ(adsr.getHoldCounter(), 0);
    EXPECT_EQ(adsr.getStage(), ADSR::sustain);
    rig.block(0.0f);  // the gate closes at its end
    EXPECT_EQ(adsr.getStage(), ADSR::release);
    rig.block(0.0f);
    rig.block(0.0f);

    std::vector<float> expected(16, 0.0f);  // idle
    std::vector<int> stages(16, ADSR::release);
    auto segment = [&](int stage, float end, float duration, int samples) {
        const float start = expected.back();
        for (int t = 0; t < samples; ++t) {
            expected.push_back(static_cast<float>(t) < duration ? curveAt(0, start, duration, end - start, float(t))
                                                                : end);
            stages.push_back(stage);
        }
    };
    segment(ADSR::attack, 1.0f, 10.0f, 10);   // samples 16 to 25
    segment(ADSR::decay, 0.75f, 20.0f, 20);   // 26 to 45, from the last attack value 0.9
    segment(ADSR::sustain, 0.5f, 10.0f, 18);  // 46 to 63, then held
    segment(ADSR::release, 0.0f, 20.0f, 32);  // from 64
    // Attack of 10: its last value is 9/10, then the decay starts there.
    EXPECT_FLOAT_EQ(expected[25], 0.9f);
    ASSERT_EQ(rig.out.size(), expected.size());
    for (std::size_t g = 0; g < expected.size(); ++g) {
        ASSERT_EQ(rig.out[g], expected[g]) << "sample " << g;
        ASSERT_EQ(rig.stages[g], stages[g]) << "sample " << g;
    }
}

TEST(ADSR, ThresholdAndRetrigger) {
    AdsrRig rig;
    ADSR& adsr = *rig.adsr;
    rig.block(0.001f);  // equal to the threshold: stays closed
    EXPECT_EQ(adsr.getStage(), ADSR::release);
    rig.block(0.002f);
    EXPECT_EQ(adsr.getStage(), ADSR::attack);
    rig.block(0.0f);
    rig.block(0.0f);
    rig.block(0.0f);  // closes during the sustain
    EXPECT_EQ(adsr.getStage(), ADSR::release);
    rig.block(0.0f);
    EXPECT_EQ(adsr.getHoldCounter(), 0);
    // Open again during the release: a new attack from the value reached, the full hold again.
    for (int i = 0; i < 2; ++i) adsr.next();
    const float reached = adsr.getFade().value;
    EXPECT_GT(reached, 0.0f);
    adsr.input(0.3f);
    EXPECT_EQ(adsr.getStage(), ADSR::attack);
    EXPECT_EQ(adsr.getFade().start, reached);
    EXPECT_EQ(adsr.getHoldCounter(), 20);
    EXPECT_EQ(adsr.next(), reached);
    // Closing during the attack starts the release from the value reached.
    for (int i = 0; i < 3; ++i) adsr.next();
    const float attackValue = adsr.getFade().value;
    adsr.input(0.0f);  // held
    adsr.input(0.0f);  // count-down at 0
    adsr.input(0.0f);  // closes
    EXPECT_EQ(adsr.getStage(), ADSR::release);
    EXPECT_EQ(adsr.getFade().start, attackValue);
    EXPECT_EQ(adsr.getFade().end, 0.0f);
}

TEST(ADSR, AbsoluteAndRelativeLevels) {
    for (float mode : {0.0f, 0.7f}) {
        SCOPED_TRACE(mode);
        AdsrRig rig;
        ADSR& adsr = *rig.adsr;
        adsr.getMode()->setValue(mode);
        rig.block(0.4f);
        const float factor = mode < 0.5f ? 1.0f : 0.4f;  // the level of the block that opened the gate
        EXPECT_EQ(adsr.getRelativeFactor(), 0.4f);
        EXPECT_EQ(adsr.getFade().end, factor * 1.0f);
        for (int i = 0; i < 11; ++i) adsr.next();
        EXPECT_EQ(adsr.getStage(), ADSR::decay);
        EXPECT_EQ(adsr.getFade().end, factor * 0.75f);
        // A new level of the running stage scales in relative mode too.
        adsr.getLevel(ADSR::decay)->setValue(0.6f);
        adsr.next();
        EXPECT_EQ(adsr.getFade().end, factor * 0.6f);
        for (int i = 0; i < 40; ++i) adsr.next();
        EXPECT_EQ(adsr.getStage(), ADSR::sustain);
        EXPECT_EQ(adsr.next(), factor * 0.5f);
    }
}

// A stage of one step (duration 0) ends like any other: the envelope moves on to the next stage.
TEST(ADSR, SingleStepStageMovesOn) {
    AdsrRig rig;
    ADSR& adsr = *rig.adsr;
    adsr.getDuration(ADSR::decay)->setValue(0.0f);
    adsr.input(1.0f);
    for (int i = 0; i < 10; ++i) adsr.next();  // the attack
    EXPECT_EQ(adsr.next(), 0.9f);              // decay: its one step yields the start
    EXPECT_EQ(adsr.getStage(), ADSR::decay);
    adsr.next();
    EXPECT_EQ(adsr.getStage(), ADSR::sustain);
    for (int i = 0; i < 12; ++i) adsr.next();
    EXPECT_EQ(adsr.next(), 0.5f);
}

TEST(ADSR, AudioSetupOfZeroKeepsTheValuesInUse) {
    AdsrRig rig;
    rig.host->sampleRate = 0.0f;
    rig.host->blockSize = 0;
    rig.adsr->updateAudioSetup();
    EXPECT_EQ(rig.adsr->getSampleRate(), 1024.0f);
    EXPECT_EQ(rig.adsr->getBlockSize(), 16);
    rig.host->sampleRate = 48000.0f;
    rig.host->blockSize = 256;
    rig.adsr->updateAudioSetup();
    EXPECT_EQ(rig.adsr->getSampleRate(), 48000.0f);
    EXPECT_EQ(rig.adsr->getBlockSize(), 256);
    rig.host.reset();
    EXPECT_THROW(rig.adsr->updateAudioSetup(), tarsel::com::exceptions::IllegalStateException);
}

// Levels and slopes changed on another thread while the envelope runs: every change reaches the
// fade whole (the fade always moves between a start and an end that belong together).
TEST(ADSR, ChangesFromAnotherThreadArriveWhole) {
    AdsrRig rig;
    ADSR& adsr = *rig.adsr;
    rig.host->sampleRate = 48000.0f;
    adsr.updateAudioSetup();
    adsr.getDuration(ADSR::attack)->setValue(0.0f);
    adsr.getDuration(ADSR::decay)->setValue(1.0f);  // 240,000 samples
    adsr.input(1.0f);
    for (int i = 0; i < 2; ++i) adsr.next();
    ASSERT_EQ(adsr.getStage(), ADSR::decay);
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        for (int i = 0; !stop.load(); ++i) {
            adsr.getLevel(ADSR::decay)->setValue(i % 2 ? 0.25f : 0.75f);
            adsr.getSlopeType(ADSR::sustain)->setValue(i % 3 ? 0.0f : 0.5f);
        }
    });
    for (int i = 0; i < 200000; ++i) {
        const float v = adsr.next();
        const FadeValue& f = adsr.getFade();
        ASSERT_TRUE(f.end == 0.25f || f.end == 0.75f);
        ASSERT_EQ(f.change, f.end - f.start);
        ASSERT_TRUE(f.tween.type == 0 || f.tween.type == 3);
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
    }
    stop = true;
    changer.join();
}

}  // namespace
