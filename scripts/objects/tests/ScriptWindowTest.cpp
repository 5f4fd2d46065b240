// ctest-label: subsystem-25
// Script windows and list windows made by gwl.view:createListWindow() over the shared circuit's
// window (800 × 600 at 0, 0): sizes and places, the first open's centring and packing, titles,
// close listeners, the lines of "add", removals and bounds, the selection, buttons, and what is
// left of a window once Lua collected its object.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "scripts/objects/LuaGwlListWindow.h"
#include "scripts/objects/tests/ViewObjectTest.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/events/ActionEvent.h"

namespace gwl::scripts::objects {
namespace scriptWindowTest {

using namespace std::chrono_literals;
namespace glint = tarsel::glint::components;

// Puts one list window in the global list and keeps only a weak pointer and the UID of its object.
// Tests can thus let Lua collect the object and then look at what remains; a shared pointer held
// here would keep it alive.
class WindowTest : public testing::ViewObjectTest {
protected:
    void SetUp() override {
        // The base class goes first, since the rig and its window are needed below.
        testing::ViewObjectTest::SetUp();
        // Made as gwl.view:createListWindow() makes it, kept here too (weakly).
        const std::shared_ptr<void> held = rig.context().lockProvider();
        tarsel::lua::runProtected(rig.L(), [this](lua_State* L) {
            // The shared pointer made ends with this lambda. After that the Lua global is what
            // keeps the object alive.
            const auto made = LuaGwlListWindow::create(L, rig.circuit.screen.window());
            lua_setglobal(L, "list");
            windowObject = made;
            uid = made->getUID();
        });
    }

    // Empty once the object was collected. A caller that stores the result prolongs the object's
    // life and must release it before a test of collection.
    std::shared_ptr<LuaGwlListWindow> windowOf() const { return windowObject.lock(); }

    /// Lets the GUI thread run what was handed to it.
    void pump(std::chrono::milliseconds by = 60ms) { rig.circuit.screen.pump().advance(by); }

