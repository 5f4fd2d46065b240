// ctest-label: subsystem-20
// The dual delegate over two scripted delegates: which one is in use after a skin that loads, one
// that is missing, a fallback that fails once and again, a skinned delegate that cannot be made, a
// throw that is no std::exception and a paint that throws; that calls reach the delegate in use,
// that the current delegate stays one object across calls and that destruction calls nothing.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/components/ui/GwlDualUI.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace DualUITest {

using tarsel::glint::Dimension;
using tarsel::glint::Point2D;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::Panel;
using tarsel::glint::components::ui::AComponentUI;
using tarsel::glint::testing::RecordingDrawContext;

/// What a scripted delegate does and what it was asked, shared by every delegate of one role.
struct Script {
    // Makes `create()` throw before a number is handed out, so `created` counts the delegates
    // really made, not the attempts.
    bool createThrows = false;
    int installFailures = 0;     // how many installations throw before one succeeds
    bool throwsForeign = false;  // the installation throws an int instead of a std::exception
    bool paintThrows = false;
    int created = 0;
    std::vector<std::string> calls;  // "<delegate number>:<operation>"
    // Kept only to compare addresses; nothing here reads through these pointers.
    std::vector<const AComponent*> uninstalledFrom;
};

// `Role` is never used inside the class. It only makes two distinct types, so that each has its
// own static `script` and a cast can tell them apart.
template <class Role>
class ScriptedUI : public AComponentUI {
public:
    // Static because a test must set the behaviour before the dual makes its delegates, and must
    // still read the log after a delegate is destroyed.
    static Script script;

    static std::shared_ptr<ScriptedUI> create() {
        if (script.createThrows) throw std::runtime_error("cannot be made");
        auto made = std::make_shared<ScriptedUI>();
        // Numbers start at 1, which leaves 0 free for `numberOf` to mean "neither role".
        made->number = ++script.created;
        return made;
    }

    bool contains(std::shared_ptr<AComponent>, const Point2D& p) override {
        log("contains");
        // The answer depends on the point, so a test sees both that the argument arrives and that
        // the result comes back: x = 1 gives true, x = -1 gives false.
        return p.x() > 0;
    }
    int getBaseline(std::shared_ptr<AComponent>, tarsel::glint::Coordinate, tarsel::glint::Coordinate) override {
        log("getBaseline");
        return 7;
    }
    Dimension getMaximumSize(std::shared_ptr<AComponent>) override {
        log("getMaximumSize");
        // The three size queries answer with different values, so a call forwarded to the wrong
        // one shows up in the result as well as in the log.
        return {3, 4};
    }
    Dimension getMinimumSize(std::shared_ptr<AComponent>) override {
        log("getMinimumSize");
        return {1, 2};
    }
    Dimension getPreferredSize(std::shared_ptr<AComponent>) override {
        log("getPreferredSize");
        return {5, 6};
    }
    void installUI(std::shared_ptr<AComponent>) override {
        // Logged before any throw, so a failed installation leaves its entry too.
        log("installUI");
        if (script.installFailures == 0) return;
        // Counts down per role, not per delegate. With 2, the first two installations throw and
        // the third succeeds, whichever delegate receives them.
        --script.installFailures;
        // An int passes by a handler for `std::exception`; only a catch-all or a handler for int
        // stops it.
        if (script.throwsForeign) throw 42;
        throw std::runtime_error("skin lacks #core");
    }
    void paint(std::shared_ptr<tarsel::glint::IDrawContext>, std::shared_ptr<AComponent>) override {
        log("paint");
        if (script.paintThrows) throw std::runtime_error("paint failed");
    }
    void uninstallUI(std::shared_ptr<AComponent> component) override {
        log("uninstallUI");
        script.uninstalledFrom.push_back(component.get());
    }
    void update(std::shared_ptr<tarsel::glint::IDrawContext>, std::shared_ptr<AComponent>) override { log("update"); }
    // Puts the end of a delegate in the same log as its calls, so tests can check when it was let
    // go in relation to them.
    ~ScriptedUI() override { script.calls.push_back(std::to_string(number) + ":destroyed"); }

    int number = 0;

private:
    void log(const char* what) { script.calls.push_back(std::to_string(number) + ":" + what); }
};

struct SkinRole {};
struct DrawnRole {};
using Skinned = ScriptedUI<SkinRole>;
using Drawn = ScriptedUI<DrawnRole>;
template <class Role>
Script ScriptedUI<Role>::script;

using Dual = gwl::gui::components::ui::GwlDualUI<Skinned, Drawn>;

class DualUIRig : public ::testing::Test {
protected:
    // The scripts are static and outlive a single test. Without the reset, numbers would run on
    // and an expected "1:installUI" could become "2:installUI".
    void SetUp() override {
        Skinned::script = {};
        Drawn::script = {};
        component = Panel::create();
    }
    void TearDown() override {
        Skinned::script = {};
        Drawn::script = {};
    }

