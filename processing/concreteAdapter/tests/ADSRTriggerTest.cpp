// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/ADSRTrigger.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace processing;
using testkit::TimedHostInfo;

/// Feeds the trigger one block of a constant level and returns what it handed on.
Frames* runBlock(ADSRTrigger& trigger, Frames& block, std::uint32_t n, float level) {
    testkit::fill(block, n, level);
    for (std::uint32_t i = 0; i < n; ++i) block.getChannel(1)[i] = level;
    testkit::activate(*trigger.getInputNode(0), 1);
    testkit::activate(*trigger.getOutputNode(0), 1);
    trigger.getInputNode(0)->PushAndCopy(&block, n);
    trigger.process(n);
    return trigger.getOutputNode(0)->popFrames();
}

/// The values set on the output parameter.
struct OutputLog {
    std::vector<float> values;
    com::events::ScopedValueChangedConnection connection;
    explicit OutputLog(const std::shared_ptr<parameter::Parameter>& output) {
        connection = output->addValueChangedListener([this](void*, const float& v) { values.push_back(v); });
    }
};

TEST(ADSRTrigger, PinsAndParameters) {
    auto host = std::make_shared<TimedHostInfo>();
    ADSRTrigger trigger(host);
    EXPECT_EQ(trigger.getName(), "ADSRTrigger");
    EXPECT_EQ(trigger.getInputNode(0)->getName(), "ADSRTrigger InputNode");
    EXPECT_EQ(trigger.getOutputNode(0)->getName(), "ADSRTrigger OutputNode");
    EXPECT_EQ(trigger.numParameters(), 14u);
    EXPECT_EQ(trigger.getParameter(13)->getName(), "trigger_hold");
    EXPECT_FALSE(trigger.getParameter(14));
    EXPECT_EQ(trigger.numOutParameters(), 1u);
    auto output = trigger.getOutParameter(3);
    EXPECT_EQ(output, trigger.getOutParameter(0));
    EXPECT_EQ(output->getName(), "ADSR Output");
    EXPECT_TRUE(output->isReadOnly());
    EXPECT_EQ(output->getValue(), 0.0f);
}

TEST(ADSRTrigger, SilenceKeepsTheEnvelopeIdleAndUpdatesTheOutputEvery2048Samples) {
    for (std::uint32_t n : {512u, 1000u}) {
        SCOPED_TRACE(n);
        auto host = std::make_shared<TimedHostInfo>();
        host->blockSize = static_cast<std::int32_t>(n);
        ADSRTrigger trigger(host);
        OutputLog log(trigger.getOutParameter(0));
        Frames block(n);
        std::vector<std::size_t> updatesAfter;
        for (int b = 0; b < 12; ++b) {
            const std::size_t before = log.values.size();
            runBlock(trigger, block, n, 0.0f);
            if (log.values.size() > before) {
                updatesAfter.push_back(static_cast<std::size_t>(b + 1));
                EXPECT_EQ(trigger.getOutParameter(0)->getUnit(), "_r");
            }
        }
        // After every 4th block of 512, every 3rd of 1000.
        EXPECT_EQ(updatesAfter,
                  n == 512 ? (std::vector<std::size_t>{4, 8, 12}) : (std::vector<std::size_t>{3, 6, 9, 12}));
        for (float v : log.values) EXPECT_EQ(v, 0.0f);
        EXPECT_EQ(trigger.getEnvelope().getStage(), ADSR::release);
    }
}

