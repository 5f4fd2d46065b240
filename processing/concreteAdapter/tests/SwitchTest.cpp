// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/Switch.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace processing;
using testkit::curveAt;
using testkit::curveValue;

// Drives the fades of Switch directly, without pins or audio blocks, and compares gains sample by
// sample. A selection sends the old channel towards 0 and the new one towards 1; each fade then
// moves only when its next() is called, so the tests alternate between selecting and stepping.
// This subclass makes that visible by recording the reported changes and advancing all channels
// together. The later tests save a switch to a text archive and read it back, both in the middle
// of a cross-fade and with damaged values.
class TestSwitch : public Switch {
public:
    using Switch::Switch;
    // Pairs of old and new index, in the order they were reported.
    std::vector<std::pair<std::size_t, std::size_t>> switches;
    void switched(std::size_t oldIndex, std::size_t newIndex) override { switches.emplace_back(oldIndex, newIndex); }

    /// One sample: every channel's fade steps once; the gains.
    std::vector<float> step() {
        std::vector<float> g;
        // next() returns the gain of the current sample and moves the fade on, so the first call
        // after a fade starts gives the start value.
        for (std::size_t k = 0; k < getCount(); ++k) g.push_back(getFade(k).next());
        return g;
    }
    /// Runs `n` samples and returns channel k's gains.
    std::vector<float> run(std::size_t k, int n) {
        std::vector<float> g;
        // All channels advance, not just k, so the fades of a running cross-fade stay aligned.
        for (int i = 0; i < n; ++i) g.push_back(step()[k]);
        return g;
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // The recorded changes are not archived, so a switch read back starts with an empty list.
        ar & boost::serialization::base_object<Switch>(*this);
    }
};

TEST(Switch, ChannelsAndTheirParameters) {
    TestSwitch s(3, 44100.0f);
    ASSERT_EQ(s.numParameters(), 12u);
    EXPECT_EQ(s.getCount(), 3u);
    EXPECT_EQ(s.getCurrent(), 0u);
    EXPECT_FLOAT_EQ(s.getSamplesPerMs(), 44.1f);
    // Both durations come before both curve types here, while the input and output switches list
    // duration and curve type in pairs. There is no selector either, so parameters start at 4 * k:
    // index 9 is "fade-out duration 3".
    const char* names[] = {"fade-in duration ", "fade-out duration ", "fade-in curve type ", "fade-out curve type "};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        for (std::size_t j = 0; j < 4; ++j) {
            auto p = s.getParameter(4 * k + j);
            SCOPED_TRACE(p->getName());
            EXPECT_EQ(p->getName(), names[j] + n);
            EXPECT_EQ(p->getGroup(), "State" + n);
            EXPECT_EQ(p->getIndex(), static_cast<std::int32_t>(k));
            EXPECT_EQ(p->max, 1.0f);
            const bool duration = j < 2;
            EXPECT_EQ(p->getUnit(), duration ? "ms" : "");
            EXPECT_EQ(p->min, duration ? std::numeric_limits<float>::min() : 0.0f);
            // Durations are held in seconds and shown in milliseconds, so 0.01 reads "10.000".
            EXPECT_EQ(p->getValue(), duration ? 0.01f : 0.0f);
            EXPECT_EQ(p->getDisplay(), duration ? "10.000" : "type 1");
        }
        EXPECT_EQ(s.fadeInDuration(k), s.getParameter(4 * k));
        EXPECT_EQ(s.fadeOutDuration(k), s.getParameter(4 * k + 1));
        EXPECT_EQ(s.fadeInCurveType(k), s.getParameter(4 * k + 2));
        EXPECT_EQ(s.fadeOutCurveType(k), s.getParameter(4 * k + 3));
        EXPECT_EQ(s.getFade(k).value, 0.0f);
        EXPECT_EQ(s.getFade(k).next(), 0.0f);  // silent until selected
    }
    EXPECT_THROW(s.getParameter(12), std::out_of_range);
    EXPECT_THROW(s.fadeOutCurveType(3), std::out_of_range);

    // The display handlers follow every change.
    s.fadeOutCurveType(1)->setValue(0.5f);
    // With six curves, 0.5 * 6 = 3 picks curve 3, counted from zero; the display counts from one.
    EXPECT_EQ(s.fadeOutCurveType(1)->getDisplay(), "type 4");
    s.fadeInDuration(2)->setValue(0.25f);
    EXPECT_EQ(s.fadeInDuration(2)->getDisplay(), "250.000");
}