    // Folds role and number into one signed value: the first skinned delegate gives 1, the first
    // drawn one -1. A null pointer or any other type fails both casts and gives 0.
    static int numberOf(const std::shared_ptr<AComponentUI>& ui) {
        if (auto skinned = std::dynamic_pointer_cast<Skinned>(ui)) return skinned->number;
        if (auto drawn = std::dynamic_pointer_cast<Drawn>(ui)) return -drawn->number;
        return 0;
    }

    std::shared_ptr<AComponent> component;
};

TEST_F(DualUIRig, ASkinThatLoadsKeepsTheSkinnedDelegateAndPassesEveryCallOn) {
    auto dual = Dual::create();
    dual->installUI(component);
    ASSERT_TRUE(dual->isSvgActive());
    EXPECT_EQ(numberOf(dual->getCurrentUI()), 1);
    // After a successful installation no fallback exists at all, not merely an unused one.
    EXPECT_EQ(Drawn::script.created, 0);

    auto context = std::make_shared<RecordingDrawContext>();
    dual->paint(context, component);
    dual->update(context, component);
    EXPECT_TRUE(dual->contains(component, Point2D(1, 1)));
    EXPECT_FALSE(dual->contains(component, Point2D(-1, 1)));
    EXPECT_EQ(dual->getBaseline(component, 10, 10), 7);
    EXPECT_EQ(dual->getMinimumSize(component), Dimension(1, 2));
    EXPECT_EQ(dual->getMaximumSize(component), Dimension(3, 4));
    EXPECT_EQ(dual->getPreferredSize(component), Dimension(5, 6));
    dual->uninstallUI(component);
    // `update` reaches the delegate's own update, not its paint through the dual.
    const std::vector<std::string> expected = {
        "1:installUI",   "1:paint",          "1:update",         "1:contains",         "1:contains",
        "1:getBaseline", "1:getMinimumSize", "1:getMaximumSize", "1:getPreferredSize", "1:uninstallUI"};
    // Comparing the whole log checks order and also rules out extra calls, such as a second
    // installation or a repeated paint.
    EXPECT_EQ(Skinned::script.calls, expected);
    EXPECT_TRUE(Drawn::script.calls.empty());
}

TEST_F(DualUIRig, AMissingSkinUninstallsItOnceAndInstallsANewFallback) {
    Skinned::script.installFailures = 1;
    auto dual = Dual::create();
    // Weak on purpose: a shared pointer held here would keep the skinned delegate alive, and
    // "1:destroyed" would be missing from the log below.
    const std::weak_ptr<AComponentUI> skinned = dual->getCurrentUI();
    EXPECT_NO_THROW(dual->installUI(component));

    EXPECT_FALSE(dual->isSvgActive());
    // The skinned delegate was uninstalled once, then let go.
    EXPECT_EQ(Skinned::script.calls, (std::vector<std::string>{"1:installUI", "1:uninstallUI", "1:destroyed"}));
    EXPECT_EQ(Skinned::script.uninstalledFrom, std::vector<const AComponent*>{component.get()});
    EXPECT_EQ(Drawn::script.created, 1);
    const auto current = dual->getCurrentUI();
    EXPECT_TRUE(skinned.expired());
    EXPECT_EQ(numberOf(current), -1);

    // Drops the fallback's own "1:installUI", so that only the forwarded calls remain to compare.
    Drawn::script.calls.clear();
    dual->paint(std::make_shared<RecordingDrawContext>(), component);
    dual->contains(component, Point2D(1, 1));
    dual->getPreferredSize(component);
    dual->getMinimumSize(component);
    dual->getMaximumSize(component);
    EXPECT_EQ(Drawn::script.calls, (std::vector<std::string>{"1:paint", "1:contains", "1:getPreferredSize",
                                                             "1:getMinimumSize", "1:getMaximumSize"}));
    EXPECT_EQ(Skinned::script.calls.back(), "1:destroyed");
}

TEST_F(DualUIRig, AFailingFallbackThrowsOnceItWasTriedAndStaysInUse) {
    Skinned::script.installFailures = 1;
    Drawn::script.installFailures = 1;
    auto dual = Dual::create();
    try {
        dual->installUI(component);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The text tells the dual's own exception from the delegate's "skin lacks #core", which
        // has the same type.
        EXPECT_STREQ(e.what(), "DualUI: installing of fallback UI failed");
    }
    EXPECT_EQ(Skinned::script.uninstalledFrom.size(), 1u);
    EXPECT_EQ(Drawn::script.created, 1);
    // The fallback is not uninstalled after its failure, unlike the skinned delegate, which was
    // uninstalled once.
    EXPECT_EQ(Drawn::script.calls, std::vector<std::string>{"1:installUI"});
    EXPECT_FALSE(dual->isSvgActive());
    EXPECT_EQ(numberOf(dual->getCurrentUI()), -1);
}

