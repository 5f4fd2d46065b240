// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/vector.hpp>

#include "processing/concreteAdapter/Tweens.h"

namespace {

using namespace processing;

// Steps hand-built fades through the tween curves and compares the values with numbers worked out
// beforehand. A fade gets its fields set directly, with change equal to end minus start, and a
// copy of it is then stepped, so the caller's fade stays where it was. Further tests cover fades
// already done, retargeting, the mapping from a parameter value to a curve, and an archive round
// trip in the middle of a fade.
FadeValue makeFade(int type, float start, float end, float duration) {
    FadeValue fade;
    fade.tween.type = type;
    fade.start = start;
    fade.end = end;
    fade.change = end - start;
    fade.duration = duration;
    fade.time = 0;
    return fade;
}

std::vector<float> steps(FadeValue fade, int n) {
    std::vector<float> out;
    for (int i = 0; i < n; ++i) out.push_back(fade.next());
    return out;
}

// Every curve from 0 to 1 over 4 steps: the start (t = 0), the middle (t = 2), the last moving
// step (t = 3) and the end, which stays.
TEST(Tweens, EveryCurveAtStartMiddleAndEnd) {
    // The row number is the curve's type. The power curves are (t / 4)^n, so cubic at t = 3 gives
    // 0.75^3 = 0.421875. The exponential row is 2^(10 * (t / 4 - 1)), which starts at 2^-10 rather
    // than 0.
    const std::vector<std::vector<float>> expected = {
        {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f},                               // linear
        {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f, 1.0f},                          // quadratic
        {0.0f, 0.015625f, 0.125f, 0.421875f, 1.0f, 1.0f},                     // cubic
        {0.0f, 0.00390625f, 0.0625f, 0.31640625f, 1.0f, 1.0f},                // quartic
        {0.0f, 0.0009765625f, 0.03125f, 0.2373046875f, 1.0f, 1.0f},           // quintic
        {0.0009765625f, 0.0055242717f, 0.03125f, 0.1767766953f, 1.0f, 1.0f},  // exponential
    };
    for (int type = 0; type < 6; ++type) {
        std::vector<float> got = steps(makeFade(type, 0.0f, 1.0f, 4.0f), 6);
        for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], expected[type][i]) << type << "/" << i;
    }
}

// A fade down from 1 to 0.5: each curve value is start + change * curve, in the same order.
TEST(Tweens, FadeDownUsesStartAndChange) {
    // At t = 1 the curve is 0.0625, so the value is 1 - 0.5 * 0.0625 = 0.96875. These numbers are
    // exact in binary, which allows the comparison without tolerance.
    std::vector<float> got = steps(makeFade(Tweens::quadratic, 1.0f, 0.5f, 4.0f), 5);
    const std::vector<float> expected = {1.0f, 0.96875f, 0.875f, 0.71875f, 0.5f};
    EXPECT_EQ(got, expected);
    got = steps(makeFade(Tweens::exponential, 1.0f, 0.0f, 2.0f), 3);
    EXPECT_FLOAT_EQ(got[0], 1.0f - 1.0f / 1024);  // t = 0 is not the start value on this curve
    EXPECT_FLOAT_EQ(got[1], 1.0f - 0.03125f);
    EXPECT_EQ(got[2], 0.0f);
}

TEST(Tweens, DurationOneAndFractionalDurations) {
    EXPECT_EQ(steps(makeFade(Tweens::linear, 0.2f, 0.8f, 1.0f), 3), (std::vector<float>{0.2f, 0.8f, 0.8f}));
    // 2.5 steps: three curve values (t = 0, 1, 2), then the end.
    FadeValue fade = makeFade(Tweens::linear, 0.0f, 1.0f, 2.5f);
    // The steps are 0 / 2.5, 1 / 2.5 and 2 / 2.5. The next time, 3, is past the duration and must
    // give the end, not 1.2.
    EXPECT_EQ(steps(fade, 4), (std::vector<float>{0.0f, 0.4f, 0.8f, 1.0f}));
}