TEST(Switch, FadeLengthFollowsDurationAndSampleRate) {
    struct Case {
        float sampleRate, duration, steps;
    };
    // The length is seconds times sample rate, 0.01 * 44100 = 441, but at least one step. The
    // smallest duration and the zero rate both come out below one step and are raised to 1.
    for (Case c : {Case{44100.0f, 0.01f, 441.0f}, Case{48000.0f, 0.01f, 480.0f}, Case{44100.0f, 1.0f, 44100.0f},
                   Case{44100.0f, std::numeric_limits<float>::min(), 1.0f}, Case{0.0f, 0.5f, 1.0f}}) {
        SCOPED_TRACE(c.sampleRate);
        TestSwitch s(1, c.sampleRate);
        s.fadeInDuration(0)->setValue(c.duration);
        s.fadeTo(0, 1.0f);
        EXPECT_FLOAT_EQ(s.getFade(0).duration, c.steps);
    }
    // A rate that would make a fade longer than a float counter can count is bounded.
    TestSwitch huge(1, 1e30f);
    huge.fadeTo(0, 1.0f);
    // This is 2 to the power 24. Above it a float counter that adds 1 no longer changes, so a
    // longer fade would never reach its end.
    EXPECT_EQ(huge.getFade(0).duration, 16777216.0f);
}

TEST(Switch, ShortestFadeTakesOneStep) {
    TestSwitch s(1, 44100.0f);
    s.fadeInDuration(0)->setValue(0.0f);  // raised to the smallest normal float
    EXPECT_EQ(s.fadeInDuration(0)->getValue(), std::numeric_limits<float>::min());
    // fadeTo returns the distance to go, target minus current gain, here 1 - 0.
    EXPECT_EQ(s.fadeTo(0, 1.0f), 1.0f);
    // A fade of one step still gives its start value first: step 0 of 1 is 0, step 1 of 1 is the
    // target, which is then held.
    EXPECT_EQ(s.run(0, 3), (std::vector<float>{0.0f, 1.0f, 1.0f}));
}

// Every curve: channel 0 at gain 1 fades out while channel 1 fades in, sample by sample.
TEST(Switch, CrossFadeGainsPerSampleForEveryCurve) {
    for (int id = 0; id < 6; ++id) {
        SCOPED_TRACE(id);
        TestSwitch s(2, 44100.0f);
        s.select(0);
        // 500 samples outlast the default fade-in of 441, so channel 0 stands at exactly 1 before
        // it has to fall.
        s.run(0, 500);
        ASSERT_EQ(s.getFade(0).value, 1.0f);
        s.fadeOutCurveType(0)->setValue(curveValue(id));
        s.fadeInCurveType(1)->setValue(curveValue(id));
        // The unused settings differ from id for every id, so picking the wrong direction's curve
        // would show up.
        s.fadeInCurveType(0)->setValue(curveValue((id + 1) % 6));   // not used by this change
        s.fadeOutCurveType(1)->setValue(curveValue((id + 2) % 6));  // not used either
        s.select(1);
        EXPECT_EQ(s.getFade(0).tween.type, id);
        EXPECT_EQ(s.getFade(1).tween.type, id);
        // Samples 0 to 440 lie on the curve; 441 and 442 check that the targets are reached and
        // held.
        for (int i = 0; i < 443; ++i) {
            const auto g = s.step();
            const float t = static_cast<float>(i);
            const float out = i < 441 ? curveAt(id, 1.0f, 441.0f, -1.0f, t) : 0.0f;
            const float in = i < 441 ? curveAt(id, 0.0f, 441.0f, 1.0f, t) : 1.0f;
            ASSERT_EQ(g[0], out) << "sample " << i;
            ASSERT_EQ(g[1], in) << "sample " << i;
        }
    }
}