TEST_F(DualUIRig, InstallingAgainOnAFailingFallbackThrowsAtOnceWithoutANewDelegate) {
    Skinned::script.installFailures = 1;
    // Each `installUI` on the dual uses up one failure. With 1 instead of 2 the second
    // installation would succeed and nothing would be thrown.
    Drawn::script.installFailures = 2;
    auto dual = Dual::create();
    EXPECT_THROW(dual->installUI(component), std::runtime_error);
    Drawn::script.calls.clear();
    const auto before = dual->getCurrentUI();

    EXPECT_THROW(dual->installUI(component), std::runtime_error);
    // Number 1 again and no "1:uninstallUI": the second attempt goes straight to the fallback
    // already in use.
    EXPECT_EQ(Drawn::script.calls, std::vector<std::string>{"1:installUI"});
    EXPECT_EQ(Drawn::script.created, 1);
    EXPECT_EQ(dual->getCurrentUI(), before);
}

// Here the fallback is chosen in `Dual::create()`, before any installation. When its installation
// then fails there is nothing left to fall back on, so the exception goes out and no second drawn
// delegate is made.
TEST_F(DualUIRig, ASkinnedDelegateThatCannotBeMadeStartsWithTheFallback) {
    Skinned::script.createThrows = true;
    auto dual = Dual::create();
    EXPECT_FALSE(dual->isSvgActive());
    EXPECT_EQ(numberOf(dual->getCurrentUI()), -1);
    EXPECT_TRUE(Skinned::script.calls.empty());

    Drawn::script.installFailures = 1;
    EXPECT_THROW(dual->installUI(component), std::runtime_error);
    EXPECT_EQ(Drawn::script.calls, std::vector<std::string>{"1:installUI"});
    EXPECT_EQ(Drawn::script.created, 1);
}

TEST_F(DualUIRig, AFallbackThatCannotBeMadeMakesNoDual) {
    Skinned::script.createThrows = true;
    Drawn::script.createThrows = true;
    // With neither delegate available the exception leaves `create()`, so a caller never gets a
    // dual without a current delegate.
    EXPECT_THROW(Dual::create(), std::runtime_error);
}

TEST_F(DualUIRig, AFallbackThatCannotBeMadeAtInstallationKeepsTheSkinnedDelegate) {
    Skinned::script.installFailures = 1;
    auto dual = Dual::create();
    const auto skinned = dual->getCurrentUI();
    Drawn::script.createThrows = true;
    EXPECT_THROW(dual->installUI(component), std::runtime_error);
    // The skinned delegate may be given up only once a fallback exists; otherwise a failure at
    // this point would leave the dual without its old delegate.
    EXPECT_TRUE(dual->isSvgActive());
    EXPECT_EQ(dual->getCurrentUI(), skinned);
}

TEST_F(DualUIRig, AThrowThatIsNoStdExceptionFallsBackAlike) {
    Skinned::script.installFailures = 1;
    Skinned::script.throwsForeign = true;
    auto dual = Dual::create();
    EXPECT_NO_THROW(dual->installUI(component));
    EXPECT_FALSE(dual->isSvgActive());
    EXPECT_EQ(Skinned::script.uninstalledFrom.size(), 1u);
    EXPECT_EQ(numberOf(dual->getCurrentUI()), -1);
    EXPECT_EQ(Drawn::script.calls, std::vector<std::string>{"1:installUI"});
}

// Only a failed installation leads to the fallback. A paint that throws is passed to the caller,
// and the skinned delegate stays in use.
TEST_F(DualUIRig, AThrowingPaintReachesTheCallerAndChangesNothing) {
    Skinned::script.paintThrows = true;
    auto dual = Dual::create();
    dual->installUI(component);
    const auto before = dual->getCurrentUI();
    EXPECT_THROW(dual->paint(std::make_shared<RecordingDrawContext>(), component), std::runtime_error);
    EXPECT_TRUE(dual->isSvgActive());
    EXPECT_EQ(dual->getCurrentUI(), before);
    EXPECT_EQ(Drawn::script.created, 0);
}

TEST_F(DualUIRig, TheCurrentDelegateIsOneObjectAcrossCalls) {
    auto dual = Dual::create();
    const auto first = dual->getCurrentUI();
    dual->installUI(component);
    dual->paint(std::make_shared<RecordingDrawContext>(), component);
    EXPECT_EQ(dual->getCurrentUI(), first);
    // Shared pointers compare by address, so a getter that built a new object per call would fail
    // here.
    EXPECT_EQ(dual->getCurrentUI(), dual->getCurrentUI());
}

TEST_F(DualUIRig, DestroyingADualCallsNothingOfItsDelegate) {
    auto dual = Dual::create();
    dual->installUI(component);
    Skinned::script.calls.clear();
    dual.reset();
    // No "1:uninstallUI" appears: destruction does not detach the delegate from its component, so
    // whoever installed the dual has to call `uninstallUI` before letting it go.
    EXPECT_EQ(Skinned::script.calls, std::vector<std::string>{"1:destroyed"});
}

TEST_F(DualUIRig, EachDualMakesItsOwnDelegates) {
    auto first = Dual::create();
    auto second = Dual::create();
    // Both duals are alive here, so different addresses really mean different delegates and not
    // reused memory.
    EXPECT_NE(first->getCurrentUI(), second->getCurrentUI());
    EXPECT_EQ(Skinned::script.created, 2);
}

}  // namespace DualUITest
