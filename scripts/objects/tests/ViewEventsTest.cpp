// ctest-label: subsystem-25
// The view's events and its context menu: listener names, a listener that removes itself, a name
// that is no function, a view the editor made later, events without an object, menu tables with
// items, submenus and labels, actions that do not compile, the context object, and a view state
// written while another thread's script holds the script lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <boost/archive/text_oarchive.hpp>

#include "gui/ControllerMenus.h"
#include "gui/ViewArchiveTypes.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlMenuLabel.h"
#include "scripts/objects/tests/ViewObjectTest.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/events/ActionEvent.h"

namespace gwl::scripts::objects {
namespace viewEventsTest {

using EventsTest = testing::ViewObjectTest;
using gui::components::GwlCircuidView;
using gui::components::GwlCircuidViewEvent;
namespace glint = tarsel::glint::components;

/// The entry of a menu at `index`, as class T; empty when it is of another class.
template <class T>
std::shared_ptr<T> menuEntry(const std::shared_ptr<glint::AContainer>& menu, std::size_t index) {
    // A missing menu or an index past the end gives an empty pointer, so a test can assert on the
    // result without checking the size first.
    if (!menu || index >= menu->getComponentCount()) return nullptr;
    return std::dynamic_pointer_cast<T>(menu->getComponent(index));
}

// Notes each event as "event:type", for example "object added:gwl.lua.internal.Volume", with "nil"
// in place of the type when no object came with it.
constexpr const char* recorder = R"lua(
    heard = {}
    function record(event, object)
        heard[#heard + 1] = event .. ":" .. (object and object.__gwltype or "nil")
    end
)lua";

TEST_F(EventsTest, ANameIsKeptOnceAndEachAddedObjectIsPassed) {
    // The recorder is only text until it is run, and it must run before an event is fired, as the
    // listener is known by its name alone.
    lua(recorder);
    // The name is added twice but must be called once for each event. Removing a name that was
    // never added raises no error.
    lua(R"lua(
        gwl.view:addViewListener("record")
        gwl.view:addViewListener("record")
        gwl.view:removeViewListener("never added")
        gwl.view:add("internal.Volume")
    )lua");
    // The volume and its pins and knobs; its knobs' flags have no script class.
    lua(R"lua(
        assert(#heard >= 3, #heard)
        local volumes, nils = 0, 0
        for _, text in ipairs(heard) do
            assert(text:find("^object added:"), text)
            if text == "object added:gwl.lua.internal.Volume" then volumes = volumes + 1 end
            if text == "object added:nil" then nils = nils + 1 end
        end
        same(volumes, 1, "one call per listener name")
        assert(nils >= 1, "a flag has no script object")
    )lua");
    EXPECT_EQ(made.lock()->listenerNamesNow().size(), 1u);
}

TEST_F(EventsTest, AListenerThatRemovesItselfAndANameThatIsNoFunction) {
    // The listener once takes itself off the list while that list is being called, which must
    // neither skip always nor call once again. The other two names stand for nil and for a number;
    // they are accepted when added and must not stop the rest when an event comes.
    lua(R"lua(
        calls = { once = 0, always = 0 }
        function once() calls.once = calls.once + 1 gwl.view:removeViewListener("once") end
        function always() calls.always = calls.always + 1 end
        gwl.view:addViewListener("once")
        gwl.view:addViewListener("always")
        gwl.view:addViewListener("nothingOfThatName")
        broken = 5
        gwl.view:addViewListener("broken")
        gwl.view:addKnob()
    )lua");
    // Remembers the count after the first knob. The test then asks only for growth, so it does not
    // depend on how many events one knob causes.
    rig.run("first = calls.always");
    lua("gwl.view:addKnob()");
    lua(R"lua(
        same(calls.once, 1, "removed while it ran")
        assert(calls.always > first, "later events still reach the others")
    )lua");
}

TEST_F(EventsTest, AViewTheEditorMadeLaterIsHeardOnlyAfterTheNextAddViewListener) {
    lua(recorder);
    lua("gwl.view:addViewListener('record')");
    const auto later = GwlCircuidView::create();
    // The script's view now stands for another circuit view, but the listener still hangs on the
    // old one, so the first event is not heard.
    shown = later;
    later->fireViewEvent(GwlCircuidViewEvent::BeforeSave, nullptr);
    lua("same(#heard, 0)");
    // The name is known already, yet adding it again also connects the current view. The event
    // that follows is heard once and not twice.
    lua("gwl.view:addViewListener('record')");
    later->fireViewEvent(GwlCircuidViewEvent::BeforeSave, nullptr);
    later->fireViewEvent(GwlCircuidViewEvent::Removed, nullptr);  // no text: not passed on
    lua("same(#heard, 1) same(heard[1], 'on saving view state:nil')");
}

TEST_F(EventsTest, AContextMenuRequestPassesTheComponent) {
    lua(recorder);
    lua("gwl.view:addViewListener('record')");
    // Asks for the menu as the editor does for a component, and the listener must get that
    // component's script object.
    rig.circuit.view()->popupMenuFor(rig.volume1);
    lua("same(heard[1], 'requesting context menu:gwl.lua.internal.Volume')");
}

TEST_F(EventsTest, AMenuTableGivesItemsSubmenusAndLabelsAndActionsRun) {
    // A name with an action makes an item, a name with nested tables a submenu, and a name alone a
    // label. The entry without a name and the plain values "ignored" and 42 are dropped.
    lua(R"lua(
        gwl.view:setMenu({
            { name = "Add a volume", action = "added = gwl.view:add('internal.Volume')" },
            { name = "More", { { name = "Inner", action = "inner = true" }, { name = "Title" } } },
            { name = "Just a title" },
            { action = "neverShown = true" },
            "ignored", 42,
            { name = "Numbers", [7] = { { name = "Seven", action = "seven = true" } }, [8] = "ignored" },
        })
    )lua");
    const auto menu = rig.circuit.view()->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    // Seven entries went in and three were dropped: the one without a name, the string and the
    // number.
    ASSERT_EQ(menu->getComponentCount(), 4u);
    const auto item = menuEntry<glint::MenuItem>(menu, 0);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getText(), "Add a volume");
    const auto more = menuEntry<glint::Menu>(menu, 1);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->getText(), "More");
    ASSERT_EQ(more->getPopupMenu()->getComponentCount(), 2u);
    EXPECT_TRUE(menuEntry<gui::components::GwlMenuLabel>(more->getPopupMenu(), 1));
    EXPECT_TRUE(menuEntry<gui::components::GwlMenuLabel>(menu, 2));
    const auto numbers = menuEntry<glint::Menu>(menu, 3);
    ASSERT_TRUE(numbers);
    // The submenu's entries sit at keys 7 and 8 with nothing before them. The table at 7 is still
    // found, so gaps do not end the search, and the string at 8 is dropped.
    EXPECT_EQ(numbers->getPopupMenu()->getComponentCount(), 1u);

