// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/unique_ptr.hpp>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/Step.h"
#include "processing/concreteAdapter/ValueTranslator.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace processing;
using testkit::TimedHostInfo;

/// Lengths chosen by the test: a value of x lasts round(1000 x) samples.
class SamplesTranslator : public ValueTranslator {
public:
    std::string toString(float x) override { return "x" + std::to_string(std::lround(x * 1000.0f)); }
    std::uint32_t toSamples(float x) override { return static_cast<std::uint32_t>(std::lround(x * 1000.0f)); }
};

using Changes = std::vector<std::pair<std::size_t, std::size_t>>;

/// The step in effect on each of n samples (tick first, as the processors do), and the changes.
std::vector<std::size_t> run(Step& step, int n) {
    std::vector<std::size_t> at;
    for (int i = 0; i < n; ++i) {
        step.tick();
        at.push_back(step.getCurrent());
        for (std::size_t k = 0; k < step.getCount(); ++k) step.getFade(k).next();
    }
    return at;
}

/// The samples each step lasted, from a run's list of steps in effect.
std::vector<int> lengths(const std::vector<std::size_t>& at) {
    std::vector<int> out{1};
    for (std::size_t i = 1; i < at.size(); ++i) {
        if (at[i] == at[i - 1])
            ++out.back();
        else
            out.push_back(1);
    }
    return out;
}

TEST(Step, DurationParametersAndFirstCountDown) {
    FixTimeValue fix(10.0f, 44100.0f);
    Step step(&fix, 3, 44100.0f);
    EXPECT_EQ(step.getStepCount(), 3);
    EXPECT_EQ(step.getRemaining(), 15721);
    EXPECT_EQ(step.numParameters(), 12u);  // the switch's own four per step, not the durations
    for (std::size_t i = 0; i < 3; ++i) {
        auto p = step.durationParameter(i);
        EXPECT_EQ(p->getName(), "Step " + std::to_string(i + 1) + " duration.");
        EXPECT_EQ(p->getGroup(), "State" + std::to_string(i + 1));
        EXPECT_EQ(p->getValue(), 0.35f);
        EXPECT_EQ(p->getDisplay(), "356.500 ms");
        EXPECT_EQ(step.getFade(i).next(), 0.0f);  // every step silent
    }
    EXPECT_THROW(step.durationParameter(3), std::out_of_range);
    FixTimeValue other(10.0f, 44100.0f);
    Step four(&other, 4, 44100.0f);
    EXPECT_EQ(four.numParameters(), 16u);
    EXPECT_THROW(Step(&fix, 0, 44100.0f), tarsel::com::exceptions::IllegalArgumentException);
}