TEST(Switch, SelectWrapsAndReportsOnlyChanges) {
    TestSwitch s(3, 44100.0f);
    // The index wraps around the channel count: 5 % 3 = 2.
    s.select(5);
    EXPECT_EQ(s.getCurrent(), 2u);
    EXPECT_EQ(s.switches, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}}));
    EXPECT_EQ(s.getFade(0).end, 0.0f);
    EXPECT_EQ(s.getFade(2).end, 1.0f);
    s.run(2, 100);
    const float reached = s.getFade(2).value;
    // The hundredth sample is step 99 of 441 on the linear curve, about 0.224.
    EXPECT_GT(reached, 0.2f);
    s.select(2);  // the same channel: no report, it keeps rising from where it is
    EXPECT_EQ(s.switches.size(), 1u);
    EXPECT_EQ(s.getFade(2).end, 1.0f);
    EXPECT_GT(s.step()[2], reached);
}

TEST(Switch, DirectionChoosesFadeInOrFadeOutSettings) {
    TestSwitch s(1, 1000.0f);  // 1 step per millisecond
    // All four settings differ, so the length and curve type found after fadeTo tell which pair it
    // took.
    s.fadeInDuration(0)->setValue(0.004f);
    s.fadeOutDuration(0)->setValue(0.008f);
    s.fadeInCurveType(0)->setValue(curveValue(2));
    s.fadeOutCurveType(0)->setValue(curveValue(4));
    s.fadeTo(0, 1.0f);
    // Ten samples are more than either fade needs (4 and 8 steps), so each run ends on the target.
    s.run(0, 10);
    ASSERT_EQ(s.getFade(0).value, 1.0f);
    EXPECT_EQ(s.fadeTo(0, 0.0f), -1.0f);  // 1 > 0: the fade-out settings
    EXPECT_FLOAT_EQ(s.getFade(0).duration, 8.0f);
    EXPECT_EQ(s.getFade(0).tween.type, 4);
    s.run(0, 10);
    s.fadeTo(0, 1.0f);
    s.run(0, 10);
    EXPECT_EQ(s.fadeTo(0, 1.0f), 0.0f);  // at the target: v is not above it, the fade-in settings
    EXPECT_FLOAT_EQ(s.getFade(0).duration, 4.0f);
    EXPECT_EQ(s.getFade(0).tween.type, 2);
}

TEST(Switch, NewSelectionDuringCrossFade) {
    TestSwitch s(3, 1000.0f);
    for (std::size_t k = 0; k < 3; ++k) {
        s.fadeInDuration(k)->setValue(0.01f);   // 10 steps
        s.fadeOutDuration(k)->setValue(0.02f);  // 20 steps
    }
    s.fadeOutCurveType(1)->setValue(curveValue(1));
    s.select(0);
    s.run(0, 12);
    s.select(1);
    s.run(0, 4);  // channel 0 falling, channel 1 rising
    // A copy, because the fade itself must be compared with its state before the next selection.
    const FadeValue before0 = s.getFade(0);
    const float reached1 = s.getFade(1).value;
    s.select(2);
    EXPECT_EQ(s.switches.back(), (std::pair<std::size_t, std::size_t>{1, 2}));
    // Channel 0 is not touched by the new selection.
    EXPECT_EQ(s.getFade(0).time, before0.time);
    EXPECT_EQ(s.getFade(0).end, 0.0f);
    // Channel 1 turns where it is (after the step that fadeTo takes) and falls along its fade-out.
    const FadeValue& f1 = s.getFade(1);
    EXPECT_EQ(f1.tween.type, 1);
    EXPECT_FLOAT_EQ(f1.duration, 20.0f);
    // Channel 1 last gave step 3 of 10, a gain of 0.3. fadeTo takes one more step before it turns,
    // so the fall starts from 0.4.
    EXPECT_EQ(f1.start, curveAt(0, 0.0f, 10.0f, 1.0f, 4.0f));
    EXPECT_GT(f1.start, reached1);
    EXPECT_EQ(f1.end, 0.0f);
    // Channel 2 rises along its fade-in.
    EXPECT_EQ(s.getFade(2).end, 1.0f);
    EXPECT_FLOAT_EQ(s.getFade(2).duration, 10.0f);
    const auto g = s.step();
    // Channel 0 has used steps 0 to 3 of its 20 and goes on with step 4: 1 - 4/20 = 0.8.
    EXPECT_EQ(g[0], curveAt(0, 1.0f, 20.0f, -1.0f, 4.0f));
    EXPECT_EQ(g[1], curveAt(1, f1.start, 20.0f, -f1.start, 0.0f));
    EXPECT_EQ(g[2], 0.0f);
}

