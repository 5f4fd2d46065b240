// ctest-label: subsystem-21
// The base of the circuit delegates: the context menu (title, "remove", built once), the order of
// installation, the help tooltip, the centred icon and the self pointer; the connection's bounds
// widened by a connection delegate.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/ControllerMenus.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlMenuLabel.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/ui/GwlComponentUI.h"
#include "gui/components/ui/GwlConnectionUIBase.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/RecordingControl.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/events/ActionEvent.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/svg/graphicElements/Style.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace ComponentUITest {

using gwl::gui::GuardedAction;
using gwl::gui::GwlControl;
using gwl::gui::ViewAction;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlComponent;
using gwl::gui::components::GwlConcreteConnection;
using gwl::gui::components::GwlConcreteIO;
using gwl::gui::components::GwlConcreteParameter;
using gwl::gui::components::GwlConcreteProcessor;
using gwl::gui::components::GwlFlag;
using gwl::gui::components::GwlMenuLabel;
using gwl::gui::components::ui::GwlComponentUI;
using gwl::gui::components::ui::GwlConnectionUIBase;
using gwl::gui::testkit::CircuitViewRig;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::Label;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::PopupMenu;
using tarsel::glint::testing::RecordingDrawContext;
namespace connectionTypes = gwl::gui::components::connectionTypes;
namespace ioTypes = gwl::gui::components::ioTypes;
namespace processorTypes = gwl::gui::components::processorTypes;

/// A controller whose menu actions are the real guarded ones and whose removals are recorded; a
/// removal may be made to fail.
class RemovalControl final : public gwl::gui::testkit::IdleControl {
public:
    struct Removal {
        ViewPtr view;
        ComponentPtr component;
    };
    // Holds one entry for each removal that went through, in call order. A removal that is made to
    // fail leaves no entry, because the flag is tested before anything is recorded.
    std::vector<Removal> removals;
    // Read at the moment of the call, so a test may set it after the menu has been built and
    // before the entry is chosen.
    bool failRemovals = false;

    // Forwards to the real factory instead of the idle control's answer. The tests of a failing
    // removal and of a lapsed component check the behaviour of that wrapper, and a plain stub here
    // would leave them with nothing to check.
    GuardedAction createGuardedAction(ViewPtr view, ComponentPtr component, ViewAction action) override {
        return gwl::gui::controllerMenus::createGuardedAction(view, component, std::move(action));
    }
    void removeComponents(ViewPtr view, ComponentPtr component) override {
        if (failRemovals) throw std::runtime_error("the graph said no");
        removals.push_back({std::move(view), std::move(component)});
    }
};

// Keeps a fresh control installed for one scope and takes it out again at the end, also when an
// assertion leaves the test early. The control is global, so a test that chooses a menu entry
// needs this object alive until after the choice.
struct InstalledRemovalControl {
    // The member initialiser runs before the constructor's body, so `install` receives a finished
    // control and never a null pointer.
    std::shared_ptr<RemovalControl> control = std::make_shared<RemovalControl>();
    InstalledRemovalControl() { GwlControl::install(control); }
    ~InstalledRemovalControl() { GwlControl::install(nullptr); }
    // Copying is ruled out because the destructor of a copy would uninstall the control while the
    // first object still relies on it.
    InstalledRemovalControl(const InstalledRemovalControl&) = delete;
    InstalledRemovalControl& operator=(const InstalledRemovalControl&) = delete;
};

// Makes a delegate ready for installation. The self pointer can only be given once a shared
// pointer owns the object, so this takes a second step after construction; a delegate made without
// it answers `getPtr` with an empty pointer.
template <class UI = GwlComponentUI>
std::shared_ptr<UI> delegateWithSelf() {
    auto made = std::make_shared<UI>();
    made->setSelf(made);
    return made;
}

/// A delegate that adds no entries and writes down the order of its installation steps.
class QuietUI : public GwlComponentUI {
public:
    // One name per overridden step, in the order in which the base class calls them.
    std::vector<std::string> steps;
    // Does not call the base, so neither "remove" nor anything else is added here and the menu
    // keeps only what `installPopup` puts in by itself.
    void addMenuItems(std::shared_ptr<PopupMenu>, std::shared_ptr<GwlCircuidView>,
                      std::shared_ptr<AComponent>) override {
        steps.push_back("addMenuItems");
    }
    void installListeners(std::shared_ptr<AComponent>) override { steps.push_back("installListeners"); }
    // Writes its name down before it hands over to the base. The base version is what calls
    // `addMenuItems`, so recording afterwards would turn the two names round in `steps`.
    void installPopup(std::shared_ptr<AComponent> component) override {
        steps.push_back("installPopup");
        GwlComponentUI::installPopup(std::move(component));
    }
};

