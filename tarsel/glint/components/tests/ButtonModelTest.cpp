// ctest-label: subsystem-12
// The button model: flags that announce only real changes, the value that always announces, the
// action and the reference that never do, and the enabled-only start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/components/DefaultButtonModell.h"

namespace {

using namespace tarsel::glint::components;
using Changed = tarsel::com::events::ChangedEvent<DefaultButtonModell>;

struct Counter {
    explicit Counter(DefaultButtonModell& model)
        : connection(model.changeEvents().addEventListener([this, &model](void* sender, const Changed& e) {
              EXPECT_EQ(sender, static_cast<void*>(&model));
              EXPECT_EQ(e.getSource(), &model);
              ++count;
          })) {}
    int count = 0;
    boost::signals2::scoped_connection connection;
};

TEST(ButtonModelTest, ANewModelIsEnabledOnly) {
    DefaultButtonModell model;
    EXPECT_TRUE(model.isEnabled());
    EXPECT_FALSE(model.isArmed());
    EXPECT_FALSE(model.isSelected());
    EXPECT_FALSE(model.isPressed());
    EXPECT_FALSE(model.isRollover());
    EXPECT_EQ(model.getState(), 8u);
    EXPECT_FALSE(model.getActionFunction());
    EXPECT_EQ(model.getValue(), 0);
    EXPECT_EQ(model.getReference(), nullptr);
}

TEST(ButtonModelTest, FlagSettersAnnounceOnlyChanges) {
    struct Case {
        const char* name;
        void (DefaultButtonModell::*set)(bool);
        bool (DefaultButtonModell::*get)() const;
        std::uint32_t bit;
    };
    const std::vector<Case> cases = {
        {"armed", &DefaultButtonModell::setArmed, &DefaultButtonModell::isArmed, 1},
        {"selected", &DefaultButtonModell::setSelected, &DefaultButtonModell::isSelected, 2},
        {"pressed", &DefaultButtonModell::setPressed, &DefaultButtonModell::isPressed, 4},
        {"rollover", &DefaultButtonModell::setRollover, &DefaultButtonModell::isRollover, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultButtonModell model;
        Counter changes(model);
        (model.*c.set)(false);  // already clear: nothing
        EXPECT_EQ(changes.count, 0);
        (model.*c.set)(true);
        (model.*c.set)(true);
        EXPECT_EQ(changes.count, 1);
        EXPECT_TRUE((model.*c.get)());
        EXPECT_EQ(model.getState(), 8u | c.bit);
        (model.*c.set)(false);
        EXPECT_EQ(changes.count, 2);
        EXPECT_EQ(model.getState(), 8u);
    }
    DefaultButtonModell model;
    Counter changes(model);
    model.setEnabled(true);
    EXPECT_EQ(changes.count, 0);
    model.setEnabled(false);
    EXPECT_EQ(model.getState(), 0u);
    EXPECT_EQ(changes.count, 1);
}

TEST(ButtonModelTest, TheValueAnnouncesEveryTimeTheReferenceAndTheActionNever) {
    DefaultButtonModell model;
    Counter changes(model);
    model.setValue(0);
    model.setValue(0);
    EXPECT_EQ(changes.count, 2);
    model.setValue(7);
    EXPECT_EQ(model.getValue(), 7);
    EXPECT_EQ(changes.count, 3);
    auto reference = std::make_shared<int>(3);
    model.setReference(reference);
    EXPECT_EQ(model.getReference(), reference);
    int called = -1;
    model.setActionFunction([&](int argument) { called = argument; });
    EXPECT_EQ(changes.count, 3);
    model.getActionFunction()(0);
    EXPECT_EQ(called, 0);
    model.fireChanged();
    EXPECT_EQ(changes.count, 4);
}

TEST(ButtonModelTest, ActionEventsGoToTheirListenersOnly) {
    DefaultButtonModell model;
    Counter changes(model);
    std::vector<std::shared_ptr<AComponent>> sources;
    auto c = model.actionEvents().addEventListener(
        [&](void*, const events::ActionEvent& e) { sources.push_back(e.getSource()); });
    model.fireActionPerformed(events::ActionEvent(nullptr));
    EXPECT_EQ(sources.size(), 1u);
    EXPECT_EQ(changes.count, 0);
}

}  // namespace