TEST(Tweens, DoneFadeYieldsEndWithoutAdvancing) {
    FadeValue fade = makeFade(Tweens::cubic, 0.0f, 1.0f, 4.0f);
    fade.time = 7.0f;
    EXPECT_EQ(fade.next(), 1.0f);
    EXPECT_EQ(fade.time, 7.0f);
    // A time equal to the duration already counts as done.
    fade.time = 4.0f;
    EXPECT_EQ(fade.next(), 1.0f);
    EXPECT_EQ(fade.time, 4.0f);
}

// The arguments of compute are start, duration, change and time: 1 + 2 * 1 / 4 = 1.5. The linear
// path leaves progress alone, while quartic stores time / duration = 0.25, not the curve value.
TEST(Tweens, UnknownTypeIsLinearAndLinearKeepsProgress) {
    Tweens t;
    t.type = 7;
    t.progress = 0.3f;
    EXPECT_EQ(t.compute(1.0f, 4.0f, 2.0f, 1.0f), 1.5f);
    EXPECT_EQ(t.progress, 0.3f);
    t.type = -1;
    EXPECT_EQ(t.compute(1.0f, 4.0f, 2.0f, 2.0f), 2.0f);
    t.type = Tweens::quartic;
    t.compute(0.0f, 4.0f, 1.0f, 1.0f);
    EXPECT_EQ(t.progress, 0.25f);
}

// The fade restarts at 0.25 with its duration of 4 kept, so the value reached comes out once more
// before 0.25 - 0.25 / 4 = 0.1875.
TEST(Tweens, RetargetContinuesFromTheValueReached) {
    FadeValue fade = makeFade(Tweens::linear, 0.0f, 1.0f, 4.0f);
    fade.next();
    fade.next();  // value 0.25
    fade.retarget(0.0f);
    EXPECT_EQ(fade.next(), 0.25f);
    EXPECT_EQ(fade.next(), 0.1875f);
}

TEST(Tweens, CurveTypeFromValue) {
    // The expected ids are x * 6 truncated and held to 0 to 5: 0.2 gives 1.2 and so 1, while 1.0
    // gives 6 and is held to 5.
    const std::pair<float, int> cases[] = {{0.0f, 0},  {-0.5f, 0}, {0.1f, 0}, {0.2f, 1},    {0.5f, 3},
                                           {0.99f, 5}, {1.0f, 5},  {2.0f, 5}, {1.0f / 6, 1}};
    for (auto [x, id] : cases) EXPECT_EQ(curveTypeFromValue(x), id) << x;
    EXPECT_EQ(curveTypeText(0), "type 1");
    EXPECT_EQ(curveTypeText(5), "type 6");
}

TEST(Tweens, ArchiveKeepsAMovingFade) {
    std::vector<FadeValue> fades{makeFade(Tweens::quintic, 0.0f, 1.0f, 4.0f),
                                 makeFade(Tweens::exponential, 1.0f, 0.0f, 3.0f)};
    fades[0].next();
    fades[0].next();
    fades[1].next();
    std::stringstream stream;
    {
        // The inner scope ends the output archive, which completes the text, before the stream is
        // read.
        boost::archive::text_oarchive out(stream);
        out << fades;
    }
    std::vector<FadeValue> loaded;
    {
        boost::archive::text_iarchive in(stream);
        in >> loaded;
    }
    ASSERT_EQ(loaded.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded[i].tween.type, fades[i].tween.type);
        EXPECT_EQ(loaded[i].tween.progress, fades[i].tween.progress);
        EXPECT_EQ(loaded[i].time, fades[i].time);
        EXPECT_EQ(loaded[i].value, fades[i].value);
        // Start, end and duration are checked through the values still to come; steps works on
        // copies.
        EXPECT_EQ(steps(loaded[i], 4), steps(fades[i], 4));
    }
}

}  // namespace