    std::weak_ptr<LuaGwlListWindow> windowObject;
    // Kept as text so that the registries can still be asked after the object has gone.
    std::string uid;
};

TEST_F(WindowTest, TheViewMakesListWindowsOverItsWindow) {
    lua("made = gwl.view:createListWindow() same(tostring(made), 'list_window') same(made:getNumElements(), 0)");
}

// Fractions are cut off towards zero: 300.7 becomes 300 and -5.9 becomes -5, where rounding down
// would give -6. Size and location are independent, so a move leaves the size alone. A number
// given as a title is taken as its text.
TEST_F(WindowTest, SizesAndPlacesAreWholeNumbersAndANewWindowIsOneByOneAtTheOrigin) {
    lua(R"lua(
        same(tostring(list), "list_window")
        local w, h = list:getSize() same(w, 1) same(h, 1)
        local x, y = list:getLocation() same(x, 0) same(y, 0)
        list:setSize(300.7, 200.2)
        w, h = list:getSize() same(w, 300) same(h, 200)
        list:setLocation(-5.9, 10)
        x, y = list:getLocation() same(x, -5) same(y, 10)
        w, h = list:getSize() same(w, 300) same(h, 200)
        fails("function arguments mismatch", list.setSize, list, 5)
        same(list:getTitle(), "")
        list:setTitle(5)
        same(list:getTitle(), "5")
    )lua");
}

// For list x is 0, so the window is centred: (800 - 200) / 2 gives x = 300 and (600 - 100) / 2
// gives y = 250, the value y had already. With both coordinates set, other stays at 10, 10. A
// width of 9 is packed to the content, while 10 by 10 is kept, so the bound lies between them.
TEST_F(WindowTest, TheFirstOpenCentresAWindowAtAZeroCoordinateAndPacksASmallOne) {
    lua(R"lua(
        list:setSize(200, 100) list:setLocation(0, 250)
        list:open()
        local x, y = list:getLocation() same(x, 300) same(y, 250)
        local w, h = list:getSize() same(w, 200) same(h, 100)
        list:open()
        x, y = list:getLocation() same(x, 300)
        other = gwl.view:createListWindow()
        other:setSize(200, 100) other:setLocation(10, 10)
        other:open()
        x, y = other:getLocation() same(x, 10) same(y, 10)
        packed = gwl.view:createListWindow()
        packed:setLocation(10, 10) packed:setSize(9, 300)
        packed:open()
        w, h = packed:getSize() assert(w ~= 9, "packed to its content") 
        square = gwl.view:createListWindow()
        square:setLocation(10, 10) square:setSize(10, 10)
        square:open()
        w, h = square:getSize() same(w, 10) same(h, 10)
    )lua");
    // Runs the work that the opened windows handed to the GUI thread before the test ends.
    pump();
}

TEST_F(WindowTest, CloseListenersRunAtEachCloseAndBrokenOnesSaySilentlyNothing) {
    // Two equal texts are two listeners, unlike the view's listener names, so each close event
    // adds 2 to closes. The text that does not compile and the one that raises an error must not
    // stop the others or reach the caller of close.
    lua(R"lua(
        closes = 0
        list:addCloseListener("closes = closes + 1")
        list:addCloseListener("closes = closes + 1")
        list:addCloseListener("this does not compile")
        list:addCloseListener("error('a failing listener')")
        list:open()
    )lua");
    pump();
    // Holds the script lock so that no other thread can move the stack between the two readings of
    // its top.
    const std::shared_ptr<void> held = rig.context().lockProvider();
    const int top = lua_gettop(rig.L());
    lua("list:close()");
    // The failing listeners must not leave their error messages on the stack.
    EXPECT_EQ(lua_gettop(rig.L()), top);
    lua("same(closes, 2)");  // one close event, two listeners
    pump();                  // the native window goes: a second close event
    lua("list:open()");
    pump();
    // Compared with a value read just before, as the event from the native window has raised
    // closes in the meantime.
    lua("local before = closes list:close() same(closes, before + 2)");
}

TEST_F(WindowTest, ACollectedWindowObjectClosesItsWindowOnTheGuiThreadWithoutItsListeners) {
    lua(R"lua(
        closes = 0
        list:addCloseListener("closes = closes + 1")
        list:open()
    )lua");
    pump();
    // The window itself is kept, not its script object. The temporary from windowOf ends with this
    // statement, so the object can still be collected.
    const std::shared_ptr<glint::Window> window = windowOf()->getWindow();
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(LuaGwlListWindowBase::isRegistered(uid));
    lua("list = nil");
    rig.collect();
    // The UID has to leave the registries of both base classes, for list windows and for windows
    // in general.
    EXPECT_FALSE(LuaGwlListWindowBase::isRegistered(uid));
    EXPECT_FALSE(LuaGwlWindowBase::isRegistered(uid));
    EXPECT_TRUE(windowObject.expired());
    // The collection only hands the closing over to the GUI thread, so the window is looked at
    // after that thread has run.
    pump(100ms);
    EXPECT_FALSE(window->isVisible());
    lua("same(closes, 0)");
}

TEST_F(WindowTest, AddSplitsAtRunsOfLineFeedsAndArrivesLater) {
    // The empty text gives one empty line, "x\n" gives "x" and an empty line, and "a\n\n\nb" gives
    // just "a" and "b" because a run of line feeds splits once. That makes 1 + 2 + 2 = 5 lines,
    // none of them in the list before the GUI thread runs.
    lua(R"lua(
        list:add("")
        list:add("x\n")
        list:add("a\n\n\nb")
        same(list:getNumElements(), 0, "the lines come later")
    )lua");
    pump();
    lua(R"lua(
        same(list:getNumElements(), 5)
        same(list:getElementAt(1), "")
        same(list:getElementAt(2), "x") same(list:getElementAt(3), "")
        same(list:getElementAt(4), "a") same(list:getElementAt(5), "b")
    )lua");
}

// A script's many adds reach the list together, in their order, and the list holds at most
// 10000 lines: the next add is refused with its reason and the lines shown stay.
TEST_F(WindowTest, ManyAddsArriveInTheirOrderUpToTheBound) {
    // 9999 numbers and "last" make 10000 lines. The next add fails although none has reached the
    // list yet, so lines still on their way count towards the bound.
    lua(R"lua(
        for i = 1, 9999 do list:add(tostring(i)) end
        list:add("last")
        fails("add: a list window holds at most 10000 lines", list.add, list, "one more")
    )lua");
    pump();
    // The bound holds just the same for lines that have arrived. Removing one leaves 9999, which
    // makes room for exactly one more add.
    lua(R"lua(
        same(list:getNumElements(), 10000)
        same(list:getElementAt(1), "1") same(list:getElementAt(5000), "5000")
        same(list:getElementAt(10000), "last")
        fails("add: a list window holds at most 10000 lines", list.add, list, "one more")
        list:removeElementAt(1)
        list:add("again")
    )lua");
    pump();
    lua("same(list:getNumElements(), 10000) same(list:getElementAt(10000), 'again')");
}

TEST_F(WindowTest, RemovalsBoundsAndTheSelection) {
    lua("list:add('a\\nb\\na')");
    pump();
    // Only the first "a" goes, so "a, b, a" becomes "b, a". Reading outside 1 to 2 raises an
    // error, but removing there, or removing an unknown text, does nothing. An index of 1.9 is cut
    // to 1. Indices start at 1 in scripts, which leaves 0 free to mean no selection.
    lua(R"lua(
        list:remove("a")
        same(list:getNumElements(), 2) same(list:getElementAt(1), "b") same(list:getElementAt(2), "a")
        list:remove("not there")
        for _, i in ipairs({0, -1, 3}) do fails("failed: out of bounds", list.getElementAt, list, i) end
        same(list:getElementAt(1.9), "b")
        list:removeElementAt(0) list:removeElementAt(3)
        same(list:getNumElements(), 2)
        same(list:getSelectedIndex(), 0) same(list:getSelection(), "")
    )lua");
    ASSERT_TRUE(windowOf());
}

TEST_F(WindowTest, ButtonsStandInCallOrderAndRunTheirTextsUntilTheObjectGoes) {
    lua("list:add('first\\nsecond')");
    pump();
    lua(R"lua(
        presses = {}
        list:addButton("OK", "presses[#presses + 1] = 'OK:' .. list:getSelection() .. list:getSelectedIndex()")
        list:addButton("Cancel", "presses[#presses + 1] = 'Cancel'")
        list:addSelectionListener("selected = list:getSelectedIndex()")
        list:addButton("Broken", "this does not compile")
    )lua");
    // This shared pointer keeps the script object alive, so it has to be reset before the
    // collection below.
    auto listWindow = windowOf();
    ASSERT_TRUE(listWindow);
    const auto pane = listWindow->getButtonPane();
    ASSERT_EQ(pane->getComponentCount(), 3u);
    auto button = [&](std::size_t i) { return std::dynamic_pointer_cast<glint::Button>(pane->getComponent(i)); };
    EXPECT_EQ(button(0)->getText(), "OK");
    EXPECT_EQ(button(1)->getText(), "Cancel");
    // The list counts from 0 and the script from 1, so index 0 here arrives as 1 in the selection
    // listener.
    listWindow->getList()->setSelectedIndex(0);
    lua("same(selected, 1)");
    // All three buttons are pressed, but "Broken" has no text that compiles and adds nothing,
    // which leaves two presses.
    for (std::size_t i : {0u, 1u, 2u}) button(i)->fireActionPerformed(glint::events::ActionEvent(button(i)));
    lua("same(#presses, 2) same(presses[1], 'OK:first1') same(presses[2], 'Cancel')");
    // Keeps the button itself beyond the script object, so that it can still be pressed
    // afterwards.
    const auto ok = button(0);
    listWindow.reset();
    lua("list = nil");
    rig.collect();
    // The button may outlive the object whose text it ran, so a late press must find that object
    // gone and do nothing.
    ok->fireActionPerformed(glint::events::ActionEvent(ok));
    lua("same(#presses, 2)");
}

}  // namespace scriptWindowTest
}  // namespace gwl::scripts::objects
