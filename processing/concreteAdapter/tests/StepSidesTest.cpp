// ctest-label: subsystem-3
// What the input step and the output step share, whichever side their ways are on: the parameter
// layout, a way added later restarting the sequence, an unconnected way keeping its time slot, and
// a sequence that carries on where it was after an archive round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "processing/testing/RoundTrip.h"
#include "processing/testing/StepRig.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace processing;
using testkit::StepRig;

// Every test below is compiled and run once for each step type. The fixture holds no state: a test
// builds its own StepRig, drives the step with run() and checks its state, levels and reported
// changes. What differs between inputs and outputs is reached through the rig's Ways.
template <class StepType>
class StepSides : public ::testing::Test {};
using BothSteps = ::testing::Types<InputStep, OutputStep>;
TYPED_TEST_SUITE(StepSides, BothSteps);

// A start past the end is clamped, giving an empty range that counts as silent rather than an
// iterator beyond end().
bool silent(const std::vector<float>& level, std::size_t from) {
    return std::all_of(level.begin() + static_cast<std::ptrdiff_t>(std::min(from, level.size())), level.end(),
                       [](float v) { return v == 0.0f; });
}

// A "Step Type" switch, then five parameters per way: its duration and its fades.
TYPED_TEST(StepSides, ParameterLayout) {
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE(n);
        StepRig<TypeParam> rig(n);
        TypeParam& s = *rig.step;
        ASSERT_EQ(s.numParameters(), 1u + 5u * static_cast<std::size_t>(n));
        EXPECT_EQ(s.getParameter(0), s.getStepType());
        EXPECT_EQ(s.getParameter(0)->getName(), "Step Type");
        EXPECT_EQ(s.getParameter(0)->getDisplay(), "fix");
        const char* names[] = {" duration.", "fade-in duration ", "fade-in curve type ", "fade-out duration ",
                               "fade-out curve type "};
        // Only the last way is checked for each n, so the loop covers ways 1, 2 and 3 in turn. For
        // n = 2 the duration is parameter 6 and the fades are 7 to 10.
        const std::string way = std::to_string(n);
        EXPECT_EQ(s.getParameter(1 + 5 * (n - 1))->getName(), "Step " + way + names[0]);
        for (std::size_t j = 1; j < 5; ++j) EXPECT_EQ(s.getParameter(1 + 5 * (n - 1) + j)->getName(), names[j] + way);
        EXPECT_EQ(s.getParameter(1)->getDisplay(), "356.500 ms");
        EXPECT_THROW(s.getParameter(1 + 5 * n), std::out_of_range);
        // 356.5 ms at 44.1 samples per ms is 15721.65, counted as 15721 whole samples.
        EXPECT_EQ(s.getStep().getRemaining(), 15721);
        EXPECT_EQ(s.getState(), 0u);
        s.getNode()->setActive(false);
        // With its node inactive the step reports the largest 32-bit value, which can't be
        // mistaken for a way's index.
        EXPECT_EQ(s.getState(), 4294967295u);
    }
    auto host = std::make_shared<testkit::TimedHostInfo>();
    for (int n : {0, -1, 5000}) EXPECT_THROW(TypeParam(host, n), tarsel::com::exceptions::IllegalArgumentException);
}

TYPED_TEST(StepSides, AWayAddedLaterRestartsTheSequence) {
    using Rig = StepRig<TypeParam>;
    // True for the input step; it selects the expected pin name and is the side expected in the
    // recorded changes.
    constexpr bool side = Rig::Ways::inputs;
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        Rig rig(n);
        TypeParam& s = *rig.step;
        // 16000 samples pass the first turn of 15721 but not the second, so the state 0 seen after
        // the addition proves a restart.
        rig.run(16000);
        ASSERT_EQ(s.getState(), 1u);
        auto pin = Rig::Ways::add(s);
        const std::string number = std::to_string(n + 2);  // pins are numbered after the step's own
        EXPECT_EQ(pin->getName(),
                  side ? "stepinput inputNode(" + number + ")" : "StepOutput outputNode(" + number + ")");
        EXPECT_EQ(Rig::Ways::way(s, static_cast<std::size_t>(n)), pin);
        EXPECT_EQ(s.numParameters(), 1u + 5u * static_cast<std::size_t>(n + 1));
        EXPECT_EQ(s.getParameter(1 + 5 * n)->getName(), "Step " + std::to_string(n + 1) + " duration.");
        EXPECT_EQ(s.getStep().getStepCount(), n + 1);
        EXPECT_EQ(s.getState(), 0u);
        EXPECT_EQ(rig.changes.back(), (typename Rig::Change{{side, 1}, {side, 0}}));
        EXPECT_EQ(s.getStep().getRemaining(), 15721);
        rig.activate();
        // The first turn lasts 15721 samples and later ones 15722, so this stops n samples before
        // the new way's turn ends. For n = 2, that way starts at 31443 and would end at 47165; the
        // run is 47163.
        rig.run(15721 * static_cast<std::size_t>(n + 1));
        EXPECT_EQ(s.getState(), static_cast<std::uint32_t>(n));
    }
}

// An inactive way still has its turn: the sequence spends its time there, in silence.
TYPED_TEST(StepSides, AnUnconnectedWayKeepsItsSlot) {
    StepRig<TypeParam> rig(2);
    rig.activate({true, false});
    // Exactly one full turn of both ways; one more sample would wrap back to way 0.
    auto levels = rig.run(15721 + 15722);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_TRUE(silent(levels[0], 15721 + 441));  // way 1 faded out
    EXPECT_TRUE(silent(levels[1], 0));
    EXPECT_EQ(rig.step->getState(), 1u);
}

TYPED_TEST(StepSides, TheSequenceCarriesOnAfterAnArchiveRoundTrip) {
    for (float type : {0.0f, 1.0f}) {
        SCOPED_TRACE(type);
        StepRig<TypeParam> rig(3);
        rig.step->getStepType()->setValue(type);
        // Parameter 6 is the second way's duration, so the archive also has to carry a length
        // other than the default.
        rig.step->getParameter(6)->setValue(0.1f);
        rig.run(5000);

        std::shared_ptr<testkit::TimedHostInfo> hostBack;
        auto objects = testkit::roundTrip(rig.host, {rig.step}, hostBack);
        auto back = std::dynamic_pointer_cast<TypeParam>(objects.at(0));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getStepType()->getDisplay(), type > 0.5f ? "sync" : "fix");
        // The translator must be the restored step's own object, not one belonging to the step
        // that was saved.
        EXPECT_EQ(back->getStep().getTranslator(),
                  type > 0.5f ? static_cast<ValueTranslator*>(back->getSync()) : &back->getFixTime());
        EXPECT_EQ(back->getStep().getRemaining(), rig.step->getStep().getRemaining());
        StepRig<TypeParam> other(hostBack, back);
        // Drops what the original recorded before the save, so both lists start from the same
        // moment.
        rig.changes.clear();
        EXPECT_EQ(other.run(40000), rig.run(40000));
        EXPECT_EQ(other.changes, rig.changes);
        // Two empty lists would also compare equal, so the run must contain a change.
        EXPECT_FALSE(rig.changes.empty());
        // The parameter handlers are connected again.
        back->getStepType()->setValue(1.0f - type);
        EXPECT_EQ(back->getStepType()->getDisplay(), type > 0.5f ? "fix" : "sync");
    }
}

}  // namespace
