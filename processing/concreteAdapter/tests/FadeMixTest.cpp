// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <vector>

#include "processing/concreteAdapter/FadeMix.h"

namespace {

using namespace processing;

// Compares all eight fields without tolerance, since the block versions must leave the same state
// as single steps. A field added to the fade has to be added here, or a difference in it goes
// unnoticed.
bool same(const FadeValue& a, const FadeValue& b) {
    return a.tween.type == b.tween.type && a.tween.progress == b.tween.progress && a.start == b.start &&
           a.end == b.end && a.duration == b.duration && a.change == b.change && a.time == b.time && a.value == b.value;
}

// The three ways to apply a fade to a stretch give, sample for sample and in the fade's state
// afterwards, exactly what calling next() once per sample gives: every curve (and an unknown id),
// durations whole and fractional, fades that start, run through or end inside the stretch,
// settled at 0, 1 or another value, and a step count that is not whole.
TEST(FadeMix, SameAsOneStepPerSample) {
    // 700 is also the longest stretch tested; the copies below take begin() + m without a check,
    // so a longer stretch needs longer inputs. The two ramps differ, so mixed-up channels would
    // show.
    std::vector<float> inL(700), inR(700);
    for (std::size_t i = 0; i < inL.size(); ++i) {
        inL[i] = 0.25f + 0.001f * float(i);
        inR[i] = -0.5f + 0.002f * float(i);
    }
    int cases = 0;
    for (int type : {0, 1, 2, 3, 4, 5, 9}) {
        for (float duration : {1.0f, 2.5f, 441.0f, 300.7f, 1000.0f}) {
            // 2000 lies past every duration, so the fade is already settled; 299 lets the fade of
            // 300.7 end inside the longer stretches; 3.5 is the step count that is not whole.
            for (float time : {0.0f, 1.0f, 299.0f, 2000.0f, 3.5f}) {
                for (float end : {0.0f, 1.0f, 0.3f}) {
                    for (std::uint32_t m : {0u, 1u, 255u, 256u, 257u, 700u}) {
                        FadeValue fade;
                        fade.tween.type = type;
                        fade.tween.progress = 0.125f;
                        fade.start = 0.8f;
                        fade.end = end;
                        fade.change = end - 0.8f;
                        fade.duration = duration;
                        fade.time = time;
                        // Matches neither the start nor any of the ends, so a stretch of 0
                        // samples, which must leave the fade alone, cannot pass by coincidence.
                        fade.value = 0.6f;
                        // The reference: next() per sample.
                        FadeValue ref = fade;
                        // The output starts at 0.5, and at -0.5 on the right, to prove that
                        // addFaded adds to what is there; starting from zero, overwriting would
                        // look the same.
                        std::vector<float> refAdd(m, 0.5f), refL(inL.begin(), inL.begin() + m),
                            refR(inR.begin(), inR.begin() + m);
                        std::vector<float> refAddR(m, -0.5f);
                        for (std::uint32_t i = 0; i < m; ++i) {
                            // One step serves both channels. Calling next() for each channel would
                            // run the fade at double speed.
                            const float g = ref.next();
                            refAdd[i] += g * inL[i];
                            refAddR[i] += g * inR[i];
                            refL[i] *= g;
                            refR[i] *= g;
                        }
                        // Each of the three calls moves its fade on, so each needs its own copy of
                        // the starting state.
                        FadeValue a = fade, s = fade, v = fade;
                        std::vector<float> outL(m, 0.5f), outR(m, -0.5f);
                        fadeMix::addFaded(a, inL.data(), inR.data(), outL.data(), outR.data(), m);
                        std::vector<float> l(inL.begin(), inL.begin() + m), r(inR.begin(), inR.begin() + m);
                        fadeMix::scaleFaded(s, l.data(), r.data(), m);
                        fadeMix::advance(v, m);
                        SCOPED_TRACE(::testing::Message()
                                     << type << " " << duration << " " << time << " " << end << " " << m);
                        // Exact equality is intended, and a failure stops the test at the first
                        // bad combination, which the trace names.
                        ASSERT_EQ(outL, refAdd);
                        ASSERT_EQ(outR, refAddR);
                        ASSERT_EQ(l, refL);
                        ASSERT_EQ(r, refR);
                        ASSERT_TRUE(same(a, ref));
                        ASSERT_TRUE(same(s, ref));
                        ASSERT_TRUE(same(v, ref));
                        ++cases;
                    }
                }
            }
        }
    }
    // 3,150 combinations; confirms that none of the nested loops was skipped.
    EXPECT_EQ(cases, 7 * 5 * 5 * 3 * 6);
}

TEST(FadeMix, NoInputOnlySteps) {
    FadeValue fade;
    fade.end = 1.0f;
    fade.change = 1.0f;
    fade.duration = 10.0f;
    std::vector<float> out(20, 3.0f);
    // Without input the buffer must keep its 3.0, so one buffer can serve as both channels. The
    // fade still advances: 20 steps over a duration of 10 leave its count at 10 and its value at
    // the end, 1.
    fadeMix::addFaded(fade, nullptr, nullptr, out.data(), out.data(), 20);
    EXPECT_EQ(out, std::vector<float>(20, 3.0f));
    EXPECT_EQ(fade.time, 10.0f);
    EXPECT_EQ(fade.value, 1.0f);
}

}  // namespace