// The title is the entry at index 0. If that entry is of another kind, the cast gives null and the
// fallback text makes the comparison fail with a readable message instead of crashing.
std::string titleOf(const std::shared_ptr<PopupMenu>& menu) {
    auto label = std::dynamic_pointer_cast<GwlMenuLabel>(menu->getComponent(0));
    return label ? label->getText() : "<no title label>";
}

// Triggers an entry as a user's choice would. The assertion also catches a null entry, but it
// returns only from this helper: the calling test carries on, and its own checks must notice that
// nothing happened.
void choose(const std::shared_ptr<AComponent>& entry) {
    auto item = std::dynamic_pointer_cast<MenuItem>(entry);
    ASSERT_TRUE(item);
    item->fireActionPerformed(tarsel::glint::components::events::ActionEvent(item));
}

TEST(ComponentUITest, CircuitComponentsGetTheirTitleAndRemove) {
    CircuitViewRig rig;
    InstalledRemovalControl installed;
    auto view = rig.makeView();
    auto source = GwlConcreteIO<ioTypes::Output>::create();
    auto target = GwlConcreteIO<ioTypes::Input>::create();
    view->addComponent(source, 4.5f, false);
    view->addComponent(target, 4.5f, false);
    auto connection = GwlConcreteConnection<connectionTypes::IO>::create();
    connection->setSource(source);
    connection->setTarget(target);

    struct MenuCase {
        std::shared_ptr<GwlComponent> component;
        float z;
    };
    // The connection takes its two ends before it enters the table, and those ends are already in
    // the view. The four cases cover each kind of circuit component whose menu comes from the
    // plain base delegate here.
    const std::vector<MenuCase> cases = {
        {GwlConcreteProcessor<processorTypes::Volume>::create(), 4.0f},
        {GwlConcreteParameter<gwl::gui::components::contollerTypes::StdKnob>::create(), 3.0f},
        {connection, 5.0f},
        {GwlFlag::create(), 1.0f},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.component->getName());
        // The component joins the view before the delegate is installed, because the menu is built
        // during `setUI` and `addMenuItems` is handed the view at that point. In the opposite
        // order the removal would arrive without a view.
        view->addComponent(c.component, c.z, false);
        c.component->setUI(delegateWithSelf());
        const std::shared_ptr<PopupMenu> menu = c.component->getComponentPopupMenu();
        ASSERT_TRUE(menu);
        // Exactly two entries: the title at 0 and "remove" at 1. The assertion stops the test
        // before the lookups by index below could reach past the end.
        ASSERT_EQ(menu->getComponentCount(), 2u);
        EXPECT_EQ(titleOf(menu), c.component->getName());
        auto remove = std::dynamic_pointer_cast<MenuItem>(menu->getComponent(1));
        ASSERT_TRUE(remove);
        EXPECT_EQ(remove->getText(), "remove");

        // The same control serves all cases, so the list is emptied first. Without this the second
        // case would find two removals and the check for one would fail.
        installed.control->removals.clear();
        choose(remove);
        ASSERT_EQ(installed.control->removals.size(), 1u);
        EXPECT_EQ(installed.control->removals[0].view, view);
        EXPECT_EQ(installed.control->removals[0].component, c.component);
    }
}

TEST(ComponentUITest, AFailedRemovalIsShownAndNothingEscapes) {
    CircuitViewRig rig;
    InstalledRemovalControl installed;
    installed.control->failRemovals = true;
    auto view = rig.makeView();
    auto node = GwlConcreteProcessor<processorTypes::Pan>::create();
    view->addComponent(node, 4.0f, false);
    node->setUI(delegateWithSelf());
    // The exception starts in `removeComponents`, passes through the action and has to be caught
    // by the guard around it. What arrives here is a normal return, with the message left in the
    // rig's dialogs.
    EXPECT_NO_THROW(choose(node->getComponentPopupMenu()->getComponent(1)));
    ASSERT_EQ(rig.dialogs().shown.size(), 1u);
    EXPECT_EQ(rig.dialogs().shown[0].title, "Error:");
    // The text is a fixed prefix followed by the exception's own `what()`, here "the graph said
    // no".
    EXPECT_EQ(rig.dialogs().shown[0].text, "operation failed: the graph said no");
}