TEST(Switch, AddChannel) {
    TestSwitch s(2, 44100.0f);
    // Selects a channel other than the default 0, so that a selection reset by addChannel would be
    // noticed.
    s.select(1);
    s.addChannel();
    EXPECT_EQ(s.getCount(), 3u);
    EXPECT_EQ(s.numParameters(), 12u);
    // The parameters of the new channel go at the end, from 4 * 2 = 8 to 11, and leave the earlier
    // indices as they were.
    EXPECT_EQ(s.getParameter(8)->getName(), "fade-in duration 3");
    EXPECT_EQ(s.getParameter(11)->getDisplay(), "type 1");
    EXPECT_EQ(s.getCurrent(), 1u);
    EXPECT_EQ(s.getFade(2).next(), 0.0f);
}

TEST(Switch, ChannelCountIsBounded) {
    EXPECT_THROW(TestSwitch(Switch::maxChannels + 1, 44100.0f), tarsel::com::exceptions::IllegalArgumentException);
    TestSwitch s(Switch::maxChannels, 44100.0f);
    EXPECT_THROW(s.addChannel(), tarsel::com::exceptions::IllegalStateException);
    // The refused call must leave the count unchanged.
    EXPECT_EQ(s.getCount(), Switch::maxChannels);
    TestSwitch none;
    none.select(3);  // nothing to select, nothing divided by zero
    EXPECT_EQ(none.getCurrent(), 0u);
}

std::string save(const TestSwitch& s) {
    std::stringstream stream;
    boost::archive::text_oarchive out(stream);
    out << s;
    return stream.str();
}

// Fills a switch the caller has already made. Errors while reading pass through to the caller,
// which the test of damaged archives depends on.
void load(const std::string& text, TestSwitch& s) {
    std::stringstream stream(text);
    boost::archive::text_iarchive in(stream);
    in >> s;
}

TEST(Switch, ArchiveContinuesTheRunningFades) {
    TestSwitch s(3, 1000.0f);
    s.fadeOutCurveType(0)->setValue(curveValue(3));
    s.fadeInDuration(1)->setValue(0.03f);
    s.select(0);
    s.run(0, 20);
    s.select(1);
    // The archive is taken in mid-fade: at 1000 Hz channel 0 is 7 steps into a fall of 10, channel
    // 1 is 7 steps into a rise of 30.
    s.run(0, 7);
    TestSwitch back;
    load(save(s), back);
    // One sample per millisecond matches the 1000 Hz of the saved switch; fades started after
    // loading take their length from it.
    back.setSamplesPerMs(1.0f);
    EXPECT_EQ(back.getCount(), 3u);
    EXPECT_EQ(back.getCurrent(), 1u);
    EXPECT_EQ(back.numParameters(), 12u);
    EXPECT_EQ(back.fadeOutCurveType(0)->getDisplay(), "type 4");
    EXPECT_EQ(back.getParameter(3), back.fadeOutCurveType(0));  // shared, stored once
    // Forty samples run past the end of both fades, which have 3 and 23 steps left, so the held
    // targets are compared too.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(back.step(), s.step()) << i;
    // The display handlers are connected again; the selection goes on from the stored one.
    back.fadeInDuration(2)->setValue(0.5f);
    EXPECT_EQ(back.fadeInDuration(2)->getDisplay(), "500.000");
    back.select(2);
    // A single entry shows that loading itself reported no change and that the old index 1 came
    // from the archive.
    EXPECT_EQ(back.switches, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}}));
}

TEST(Switch, DamagedArchiveIsRefused) {
    TestSwitch good(2, 44100.0f);
    const std::string text = save(good);
    // Archive: header, then count, the fades, the five lists, current. Change count or current.
    struct Case {
        std::string what;
        std::string text;
    };
    std::vector<Case> cases;
    {
        // The first value after the class header is the count ("2").
        std::string t = text;
        const auto at = t.find(" 2 ");
        // Without a match, replace would throw on the position below, so the test stops here
        // first.
        ASSERT_NE(at, std::string::npos);
        cases.push_back({"no channel", t.replace(at, 3, " 0 ")});
    }
    {
        std::string t = text;
        // Nothing was selected before saving, so current is 0. Index 7 lies beyond the two
        // channels.
        const auto at = t.find_last_of('0');  // current, the last value
        cases.push_back({"selection beyond the channels", t.replace(at, 1, "7")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSwitch back;
        EXPECT_THROW(load(c.text, back), com::kexError::SerializationError);
    }
}

}  // namespace
