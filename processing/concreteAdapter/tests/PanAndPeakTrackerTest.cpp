// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include "processing/concreteAdapter/Pan.h"
#include "processing/concreteAdapter/PeakTracker.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"

namespace {

using namespace processing;
using namespace processing::testkit;

// Builds a test signal whose channels repeat after 7 and 5 samples, so swapped channels or shifted
// samples show up. For k = 3 it gives left 0.25 and right 0.625. The values are multiples of 1/8,
// which floats hold exactly, so products with the gains used here can be compared for equality.
Stereo signal(std::size_t n) {
    Stereo s(n);
    for (std::size_t k = 0; k < n; ++k) {
        s.left[k] = 0.25f * static_cast<float>(k % 7) - 0.5f;
        s.right[k] = 0.125f * static_cast<float>(k % 5) + 0.25f;
    }
    return s;
}

TEST(Pan, NamesAndParameter) {
    auto pan = std::dynamic_pointer_cast<Pan>(createPan(std::make_shared<TestHostInfo>()));
    ASSERT_TRUE(pan);
    EXPECT_EQ(pan->getName(), "Pan");
    EXPECT_EQ(pan->getInputNode(0)->getName(), "PanAdapter_Input");
    EXPECT_EQ(pan->getOutputNode(0)->getName(), "PanAdapter_Output");
    // Index 3 yields the same object as index 0, although numParameters reports a single
    // parameter.
    EXPECT_EQ(pan->getParameter(3), pan->getParameter(0));
    EXPECT_EQ(pan->getParameter(0)->getName(), "Pan");
    EXPECT_EQ(pan->numParameters(), 1u);
}

// Gains at the extremes and the centre: left times 1 - p, right times p.
TEST(Pan, GainsAtTheExtremesAndTheCentre) {
    auto pan = std::dynamic_pointer_cast<Pan>(createPan(std::make_shared<TestHostInfo>()));
    const Stereo in = signal(100);
    struct Case {
        float p, leftGain, rightGain;
    };
    // The 0.5 case has to come first: one pan serves all four cases, and its initial value can be
    // checked only before the first setValue.
    for (const Case& c :
         {Case{0.5f, 0.5f, 0.5f}, Case{0.0f, 1.0f, 0.0f}, Case{1.0f, 0.0f, 1.0f}, Case{0.25f, 0.75f, 0.25f}}) {
        if (c.p != 0.5f) pan->getParameter(0)->setValue(c.p);  // a new pan stands at 0.5
        // 100 samples in blocks of 32 end with a short block of 4. Comparison starts at sample 0,
        // so a changed parameter must act at once, without a ramp.
        Stereo out = run(*pan, in, 32);
        for (std::size_t k = 0; k < in.size(); ++k) {
            ASSERT_EQ(out.left[k], in.left[k] * c.leftGain) << c.p << " " << k;
            ASSERT_EQ(out.right[k], in.right[k] * c.rightGain) << c.p << " " << k;
        }
    }
}

TEST(Pan, EmptyBlockIsPushedOnUnchanged) {
    auto pan = std::dynamic_pointer_cast<Pan>(createPan(std::make_shared<TestHostInfo>()));
    Frames block(4);
    for (int k = 0; k < 4; ++k) block.getChannel(0)[k] = block.getChannel(1)[k] = 1.0f;
    pan->getInputNode(0)->setOutCount(1);
    pan->getOutputNode(0)->setOutCount(1);
    pan->getInputNode(0)->PushAndCopy(&block, 0);
    pan->process(0);
    // With an out count of 1 on both pins, the very block that was pushed comes out again, not a
    // copy.
    EXPECT_EQ(pan->getOutputNode(0)->popFrames(), &block);
    // At the initial position of 0.5 a processed left sample would read 0.5; 1.0 shows that a
    // count of 0 leaves the samples alone, even though the block has room for four.
    EXPECT_EQ(block.getChannel(0)[0], 1.0f);
}

TEST(Pan, ReadFromAnArchiveWithItsValue) {
    auto host = std::make_shared<TestHostInfo>();
    auto pan = std::dynamic_pointer_cast<Pan>(createPan(host));
    // Differs from the initial 0.5, so a pan that lost its value in the archive cannot pass.
    pan->getParameter(0)->setValue(0.0f);
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, {pan}, hostBack);
    auto loaded = std::dynamic_pointer_cast<Pan>(back.at(0));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getParameter(0)->getValue(), 0.0f);
    const Stereo in = signal(10);
    Stereo out = run(*loaded, in, 10);
    // Nobody sets the parameter after loading, so the restored value itself must drive the gains:
    // left times 1, right times 0.
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, std::vector<float>(10, 0.0f));
}

// Gives a test its own tracker, so no sample count carries over from another test.
std::shared_ptr<PeakTracker> newTracker() {
    return std::dynamic_pointer_cast<PeakTracker>(createPeakTracker(std::make_shared<TestHostInfo>()));
}