TEST(ComponentUITest, TheRemoveEntryLapsesWithItsComponent) {
    CircuitViewRig rig;
    InstalledRemovalControl installed;
    auto node = GwlConcreteProcessor<processorTypes::Volume>::create();
    node->setUI(delegateWithSelf());
    // This shared pointer keeps the single entry alive after the component and its menu have gone,
    // so the entry can still be chosen below.
    std::shared_ptr<AComponent> entry = node->getComponentPopupMenu()->getComponent(1);
    std::weak_ptr<AComponent> gone = node;
    node.reset();
    // A strong pointer from the menu or the action back to the component would close a cycle,
    // since the component owns its menu. The count would then stay above zero after the reset and
    // this would fail.
    ASSERT_TRUE(gone.expired()) << "neither the menu nor its action holds the component";
    // The action finds its component gone and returns without calling the controller, so the list
    // of removals stays empty.
    choose(entry);
    EXPECT_TRUE(installed.control->removals.empty());
}

TEST(ComponentUITest, MenuIsBuiltOnceAtInstallationAndHoldsAtLeastTheTitle) {
    CircuitViewRig rig;
    InstalledRemovalControl installed;
    auto view = rig.makeView();
    auto node = GwlConcreteProcessor<processorTypes::InStep>::create();
    node->setName("first name");
    view->addComponent(node, 4.0f, false);
    auto quiet = delegateWithSelf<QuietUI>();
    node->setUI(quiet);
    // "addMenuItems" comes last because the base's `installPopup` calls it from within. All three
    // names are there once `setUI` returns, before anyone has asked for the menu.
    EXPECT_EQ(quiet->steps, (std::vector<std::string>{"installListeners", "installPopup", "addMenuItems"}));
    const std::shared_ptr<PopupMenu> menu = node->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->getComponentCount(), 1u);
    EXPECT_EQ(titleOf(menu), "first name");

    node->setName("renamed");
    EXPECT_EQ(node->getComponentPopupMenu(), menu) << "built once";
    // The menu object is the same as before the renaming, so the label must take the component's
    // present name rather than a copy made during installation.
    EXPECT_EQ(titleOf(menu), "renamed") << "its title follows the name";

    // Outside a circuit view the menu is the same; its "remove" acts without a view.
    auto lone = GwlConcreteProcessor<processorTypes::Pan>::create();
    // This one uses the plain base delegate, so its menu has both entries, unlike the quiet one
    // above with its title alone.
    lone->setUI(delegateWithSelf());
    ASSERT_EQ(lone->getComponentPopupMenu()->getComponentCount(), 2u);
    choose(lone->getComponentPopupMenu()->getComponent(1));
    // The quiet menu offered nothing to choose, so this is the first removal the control has seen
    // in this test.
    ASSERT_EQ(installed.control->removals.size(), 1u);
    EXPECT_FALSE(installed.control->removals[0].view);
}

TEST(ComponentUITest, InstallationLeavesTheGlobalStyleOut) {
    CircuitViewRig rig;
    auto& defaults = tarsel::glint::components::ui::UIManager::getInstance();
    tarsel::glint::svg::graphicElements::Style global;
    global.setFontFamily("a family of the test");
    global.setFontSize(31);
    // Must be in place before `setUI`: an installation that applied the global style would pick up
    // the family and the size 31 from here.
    defaults.putProperty("global.style", global);
    auto node = GwlConcreteProcessor<processorTypes::Volume>::create();
    node->setUI(delegateWithSelf());
    EXPECT_FALSE(node->isFontSet());
    EXPECT_NE(node->getFont().family, "a family of the test");
}

TEST(ComponentUITest, TooltipIsKeptOrTheClassHelpText) {
    CircuitViewRig rig;
    struct TooltipCase {
        std::shared_ptr<AComponent> component;
        std::string before, after;
    };
    // Prepared outside the table because its own text has to be set before the delegate is
    // installed; only then can the case show that installation leaves an existing text alone.
    auto explicitEntry = GwlConcreteIO<ioTypes::Entry>::create();
    explicitEntry->setTooltipText("my own words");
    const std::vector<TooltipCase> cases = {
        {GwlConcreteIO<ioTypes::Entry>::create(), "", "Main signal entry."},
        {GwlConcreteIO<ioTypes::Exit>::create(), "", "Main signal exit."},
        {explicitEntry, "my own words", "my own words"},
        {GwlConcreteIO<ioTypes::Input>::create(), "", ""},
        // A processor view describes itself; its class's help text does not replace that.
        {GwlConcreteProcessor<processorTypes::Volume>::create(), "changes volume", "changes volume"},
        {GwlFlag::create(), "", ""},
    };
    for (const TooltipCase& c : cases) {
        SCOPED_TRACE(c.component->getName());
        // Checking the text before installation proves that a later help text came from `setUI`.
        // The entry starts empty and gains one, while the input and the flag start empty and stay
        // so.
        EXPECT_EQ(c.component->getTooltipText(), c.before);
        c.component->setUI(delegateWithSelf());
        EXPECT_EQ(c.component->getTooltipText(), c.after);
    }
}