    // Pressing an item runs its text in the script state, which the globals added and inner show
    // below.
    item->fireActionPerformed(glint::events::ActionEvent(item));
    const auto inner = menuEntry<glint::MenuItem>(more->getPopupMenu(), 0);
    ASSERT_TRUE(inner);
    inner->fireActionPerformed(glint::events::ActionEvent(inner));
    lua("same(added.__gwltype, 'gwl.lua.internal.Volume') same(inner, true) same(neverShown, nil)");
}

TEST_F(EventsTest, AnActionThatDoesNotCompileIsShownAndInvalidMenusAreRefused) {
    lua("gwl.view:setMenu({ { name = 'Broken', action = 'this is not lua' } })");
    const auto menu = rig.circuit.view()->getComponentPopupMenu();
    const auto item = menuEntry<glint::MenuItem>(menu, 0);
    ASSERT_TRUE(item);
    rig.run("top = 0");
    // The text is compiled no earlier than this press: setMenu took it without complaint.
    item->fireActionPerformed(glint::events::ActionEvent(item));
    const auto boxes = rig.errorBoxes();
    // The error goes to the user in a box that begins with the action's own text, and it does not
    // come back to the caller of the press.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("this is not lua failed: ", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("syntax error"), std::string::npos) << boxes[0];
    // The table deep contains itself, so a walk without a limit on its depth would never end. Both
    // refusals are errors raised by setMenu.
    lua(R"lua(
        fails("invalid value", gwl.view.setMenu, gwl.view, "not a table")
        local deep = {} deep[1] = { name = "x", deep }
        fails("menu nested too deeply", gwl.view.setMenu, gwl.view, { { name = "deep", deep } })
    )lua");
    EXPECT_EQ(rig.circuit.view()->getComponentPopupMenu(), menu);  // the previous menu stays
}

TEST_F(EventsTest, TheContextObjectIsNilUntilAContextMenuWasOpened) {
    lua("same(gwl.view:getContextObject(), nil)");
    // The property holds a weak pointer to the component's base class. The cast matters, because
    // the value is stored under the type it is given with, and a pointer to another class would be
    // a different type.
    rig.circuit.view()->putClientProperty(gui::controllerMenus::POPUP_CONTEXT_PROPERTY,
                                          tarsel::com::createObject(std::weak_ptr<gui::components::GwlComponent>(
                                              std::static_pointer_cast<gui::components::GwlComponent>(rig.volume2))));
    lua("assert(gwl.view:getContextObject() == volume2)");
    // A value of another type must read as no object and not raise an error.
    rig.circuit.view()->putClientProperty(gui::controllerMenus::POPUP_CONTEXT_PROPERTY, tarsel::com::createObject(5));
    lua("same(gwl.view:getContextObject(), nil)");
}

TEST_F(EventsTest, AViewStateIsWrittenWhileAnotherThreadsScriptHoldsTheLock) {
    lua(R"lua(
        saves = 0
        function onSave(event) if event == "on saving view state" then saves = saves + 1 end end
        gwl.view:addViewListener("onSave")
    )lua");
    // Two threads take two locks in opposite order here. Saving needs the view and calls the
    // listener onSave, which needs the script lock; the other thread has the script lock and wants
    // the view's lock. If saving kept the view locked while it waited for the script lock, neither
    // could go on.
    const auto view = rig.circuit.view();
    std::promise<void> holding;
    std::atomic<bool> gotViewLock{false};
    // A script on another thread holds the script lock and then wants the view's lock.
    auto other = std::async(std::launch::async, [&] {
        // Held until the lambda ends, so also during all attempts to get the view's lock.
        const std::shared_ptr<void> script = rig.context().lockProvider();
        // Signals only after the script lock is taken, so that saving cannot begin before it is
        // held.
        holding.set_value();
        // Gives the main thread time to start saving and to reach the point where it waits for the
        // script lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Tried, not waited for with a deadline: ThreadSanitizer does not follow timed waits.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!gotViewLock && std::chrono::steady_clock::now() < deadline) {
            // An attempt that succeeds proves that saving has let go of the view's lock meanwhile.
            // It is released at once, as only the chance to take it matters.
            if (view->getLock().try_lock()) {
                gotViewLock = true;
                view->getLock().unlock();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    holding.get_future().wait();
    std::ostringstream text;
    {
        // The archive gets a block of its own because it must be destroyed before the text is read
        // from the stream. The view types are registered before the view is written, so that
        // objects behind base class pointers can be saved.
        boost::archive::text_oarchive ar(text);
        gui::registerViewTypes(ar, 2);
        ar << view;
    }
    // Waits for the other thread, passes on an exception from it, and makes sure that the script
    // lock is free for the last script.
    other.get();
    EXPECT_TRUE(gotViewLock);
    EXPECT_FALSE(text.str().empty());
    // The listener ran once for the save, even though it had to wait for its lock.
    lua("same(saves, 1)");
}

}  // namespace viewEventsTest
}  // namespace gwl::scripts::objects