TEST(PeakTracker, NamesAndParameters) {
    auto tracker = newTracker();
    EXPECT_EQ(tracker->getName(), "PeakTracker");
    EXPECT_EQ(tracker->getInputNode(0)->getName(), "PeakTracker InputNode");
    EXPECT_EQ(tracker->getOutputNode(0)->getName(), "PeakTracker OutputNode");
    EXPECT_EQ(tracker->getParameter(5)->getName(), "offset");
    EXPECT_EQ(tracker->getOutParameter(5)->getName(), "peak tracker output");
    EXPECT_TRUE(tracker->getOutParameter(0)->isReadOnly());
    EXPECT_FALSE(tracker->getParameter(0)->isReadOnly());
    EXPECT_EQ(tracker->numParameters(), 1u);
    EXPECT_EQ(tracker->numOutParameters(), 1u);
}

// A full-scale square wave, the same on both channels, in blocks of 512: the output becomes 1.0
// at the second block; the audio handed on is silent.
TEST(PeakTracker, SquareWaveGivesFullScaleAtTheSecondBlock) {
    auto tracker = newTracker();
    Stereo in(512);
    // Eight samples of -1 alternate with eight of +1. The signed mean of a block is 0, so full
    // scale is reached only if samples are rectified before averaging.
    for (std::size_t k = 0; k < 512; ++k) in.left[k] = in.right[k] = (k / 8) % 2 ? 1.0f : -1.0f;
    Stereo out = run(*tracker, in, 512);
    EXPECT_EQ(tracker->getOutParameter(0)->getValue(), 0.0f);
    EXPECT_EQ(out.left, std::vector<float>(512, 0.0f));
    EXPECT_EQ(out.right, std::vector<float>(512, 0.0f));
    run(*tracker, in, 512);
    EXPECT_EQ(tracker->getOutParameter(0)->getValue(), 1.0f);
    tracker->getParameter(0)->setValue(0.25f);  // 1 + offset is clamped
    // The count starts again after a refresh, so it takes two more blocks of 512 before the new
    // offset can reach the output.
    run(*tracker, in, 512);
    run(*tracker, in, 512);
    EXPECT_EQ(tracker->getOutParameter(0)->getValue(), 1.0f);
}

// Mean of |(l + r) / 2| of the block in which the counter reached 1,024, plus the offset.
TEST(PeakTracker, OutputIsTheMeanOfTheRefreshBlockPlusOffset) {
    auto tracker = newTracker();
    tracker->getParameter(0)->setValue(0.3f);
    // Cancelling channels show that the sum is formed before the absolute value: rectifying each
    // channel first would give 0.5 plus the offset.
    Stereo opposite(1024, 0.5f, -0.5f);  // mono sum 0
    run(*tracker, opposite, 1024);
    EXPECT_FLOAT_EQ(tracker->getOutParameter(0)->getValue(), 0.3f);

    tracker->getParameter(0)->setValue(0.0f);
    Stereo quiet(1000, 0.1f, 0.1f), loud(1000, 0.375f, 0.125f);
    run(*tracker, quiet, 1000);  // count 1000
    // Still the old result: neither the new offset nor 1000 further samples move the output before
    // the next refresh.
    EXPECT_FLOAT_EQ(tracker->getOutParameter(0)->getValue(), 0.3f);
    run(*tracker, loud, 1000);  // count 2000: refresh with this block alone
    // (0.375 + 0.125) / 2 = 0.25. Averaging over both blocks would mix in the quiet 0.1 and give
    // about 0.175.
    EXPECT_EQ(tracker->getOutParameter(0)->getValue(), 0.25f);
}

TEST(PeakTracker, BlocksOf64RefreshAtTheSixteenth) {
    auto tracker = newTracker();
    int changes = 0;
    tracker->getOutParameter(0)->addValueChangedListener([&](void*, const float&) { ++changes; });
    Stereo block(64, 0.5f, 0.5f);
    // 15 blocks make 960 samples, short of 1,024; the sixteenth lands exactly on 1,024, which
    // already counts as reached. The listener must stay quiet until then.
    for (int i = 1; i <= 15; ++i) run(*tracker, block, 64);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(tracker->getOutParameter(0)->getValue(), 0.0f);
    run(*tracker, block, 64);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tracker->getOutParameter(0)->getValue(), 0.5f);
}

TEST(PeakTracker, ReadFromAnArchiveRefreshesAfter1024Samples) {
    auto host = std::make_shared<TestHostInfo>();
    auto tracker = std::dynamic_pointer_cast<PeakTracker>(createPeakTracker(host));
    tracker->getParameter(0)->setValue(0.125f);
    run(*tracker, Stereo(512, 1.0f, 1.0f), 512);  // count 512 is not stored
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, {tracker}, hostBack);
    auto loaded = std::dynamic_pointer_cast<PeakTracker>(back.at(0));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getParameter(0)->getValue(), 0.125f);
    EXPECT_TRUE(loaded->getOutParameter(0)->isReadOnly());
    run(*loaded, Stereo(512, 0.5f, 0.5f), 512);
    // Had the earlier 512 samples been archived, this block would have completed 1,024 and
    // refreshed the output.
    EXPECT_EQ(loaded->getOutParameter(0)->getValue(), 0.0f);
    run(*loaded, Stereo(512, 0.5f, 0.5f), 512);
    // The mean level 0.5 plus the restored offset 0.125.
    EXPECT_EQ(loaded->getOutParameter(0)->getValue(), 0.625f);
}

}  // namespace