TEST(ComponentUITest, IconIsDrawnCentredAtFullOpacity) {
    auto component = GwlConcreteProcessor<processorTypes::Volume>::create();
    // The location (5, 7) must not show up in the drawing: the icon is placed in the component's
    // own coordinates.
    component->setBounds(Rectangle(5, 7, 60, 60));
    auto delegate = delegateWithSelf();

    auto withoutIcon = std::make_shared<RecordingDrawContext>();
    delegate->paintIcon(withoutIcon, component);
    EXPECT_TRUE(withoutIcon->getCalls().empty());

    delegate->setIcon(tarsel::glint::CairoGlintFactory::getInstance().createImageSurface(20, 10));
    delegate->paintIcon(withoutIcon, nullptr);
    EXPECT_TRUE(withoutIcon->getCalls().empty()) << "no component, nothing drawn";

    auto context = std::make_shared<RecordingDrawContext>();
    delegate->paintIcon(context, component);
    // The offset is half the room left over on each axis: (60 - 20) / 2 = 20 across and (60 - 10)
    // / 2 = 25 down, for a 20 by 10 icon in a 60 by 60 component.
    EXPECT_EQ(context->getCalls(),
              (std::vector<std::string>{"translate(" + RecordingDrawContext::text(Point2D(20, 25)) + ")",
                                        "drawSurface(surface, " + RecordingDrawContext::text(1.0) + ")"}));
    // `paintIcon` moves the origin and does not move it back, so a caller that draws more
    // afterwards has to save and restore the context around the call.
    EXPECT_EQ(context->getSaveDepth(), 0) << "the translation stays for the caller";
}

TEST(ComponentUITest, SelfPointerIsEmptyUntilSetAndAfterTheDelegateIsGone) {
    auto unset = std::make_shared<GwlComponentUI>();
    EXPECT_FALSE(unset->getPtr());
    auto delegate = delegateWithSelf();
    EXPECT_EQ(delegate->getPtr(), delegate);
    std::weak_ptr<GwlComponentUI> watched = delegate;
    delegate.reset();
    EXPECT_TRUE(watched.expired()) << "the self pointer does not keep the delegate alive";
}

/// A connection delegate that widens the bounds by a fixed margin on every side.
class MarginConnectionUI : public GwlConnectionUIBase {
public:
    double margin = 3;
    // Weak, as a delegate must hold its component: the component holds the delegate.
    std::weak_ptr<AComponent> seen;
    // `bounds` comes in as the box around the two end centres and goes out as the final bounds.
    // Each side moves out by the margin, so the width and height grow by twice that amount.
    void adjustBounds(Rectangle& bounds, std::shared_ptr<AComponent> component) override {
        seen = component;
        bounds = Rectangle(bounds.x - margin, bounds.y - margin, bounds.width + 2 * margin, bounds.height + 2 * margin);
    }
};

TEST(ComponentUITest, OnlyAConnectionDelegateWidensTheConnection) {
    CircuitViewRig rig;
    InstalledRemovalControl installed;
    auto view = rig.makeView();
    auto source = GwlConcreteIO<ioTypes::Output>::create();
    auto target = GwlConcreteIO<ioTypes::Input>::create();
    source->setBounds(Rectangle(100, 40, 20, 20));  // centre (110, 50)
    target->setBounds(Rectangle(10, 200, 40, 40));  // centre (30, 220)
    view->addComponent(source, 4.5f, false);
    view->addComponent(target, 4.5f, false);

    auto plain = GwlConcreteConnection<connectionTypes::IO>::create();
    plain->setUI(delegateWithSelf());
    plain->setSource(source);
    plain->setTarget(target);
    // The plain box around the centres (30, 220) and (110, 50): it starts at (30, 50) and is 80
    // wide and 170 high. The base delegate is no connection delegate and has no part in it.
    EXPECT_EQ(plain->getBounds(), Rectangle(30, 50, 80, 170));

    auto widened = GwlConcreteConnection<connectionTypes::IO>::create();
    auto delegate = delegateWithSelf<MarginConnectionUI>();
    widened->setUI(delegate);
    widened->setSource(source);
    widened->setTarget(target);
    // With a margin of 3 the same box becomes 30 - 3 = 27, 50 - 3 = 47, 80 + 6 = 86 and 170 + 6 =
    // 176. The delegate was installed before the ends were set, so setting them must ask it again.
    EXPECT_EQ(widened->getBounds(), Rectangle(27, 47, 86, 176));
    EXPECT_EQ(delegate->seen.lock(), widened);

    // The menu of a connection delegate is the base's.
    ASSERT_TRUE(widened->getComponentPopupMenu());
    EXPECT_EQ(widened->getComponentPopupMenu()->getComponentCount(), 2u);
}

}  // namespace ComponentUITest