TEST(ADSRTrigger, AudioOutIsSilenceAndTheEnvelopeFollowsTheInput) {
    auto host = std::make_shared<TimedHostInfo>();
    host->blockSize = 512;
    ADSRTrigger trigger(host);
    OutputLog log(trigger.getOutParameter(0));
    Frames block(512);
    // Block 0 is loud: its mean level opens the gate at its end; the attack (1 s) starts with block 1.
    Frames* out = runBlock(trigger, block, 512, 0.25f);
    for (std::uint32_t i = 0; i < 512; ++i) ASSERT_TRUE(out->getChannel(0)[i] == 0.0f && out->getChannel(1)[i] == 0.0f);
    // The block's level: |(l + r) / 2| summed over the block, divided by its length.
    testkit::fill(block, 512, 0.5f);  // right = -left: the sides cancel out
    block.getChannel(1)[0] = 0.5f;    // but in one sample, whose mean is 0.5
    trigger.getInputNode(0)->PushAndCopy(&block, 512);
    EXPECT_EQ(trigger.getEnvelope().getStage(), ADSR::attack);
    trigger.process(512);
    trigger.getOutputNode(0)->popFrames();
    EXPECT_EQ(trigger.getEnvelope().getLastLevel(), 0.5f / 512.0f);
    EXPECT_EQ(trigger.getEnvelope().getHoldCounter(), 22050 - 512);
    runBlock(trigger, block, 512, 0.0f);
    runBlock(trigger, block, 512, 0.0f);
    // 2048 samples: the output takes one more envelope step, the 1,537th of the attack (t = 1536).
    ASSERT_EQ(log.values.size(), 1u);
    EXPECT_EQ(log.values[0], (1.0f * 1536.0f) / 44100.0f);
    EXPECT_EQ(trigger.getOutParameter(0)->getUnit(), "_a");
    // The hold of 0.5 s: 22,050 samples from the block that opened the gate, counted down by
    // the block size at the end of every quiet block; the gate closes at the end of the first
    // quiet block after the count-down reached 0 (block 44: 22,050 - 44 x 512 < 0).
    for (int b = 4; b <= 44; ++b) runBlock(trigger, block, 512, 0.0f);
    EXPECT_EQ(trigger.getEnvelope().getHoldCounter(), 0);
    EXPECT_NE(trigger.getEnvelope().getStage(), ADSR::release);
    runBlock(trigger, block, 512, 0.0f);
    EXPECT_EQ(trigger.getEnvelope().getStage(), ADSR::release);
}

TEST(ADSRTrigger, ArchiveContinuesTheEnvelope) {
    auto host = std::make_shared<TimedHostInfo>();
    host->blockSize = 512;
    auto trigger = makePObject<ADSRTrigger>(host);
    trigger->getEnvelope().getMode()->setValue(0.9f);
    trigger->getEnvelope().getSlopeType(ADSR::attack)->setValue(0.4f);
    Frames block(512);
    // Eight blocks: the sample counter of the output updates, which is not stored, is back at 0.
    runBlock(*trigger, block, 512, 0.5f);
    for (int b = 0; b < 7; ++b) runBlock(*trigger, block, 512, 0.0f);

    std::shared_ptr<TimedHostInfo> hostBack;
    auto objects = testkit::roundTrip(host, {trigger}, hostBack);
    auto back = std::dynamic_pointer_cast<ADSRTrigger>(objects.at(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getEnvelope().getStage(), trigger->getEnvelope().getStage());
    EXPECT_EQ(back->getEnvelope().getMode()->getUnit(), "relative");
    EXPECT_EQ(back->getParameter(2)->getDisplay(), "type 3");
    EXPECT_EQ(back->getOutParameter(0)->getName(), "ADSR Output");
    OutputLog a(trigger->getOutParameter(0)), b(back->getOutParameter(0));
    Frames other(512);
    for (int k = 0; k < 200; ++k) {
        const float level = k % 50 < 3 ? 0.3f : 0.0f;
        runBlock(*trigger, block, 512, level);
        runBlock(*back, other, 512, level);
        ASSERT_EQ(back->getEnvelope().getFade().value, trigger->getEnvelope().getFade().value) << k;
    }
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.values.size(), 50u);
    // The handlers are connected again.
    back->getEnvelope().getHold()->setValue(1.0f);
    EXPECT_EQ(back->getEnvelope().getHold()->getDisplay(), "5.000");
}

TEST(ADSRTrigger, LoadingTakesTheHostsFactsAndNeedsTheHost) {
    auto host = std::make_shared<TimedHostInfo>();
    auto trigger = makePObject<ADSRTrigger>(host);
    std::shared_ptr<TimedHostInfo> hostBack;
    auto objects = testkit::roundTrip(host, {trigger}, hostBack, {nullptr, 48000.0f});
    auto back = std::dynamic_pointer_cast<ADSRTrigger>(objects.at(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getEnvelope().getSampleRate(), 48000.0f);

    // An envelope whose host is gone when it is written has none when it is read.
    auto orphanHost = std::make_shared<TimedHostInfo>();
    auto orphan = makePObject<ADSRTrigger>(orphanHost);
    orphanHost.reset();
    try {
        testkit::roundTrip(host, {orphan}, hostBack);
        FAIL();
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Hostinfo == NULL");
    }
}

}  // namespace
