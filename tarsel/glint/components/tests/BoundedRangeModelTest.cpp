// ctest-label: subsystem-11
// The bounded range model: each setter and its clamping as a table of states, the 2^31 - 1 bound,
// one event per stored change and none when nothing changes, NaN arguments ignored, and the
// checks of the four-value constructor.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/DefaultBoundedRangeModel.h"

namespace {

using tarsel::glint::components::DefaultBoundedRangeModel;

struct State {
    double value, extent, minimum, maximum;
};

/// A model at the state, already stored (no event counted), with an event counter.
struct Counted {
    explicit Counted(const State& s) {
        model.setRangeProperties(s.value, s.extent, s.minimum, s.maximum, false);
        connection = model.changeEvents().addEventListener([this](void* sender, const auto& e) {
            EXPECT_EQ(sender, &model);
            EXPECT_EQ(e.getSource(), &model);
            ++events;
        });
    }
    void expect(const State& s, const std::string& label) const {
        EXPECT_EQ(model.getValue(), s.value) << label;
        EXPECT_EQ(model.getExtent(), s.extent) << label;
        EXPECT_EQ(model.getMinimum(), s.minimum) << label;
        EXPECT_EQ(model.getMaximum(), s.maximum) << label;
    }
    DefaultBoundedRangeModel model;
    int events = 0;
    boost::signals2::scoped_connection connection;
};

TEST(BoundedRangeModel, ADefaultModelSpansZeroToAHundred) {
    DefaultBoundedRangeModel model;
    EXPECT_EQ(model.getValue(), 0);
    EXPECT_EQ(model.getExtent(), 0);
    EXPECT_EQ(model.getMinimum(), 0);
    EXPECT_EQ(model.getMaximum(), 100);
    EXPECT_FALSE(model.getValueIsAdjusting());
    EXPECT_EQ(model.toString(), "DefaultBoundedRangeModel");
}

TEST(BoundedRangeModel, EachSetterClampsIntoTheRange) {
    using Model = DefaultBoundedRangeModel;
    struct Case {
        const char* label;
        State from;
        std::function<void(Model&)> act;
        State to;
    };
    const double big = Model::VALUE_LIMIT;
    const std::vector<Case> cases = {
        {"value above the maximum", {0, 0, 0, 100}, [](Model& m) { m.setValue(150); }, {100, 0, 0, 100}},
        {"value below the minimum", {50, 0, 0, 100}, [](Model& m) { m.setValue(-5); }, {0, 0, 0, 100}},
        {"value with an extent", {0, 10, 0, 100}, [](Model& m) { m.setValue(95); }, {90, 10, 0, 100}},
        {"value inside", {0, 10, 0, 100}, [](Model& m) { m.setValue(42.5); }, {42.5, 10, 0, 100}},
        {"value beyond 2^31 - 1", {0, 0, 0, 1e12}, [](Model& m) { m.setValue(1e11); }, {big, 0, 0, 1e12}},
        {"value beyond 2^31 - 1 less extent",
         {0, 7, 0, 1e12},
         [](Model& m) { m.setValue(1e11); },
         {big - 7, 7, 0, 1e12}},
        {"negative extent", {0, 5, 0, 100}, [](Model& m) { m.setExtent(-3); }, {0, 0, 0, 100}},
        {"extent past the maximum", {50, 0, 0, 100}, [](Model& m) { m.setExtent(200); }, {50, 50, 0, 100}},
        {"maximum below the value", {50, 10, 0, 100}, [](Model& m) { m.setMaximum(40); }, {30, 10, 0, 40}},
        {"maximum below the minimum", {50, 10, 0, 100}, [](Model& m) { m.setMaximum(-10); }, {-10, 0, -10, -10}},
        {"minimum above everything", {50, 10, 0, 100}, [](Model& m) { m.setMinimum(120); }, {120, 0, 120, 120}},
        {"minimum inside", {50, 10, 0, 100}, [](Model& m) { m.setMinimum(20); }, {50, 10, 20, 100}},
        {"range properties out of order",
         {0, 0, 0, 100},
         [](Model& m) { m.setRangeProperties(5, 3, 10, 0, false); },
         {5, 0, 0, 5}},
        {"fractional sums compared exactly",
         {0, 0, 0, 100},
         [](Model& m) { m.setRangeProperties(0.5, 0.6, 0, 1, false); },
         {0.5, 0.5, 0, 1}},
    };
    for (const Case& c : cases) {
        Counted counted(c.from);
        c.act(counted.model);
        counted.expect(c.to, c.label);
        EXPECT_EQ(counted.events, 1) << c.label;
        EXPECT_LE(counted.model.getMinimum(), counted.model.getValue()) << c.label;
        EXPECT_LE(counted.model.getValue() + counted.model.getExtent(), counted.model.getMaximum()) << c.label;
    }
}

TEST(BoundedRangeModel, NothingIsAnnouncedWhenNothingChanges) {
    Counted counted({50, 10, 0, 100});
    counted.model.setValue(50);
    counted.model.setExtent(10);
    counted.model.setMinimum(0);
    counted.model.setMaximum(100);
    counted.model.setRangeProperties(50, 10, 0, 100, false);
    counted.model.setValue(95);  // clamps to 90
    EXPECT_EQ(counted.events, 1);
    counted.model.setValue(200);  // clamps to 90 again: no change
    EXPECT_EQ(counted.events, 1);
    counted.model.setValueIsAdjusting(true);
    EXPECT_EQ(counted.events, 2);
    EXPECT_TRUE(counted.model.getValueIsAdjusting());
    counted.model.setValueIsAdjusting(true);
    EXPECT_EQ(counted.events, 2);
    counted.model.setValue(10);  // keeps the adjusting flag
    EXPECT_TRUE(counted.model.getValueIsAdjusting());
    EXPECT_EQ(counted.events, 3);
}

TEST(BoundedRangeModel, AListenerThatSetsAgainRunsNestedAndEndsInAConsistentState) {
    DefaultBoundedRangeModel model;
    int events = 0;
    auto c = model.changeEvents().addEventListener([&](void*, const auto&) {
        ++events;
        if (model.getValue() > 50) model.setValue(50);
    });
    model.setValue(80);
    EXPECT_EQ(model.getValue(), 50);
    EXPECT_EQ(events, 2);
}

TEST(BoundedRangeModel, NaNArgumentsAreIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const State start{40, 10, 0, 100};
    const std::vector<std::function<void(DefaultBoundedRangeModel&)>> calls = {
        [&](auto& m) { m.setValue(nan); },
        [&](auto& m) { m.setExtent(nan); },
        [&](auto& m) { m.setMinimum(nan); },
        [&](auto& m) { m.setMaximum(nan); },
        [&](auto& m) { m.setRangeProperties(nan, 10, 0, 100, true); },
        [&](auto& m) { m.setRangeProperties(40, nan, 0, 100, true); },
        [&](auto& m) { m.setRangeProperties(40, 10, nan, 100, true); },
        [&](auto& m) { m.setRangeProperties(40, 10, 0, nan, true); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        Counted counted(start);
        calls[i](counted.model);
        counted.expect(start, "call " + std::to_string(i));
        EXPECT_FALSE(counted.model.getValueIsAdjusting()) << i;
        EXPECT_EQ(counted.events, 0) << i;
        counted.model.setValue(60);  // the clamps still work afterwards
        EXPECT_EQ(counted.model.getValue(), 60) << i;
    }
}

TEST(BoundedRangeModel, InfiniteBoundsNeverStoreANaN) {
    const double inf = std::numeric_limits<double>::infinity();
    Counted counted({0, 0, 0, 100});
    counted.model.setRangeProperties(inf, 0, 0, inf, false);
    EXPECT_FALSE(std::isnan(counted.model.getExtent()));
    EXPECT_FALSE(std::isnan(counted.model.getValue()));
}

TEST(BoundedRangeModel, TheConstructorRefusesAnInvalidRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<State> refused = {{0, 0, 10, 5},  {-1, 0, 0, 10},  {0, -1, 0, 10},
                                        {5, 10, 0, 10}, {nan, 0, 0, 10}, {0, 0, 0, nan}};
    for (const State& s : refused) {
        try {
            DefaultBoundedRangeModel model(s.value, s.extent, s.minimum, s.maximum);
            ADD_FAILURE() << "accepted " << s.value << "," << s.extent << "," << s.minimum << "," << s.maximum;
        } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
            EXPECT_STREQ(e.what(), "invalid range properties");
        }
    }
    DefaultBoundedRangeModel accepted(0, 10, 0, 10);
    EXPECT_EQ(accepted.getExtent(), 10);
    EXPECT_EQ(accepted.getMaximum(), 10);
}

}  // namespace