TEST(Step, CountDownChangesStepsToTheSample) {
    SamplesTranslator lengthOf;
    Step step(&lengthOf, 2, 1000.0f);
    Changes changes;
    step.setOnSwitched([&](std::size_t o, std::size_t n) { changes.emplace_back(o, n); });
    step.durationParameter(0)->setValue(0.003f);  // L0 = 3
    step.durationParameter(1)->setValue(0.002f);  // L1 = 2
    EXPECT_EQ(step.durationParameter(1)->getDisplay(), "x2");
    step.reset();
    EXPECT_EQ(step.getRemaining(), 3);
    // Step 0 covers samples 0 to 2, step 1 samples 3 to 5, then step 0 again for L0 + 1.
    EXPECT_EQ(run(step, 12), (std::vector<std::size_t>{0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(changes, (Changes{{0, 1}, {1, 0}, {0, 1}}));
    // The switch cross-fades on each change: the step that starts fades in.
    EXPECT_EQ(step.getFade(1).end, 1.0f);
    EXPECT_EQ(step.getFade(0).end, 0.0f);
}

TEST(Step, LengthZeroChangesOnEverySampleAndOneStepReselectsItself) {
    SamplesTranslator lengthOf;
    Step two(&lengthOf, 2, 1000.0f);
    two.durationParameter(0)->setValue(0.0f);
    two.durationParameter(1)->setValue(0.0f);
    two.reset();
    EXPECT_EQ(run(two, 5), (std::vector<std::size_t>{1, 0, 1, 0, 1}));

    Step one(&lengthOf, 1, 1000.0f);
    Changes changes;
    one.setOnSwitched([&](std::size_t o, std::size_t n) { changes.emplace_back(o, n); });
    one.durationParameter(0)->setValue(0.002f);
    one.reset();
    EXPECT_EQ(run(one, 7), (std::vector<std::size_t>(7, 0)));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(one.getRemaining(), 1);  // reloaded to 2 on samples 2 and 5, one tick since
}

TEST(Step, FixedAndTempoSyncedLengthsToTheSample) {
    auto host = std::make_shared<TimedHostInfo>();
    FixTimeValue fix(10.0f, 44100.0f);
    SyncTranslator sync(host);
    Step step(&fix, 3, 44100.0f);
    // Fixed: 0.35 is 15,721 samples; after a reset the first step lasts L, every other L + 1.
    step.reset();
    EXPECT_EQ(lengths(run(step, 15721 + 3 * 15722)), (std::vector<int>{15721, 15722, 15722, 15722}));

    // Synchronised: 0.35 is a 1/32 triplet, 1,837 samples at 120 and 2,273 at 97 beats per minute.
    step.setTranslator(&sync);
    step.refreshDurations();
    step.reset();
    EXPECT_EQ(step.getRemaining(), 1837);
    EXPECT_EQ(lengths(run(step, 1837 + 2 * 1838)), (std::vector<int>{1837, 1838, 1838}));
    // A new tempo reaches the next step that starts, not the running one.
    run(step, 100);
    host->time.tempo = 97.0;
    auto at = run(step, 1738 + 2 * 2274);
    EXPECT_EQ(lengths(at), (std::vector<int>{1738, 2274, 2274}));
}

TEST(Step, RefreshDurationsShowsTheNewTranslatorsTexts) {
    auto host = std::make_shared<TimedHostInfo>();
    FixTimeValue fix(10.0f, 44100.0f);
    SyncTranslator sync(host);
    Step step(&fix, 2, 44100.0f);
    run(step, 10);
    const std::int32_t remaining = step.getRemaining();
    step.setTranslator(&sync);
    step.refreshDurations();
    EXPECT_EQ(step.durationParameter(0)->getDisplay(), "1/32T");
    EXPECT_EQ(step.durationParameter(1)->getDisplay(), "1/32T");
    EXPECT_EQ(step.getRemaining(), remaining);
    step.durationParameter(1)->setValue(1.0f);
    EXPECT_EQ(step.durationParameter(1)->getDisplay(), "1/1");
}

TEST(Step, AddChannelAddsAStepThatTheOwnerCounts) {
    FixTimeValue fix(10.0f, 44100.0f);
    Step step(&fix, 2, 44100.0f);
    step.addChannel();
    EXPECT_EQ(step.getCount(), 3u);
    EXPECT_EQ(step.getStepCount(), 2);  // the owner raises it
    EXPECT_EQ(step.durationParameter(2)->getName(), "Step 3 duration.");
    EXPECT_EQ(step.durationParameter(2)->getDisplay(), "356.500 ms");
    EXPECT_EQ(step.numParameters(), 12u);
}

// What an owner holds, in the order it writes it: the translators first, then the step whose
// translator pointer refers to one of them.
struct Owner {
    FixTimeValue fix{10.0f, 44100.0f};
    std::unique_ptr<SyncTranslator> sync;
    std::unique_ptr<Step> step;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar.template register_type<FixTimeValue>();
        ar.template register_type<SyncTranslator>();
        ar & fix;
        ar & sync;
        ar & step;
        // As the step processor does: what the archive made for the two, they take from it.
        if constexpr (Archive::is_loading::value) {
            takeFromArchive(ar, sync);
            takeFromArchive(ar, step);
        }
    }
};

TEST(Step, ArchiveKeepsTheTranslatorAndTheCountDown) {
    for (bool synced : {false, true}) {
        SCOPED_TRACE(synced);
        auto host = std::make_shared<TimedHostInfo>();
        Owner owner;
        owner.sync = std::make_unique<SyncTranslator>(host);
        owner.step = std::make_unique<Step>(&owner.fix, 3, 44100.0f);
        if (synced) owner.step->setTranslator(owner.sync.get());
        owner.step->refreshDurations();
        owner.step->durationParameter(1)->setValue(0.1f);
        owner.step->reset();
        run(*owner.step, 20000);

        std::stringstream stream;
        {
            boost::archive::text_oarchive out(stream);
            testkit::registerArchiveClasses(out);
            std::shared_ptr<IHostInfo> h = host;
            out << h << owner;
        }
        Owner back;
        boost::archive::text_iarchive in(stream);
        testkit::registerArchiveClasses(in);
        std::shared_ptr<IHostInfo> hostBack;
        in >> hostBack >> back;
        ASSERT_TRUE(back.step);
        EXPECT_EQ(back.step->getTranslator(), synced ? static_cast<ValueTranslator*>(back.sync.get()) : &back.fix);
        EXPECT_EQ(back.step->getRemaining(), owner.step->getRemaining());
        EXPECT_EQ(back.step->getCurrent(), owner.step->getCurrent());
        EXPECT_EQ(back.step->durationParameter(1)->getDisplay(), owner.step->durationParameter(1)->getDisplay());
        back.step->setSamplesPerMs(44.1f);
        Changes a, b;
        owner.step->setOnSwitched([&](std::size_t o, std::size_t n) { a.emplace_back(o, n); });
        back.step->setOnSwitched([&](std::size_t o, std::size_t n) { b.emplace_back(o, n); });
        EXPECT_EQ(run(*back.step, 40000), run(*owner.step, 40000));
        EXPECT_EQ(a, b);
        EXPECT_FALSE(a.empty());
        // The display handlers are connected again.
        back.step->durationParameter(0)->setValue(1.0f);
        EXPECT_EQ(back.step->durationParameter(0)->getDisplay(), synced ? "1/1" : "1000.000 ms");
    }
}

// Ticking stretch by stretch is ticking sample by sample: the same steps on the same samples.
TEST(Step, TickSpanIsTickBySample) {
    SamplesTranslator lengthOf;
    Step bySample(&lengthOf, 3, 1000.0f), byStretch(&lengthOf, 3, 1000.0f);
    const float lengths[] = {0.0f, 0.001f, 0.007f};
    for (int i = 0; i < 3; ++i) {
        bySample.durationParameter(static_cast<std::size_t>(i))->setValue(lengths[i]);
        byStretch.durationParameter(static_cast<std::size_t>(i))->setValue(lengths[i]);
    }
    bySample.reset();
    byStretch.reset();
    std::vector<std::size_t> expected = run(bySample, 500), got;
    for (std::uint32_t blockLength : {1u, 5u, 64u, 3u, 100u}) {
        for (std::uint32_t s = 0; s < blockLength;) {
            const std::uint32_t span = byStretch.tickSpan(blockLength - s);
            ASSERT_GE(span, 1u);
            for (std::uint32_t k = 0; k < span; ++k) got.push_back(byStretch.getCurrent());
            s += span;
        }
    }
    expected.resize(got.size());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(byStretch.tickSpan(0), 0u);
}

}  // namespace
