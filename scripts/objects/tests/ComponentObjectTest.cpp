// ctest-label: subsystem-25
// What every component object does on the shared circuit: its type, equality and text form, names,
// locations and sizes, its view id, its errors once the component has left the circuit, its menus
// and their actions, and the registry and factory behind it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <tuple>

#include <lua5.2/lua.hpp>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlMenuLabel.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelObject.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/objects/LuaGwlIO.h"
#include "scripts/objects/LuaGwlObject.h"
#include "scripts/objects/LuaGwlObjectFactory.h"
#include "scripts/objects/LuaGwlWindow.h"
#include "scripts/objects/tests/ObjectTestPrelude.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/events/ActionEvent.h"
#include "tarsel/lua/LuaState.h"

namespace gwl::scripts::objects {
namespace componentObjectTest {

using ComponentTest = testing::ScriptObjectTest;
namespace glint = tarsel::glint::components;

/// The item of a menu at `index`, as class T; empty when it is of another class.
template <class T>
std::shared_ptr<T> entryAt(const std::shared_ptr<glint::AContainer>& menu, std::size_t index) {
    // An index past the end gives null like a wrong class does, so a test can assert on the result
    // instead of failing inside getComponent.
    if (!menu || index >= menu->getComponentCount()) return nullptr;
    return std::dynamic_pointer_cast<T>(menu->getComponent(index));
}

// Fires the item's action on the calling thread, with the item itself as the event's source, so
// the effects can be checked as soon as it returns. The item must not be null.
void choose(const std::shared_ptr<glint::MenuItem>& item) {
    item->fireActionPerformed(glint::events::ActionEvent(item));
}

// Each getInputs call makes new tables with new identities, so equality has to compare the
// components behind them. Lua 5.2 consults __eq only when both operands share it, so a plain table
// stays unequal even if it carries a similar identity field.
TEST_F(ComponentTest, APinKnowsItsTypeAndTwoTablesOfOneComponentAreEqual) {
    lua(R"lua(
        local pin = volume1:getInputs()[1]
        same(pin:getTypeId(), "io.Input")
        same(pin.__gwltype, "gwl.lua.io.Input")
        same(audio:getTypeId(), "connection.IO")
        same(volume1:getTypeId(), "internal.Volume")
        same(volume1.__gwltype, "gwl.lua.internal.Volume")
        local again = volume1:getInputs()[1]
        assert(rawequal(pin, again) == false and pin.__tarsel_UID ~= again.__tarsel_UID)
        assert(pin == again, "one component, two tables")
        assert(volume1 ~= volume2 and pin ~= volume1:getOutputs()[1])
        assert(volume1 ~= {} and volume1 ~= {__tarsel_UID = volume1.__tarsel_UID .. "x"})
        same(pin:getViewId(), again:getViewId())
        assert(pin:getViewId() ~= volume1:getViewId())
        assert(volume1:getViewId():match("^%x+$") and #volume1:getViewId() == 16)
        same(volume1:getViewId(), volume1:getViewId():upper())
    )lua");
    rig.run("viewId = volume2:getViewId()");
    char expected[32];
    // The view id is the component's address as 16 upper-case hex digits, padded with zeros:
    // 0x7f12ab34cd0 gives "000007F12AB34CD0". The cast to GwlComponent comes first because a base
    // part of an object may lie at another address than the object itself.
    std::snprintf(expected, sizeof expected, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(
                      static_cast<gui::components::GwlComponent*>(rig.volume2.get()))));
    EXPECT_EQ(rig.global("viewId"), expected);
}

// One setName from the script has to show up in four places: the script's own getName and text
// form, the view component, its model object and the text of its upper flag.
TEST_F(ComponentTest, TheNameReachesTheModelAndIsTheTextForm) {
    lua(R"lua(
        same(tostring(volume1), volume1:getName())
        volume1:setName("Left")
        same(tostring(volume1), "Left")
        same(volume1:getName(), "Left")
    )lua");
    EXPECT_EQ(rig.volume1->getName(), "Left");
    EXPECT_EQ(rig.map()->getModelObject(rig.volume1)->getName(), "Left");
    EXPECT_EQ(rig.volume1->getUpperFlagText(), "Left");
}

// Lua numbers are doubles, but the binding reads these arguments as floats. 10.1 becomes the
// nearest float and comes back widened as 10.100000381469727, so a script does not read exactly
// what it wrote. 20 and 44 fit a float exactly and return unchanged.
TEST_F(ComponentTest, LocationsAndSizesCrossInSinglePrecision) {
    lua(R"lua(
        audio:setLocation(10.1, 20)
        local x, y = audio:getLocation()
        same(x, 10.100000381469727) same(y, 20)
        knob:setSize(33.3, 44)
        local w, h = knob:getSize()
        same(w, 33.29999923706055) same(h, 44)
    )lua");
    EXPECT_DOUBLE_EQ(rig.audio->getLocation().x(), static_cast<double>(10.1f));
    EXPECT_DOUBLE_EQ(rig.knob->getSize().height, 44.0);
}

// The script's table outlives the component, so each method must fail with an error a pcall can
// catch. getViewId reports the bare inner message, of which two are accepted, and setName must
// report that same message behind its prefix. Comparing with ~= must still answer instead of
// raising an error.
TEST_F(ComponentTest, AnObjectWhoseComponentLeftTheCircuitFailsWithoutHarm) {
    rig.circuit.control()->removeComponents(rig.circuit.view(), rig.volume2);
    lua(R"lua(
        local ok, message = pcall(volume2.getName, volume2)
        assert(not ok and message:find("view object is not available: ", 1, true) == 1, message)
        for _, method in ipairs({"getLocation", "getSize", "getInputs", "getNumInputs"}) do
            assert(not pcall(volume2[method], volume2), method)
        end
        assert(not pcall(tostring, volume2))
        ok, message = pcall(volume2.getViewId, volume2)
        assert(message == "get: model object == NULL" or message == "get: view object == NULL", message)
        fails("view object is not available: " .. message, volume2.setName, volume2, "gone")
        assert(volume2 ~= volume1)
    )lua");
}

TEST_F(ComponentTest, SetMenuRefusesANumberAndInstallsAnEmptyTableAsAnEmptyMenu) {
    lua(R"lua(fails("invalid value", volume1.setMenu, volume1, 5))lua");
    // The refusal comes before any menu was set, so a null menu here shows that nothing was
    // installed on the way to the error.
    EXPECT_FALSE(rig.volume1->getComponentPopupMenu());
    lua("volume1:setMenu({{name = 'One', action = 'x = 1'}})");
    // Holding the first menu keeps its address in use, so the later check that the pointers differ
    // cannot be upset by a new menu allocated in the same place.
    const auto first = rig.volume1->getComponentPopupMenu();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getComponentCount(), 1u);
    lua("volume1:setMenu({})");
    const auto empty = rig.volume1->getComponentPopupMenu();
    ASSERT_TRUE(empty);
    EXPECT_NE(empty, first);
    EXPECT_EQ(empty->getComponentCount(), 0u);
    lua(R"lua(fails("invalid value", volume1.setMenu, volume1, "menu"))lua");
    EXPECT_EQ(rig.volume1->getComponentPopupMenu(), empty) << "a refused menu keeps the one before";
}

// Of the eight values, five become entries: the table without a name and the two values that are
// no tables are dropped. "Sub" has both an action and a table, and the table wins. "Texts" becomes
// a submenu because {"a", "b"} is a table, but its strings are no entries, so it stays empty.
TEST_F(ComponentTest, AMenuTableBuildsItemsLabelsAndSubmenusInItsOrder) {
    lua(R"lua(volume1:setMenu({
        {name = "Open", action = "opened = (opened or 0) + 1"},
        {name = "Info"},
        {name = "More", {{name = "Save", action = "saved = true"}}},
        {action = "skipped = true"},                                        -- no name: skipped
        {name = "Sub", action = "ignored = true", {{name = "Deep", action = "deep = true"}}},
        {name = "Texts", {"a", "b"}},                                       -- an empty submenu
        "not an entry", 42,
    }))lua");
    const auto menu = rig.volume1->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    // Fatal on purpose: the fixed indexes 0 to 4 below mean something only when exactly these five
    // entries exist.
    ASSERT_EQ(menu->getComponentCount(), 5u);
    const auto open = entryAt<glint::MenuItem>(menu, 0);
    ASSERT_TRUE(open);
    // A submenu is a MenuItem too, so the cast in entryAt would accept one. This check tells a
    // plain item from a submenu.
    EXPECT_FALSE(std::dynamic_pointer_cast<glint::Menu>(open));
    EXPECT_EQ(open->getText(), "Open");
    const auto info = entryAt<gui::components::GwlMenuLabel>(menu, 1);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->getText(), "Info");
    const auto more = entryAt<glint::Menu>(menu, 2);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->getText(), "More");
    const auto save = entryAt<glint::MenuItem>(more->getPopupMenu(), 0);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->getText(), "Save");
    const auto sub = entryAt<glint::Menu>(menu, 3);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->getText(), "Sub");
    const auto texts = entryAt<glint::Menu>(menu, 4);
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->getPopupMenu()->getComponentCount(), 0u);

    // The first choice takes `opened` from nil to 1 and the second to 2, which shows that an item
    // can be chosen again and that globals persist between actions.
    choose(open);
    choose(open);
    choose(save);
    choose(sub);  // a submenu has no action of its own
    lua(R"lua(
        same(opened, 2) same(saved, true)
        same(skipped, nil) same(ignored, nil)
    )lua");
    EXPECT_TRUE(rig.errorBoxes().empty());
}

// One action fails while running and the other while compiling. Both must end in a box that starts
// with the action's own text, and neither error may reach the caller of choose.
TEST_F(ComponentTest, AFailingOrNonCompilingActionShowsABoxAndTheStateGoesOn) {
    lua(R"lua(knob:setMenu({
        {name = "Fail", action = "error('boom')"},
        {name = "Broken", action = "this is not lua"},
    }))lua");
    const auto menu = rig.knob->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    choose(entryAt<glint::MenuItem>(menu, 0));
    choose(entryAt<glint::MenuItem>(menu, 1));
    const auto boxes = rig.errorBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // Lua names a chunk loaded from a string after its text, so the action appears twice: once
    // before "failed:" and once in the position that Lua puts before the message.
    EXPECT_EQ(boxes[0], "error('boom') failed: [string \"error('boom')\"]:1: boom");
    // rfind with position 0 can match only at the start, so this tests the prefix. The rest of the
    // text is the Lua compiler's wording, of which the next check asks just for "near".
    EXPECT_EQ(boxes[1].rfind("this is not lua failed: [string \"this is not lua\"]:1:", 0), 0u) << boxes[1];
    EXPECT_NE(boxes[1].find("near"), std::string::npos) << "the compiler's message: " << boxes[1];
    lua("same(lua_stack_is_fine, nil)");  // the state answers as before
}

// An item can be held longer than the state that its action belongs to. Choosing it then must
// neither run the action in the new state nor show an error box.
TEST_F(ComponentTest, AnItemChosenAfterAReloadOrWithoutItsViewDoesNothing) {
    lua("volume1:setMenu({{name = 'Run', action = 'ran = true'}})");
    const auto item = entryAt<glint::MenuItem>(rig.volume1->getComponentPopupMenu(), 0);
    ASSERT_TRUE(item);
    rig.reload();  // the object that made the menu is gone with its state
    choose(item);
    EXPECT_EQ(rig.global("ran"), "nil");
    EXPECT_TRUE(rig.errorBoxes().empty());

    // Calling runMenuAction directly separates the two causes: the state is alive here and only
    // the view is missing. The same call with the live view then sets `ran`, so the missing view
    // is what stopped the first one.
    LuaGwlObject::runMenuAction(ScriptStateEntry::of(rig.L()), "ran = true",
                                std::weak_ptr<gui::components::GwlCircuidView>());
    EXPECT_EQ(rig.global("ran"), "nil") << "a view that has gone";
    LuaGwlObject::runMenuAction(ScriptStateEntry::of(rig.L()), "ran = true", rig.circuit.view());
    EXPECT_EQ(rig.global("ran"), "true");
}

// The submenu of `loop` is the table {loop}, whose one entry is `loop` again, so each round goes
// one level deeper until deepestScriptMenu (16) is passed. The component must be left without a
// menu, not with a partly built one.
TEST_F(ComponentTest, AMenuThatHoldsItselfIsRefused) {
    lua(R"lua(
        local loop = {name = "Loop"}
        loop[1] = {loop}
        assert(not pcall(volume1.setMenu, volume1, {loop}))
    )lua");
    EXPECT_FALSE(rig.volume1->getComponentPopupMenu());
}

TEST_F(ComponentTest, ObjectsFromTablesFailWithTheirThreeErrors) {
    // This test works on the raw state instead of running a script through the rig, so it takes
    // the script lock itself and keeps it until the end.
    const std::shared_ptr<void> held = rig.context().lockProvider();
    lua_State* L = rig.L();
    struct Case {
        const char* text;
        const char* error;
    };
    // The cases go one step further each: no table at all, a table without an identity, and a
    // table whose identity belongs to no object.
    for (const Case& c : {Case{"return 7", "argument is no valid object"}, Case{"return {}", "missing uuid"},
                          Case{"return {__tarsel_UID = 'made-up'}", "object isn't registered in view"}}) {
        ASSERT_EQ(luaL_dostring(L, c.text), LUA_OK);
        try {
            LuaGwlObject::getObjectFromTable(L, -1);
            ADD_FAILURE() << c.text;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.error) << c.text;
        }
        // Clears the value that the chunk returned, so the next case again finds its own value at
        // -1.
        lua_settop(L, 0);
    }
    lua_getglobal(L, "knob");
    const auto found = LuaGwlObject::getObjectFromTable(L, -1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getModelObject(), rig.map()->getModelObject(rig.knob));
    lua_settop(L, 0);
}

TEST_F(ComponentTest, AnotherInstancesObjectIsNotFoundThroughItsIdentity) {
    // Two instances' states in one process, each with a script object of the knob: each state
    // reaches its own object only, also with the identity of the other's copied into a table.
    const std::shared_ptr<lua_State> other = createLuaState(true);
    tarsel::lua::runProtected(other.get(), [&](lua_State* L) {
        pushScriptObjectOf(L, rig.knob, rig.map());
        lua_setglobal(L, "knob");
    });
    // The text is copied into a std::string before the stack is cleared, because Lua may free a
    // string once nothing in the state refers to it.
    auto uidIn = [](lua_State* L) {
        lua_getglobal(L, "knob");
        lua_getfield(L, -1, "__tarsel_UID");
        std::string uid = lua_tostring(L, -1);
        lua_settop(L, 0);
        return uid;
    };
    const std::shared_ptr<void> held = rig.context().lockProvider();
    const std::string mine = uidIn(rig.L());
    const std::string theirs = uidIn(other.get());
    ASSERT_NE(mine, theirs);
    // The first two pairs cross the states and must find nothing. The last two use each state's
    // own identity and must succeed, which shows that the crossed ones fail because of the state
    // and not because the table is hand-made.
    for (auto [L, uid, found] : {std::tuple{rig.L(), theirs, false}, std::tuple{other.get(), mine, false},
                                 std::tuple{rig.L(), mine, true}, std::tuple{other.get(), theirs, true}}) {
        SCOPED_TRACE(uid);
        // The table holds nothing but the identity, so the look-up cannot draw on anything else
        // the original table carried.
        ASSERT_EQ(luaL_dostring(L, ("return {__tarsel_UID = '" + uid + "'}").c_str()), LUA_OK);
        try {
            const auto object = LuaGwlObject::getObjectFromTable(L, -1);
            // Reached when the look-up succeeds, so a crossed pair that finds an object fails
            // here. A state's own pair that finds none fails at the matching check in the catch.
            EXPECT_TRUE(found);
            EXPECT_EQ(object->getModelObject(), rig.map()->getModelObject(rig.knob));
        } catch (const std::exception& e) {
            EXPECT_FALSE(found);
            EXPECT_STREQ(e.what(), "object isn't registered in view");
        }
        lua_settop(L, 0);
    }
}

TEST_F(ComponentTest, OffTheGuiThreadTheMethodsThatChangeAComponentAreRefused) {
    // A timer or any other thread changes no component: it would take the components' locks in
    // the other order than the GUI thread's paint.
    const auto at = rig.volume1->getLocation();
    const auto size = rig.volume1->getSize();
    const std::string name = rig.volume1->getName();
    // The counts are kept as globals of the script, so a later script can compare them after the
    // refused addInput and addOutput calls.
    rig.run("inputs = volume1:getNumInputs() outputs = volume1:getNumOutputs()");
    for (const char* call :
         {"volume1:setLocation(5, 6)", "volume1:setSize(50, 60)", "volume1:setName('moved')", "volume1:setMenu({})",
          "volume1:addInput(false)", "volume1:addOutput(false)", "volume1:openCloseEditor()"}) {
        // launch::async forces a thread of its own, since the default policy may run the call on
        // this one. get() waits for it, so the calls run one after another and the component is at
        // rest when it is read below.
        const std::string message = std::async(std::launch::async, [&] { return rig.errorOf(call); }).get();
        EXPECT_NE(message.find(mainThreadText), std::string::npos) << call << ": " << message;
    }
    // What only reads goes on from any thread.
    EXPECT_EQ(std::async(std::launch::async, [&] { return rig.errorOf("local x, y = volume1:getLocation()"); }).get(),
              "");
    // An error message alone would not show that the refusal came before the change, so the values
    // are compared with the copies taken at the start.
    EXPECT_EQ(rig.volume1->getLocation().x(), at.x());
    EXPECT_EQ(rig.volume1->getLocation().y(), at.y());
    EXPECT_EQ(rig.volume1->getSize().width, size.width);
    EXPECT_EQ(rig.volume1->getName(), name);
    lua("same(volume1:getNumInputs(), inputs) same(volume1:getNumOutputs(), outputs)");
    // On the GUI thread they change the component.
    lua("volume1:setName('here')");
    EXPECT_EQ(rig.volume1->getName(), "here");
}

// A null creator offered for a taken id is turned away. The create call at the end then proves
// that the first creator is still in place, because it really builds a table. Ids are matched with
// their case, so "gwl.lua.io.input" is unknown.
TEST_F(ComponentTest, TheFactoryKeepsItsFirstCreatorAndPushesNothingForAnUnknownId) {
    auto& factory = LuaGwlObjectFactory::instance();
    EXPECT_FALSE(factory.registerCreator("gwl.lua.io.Input", nullptr));
    EXPECT_FALSE(LuaGwlIO::registerCreators()) << "the first id is taken: the others are not tried";
    EXPECT_TRUE(factory.canCreate("gwl.lua.io.Input"));
    EXPECT_FALSE(factory.canCreate("gwl.lua.io.input"));
    const std::shared_ptr<void> held = rig.context().lockProvider();
    // An unknown id is reported by the return value alone. The stack height must stay the same, or
    // a caller would take a stray value for the object.
    const int top = lua_gettop(rig.L());
    EXPECT_FALSE(factory.create("gwl.lua.no.Such", rig.L(), rig.map()->getModelObject(rig.knob), rig.map()));
    EXPECT_EQ(lua_gettop(rig.L()), top);
    tarsel::lua::runProtected(rig.L(), [&](lua_State* L) {
        EXPECT_TRUE(
            factory.create("gwl.lua.io.Input", L, rig.map()->getModelObject(rig.volume1->getInput(0)), rig.map()));
        EXPECT_TRUE(lua_istable(L, -1));
    });
}

TEST_F(ComponentTest, AMissingModelMapOrTypeIdIsRefusedWhenTheObjectIsMade) {
    const std::shared_ptr<void> held = rig.context().lockProvider();
    const auto map = rig.map();
    const auto model = map->getModelObject(rig.knob);
    struct Case {
        std::shared_ptr<processing::ModelObject> model;
        std::shared_ptr<processing::IViewModelMap> map;
        std::string typeId;
        const char* error;
    };
    // Each case spoils exactly one of the three arguments, so the expected text does not depend on
    // the order in which they are checked.
    for (const Case& c : {Case{nullptr, map, "gwl.lua.io.Input", "set: model object == NULL"},
                          Case{model, nullptr, "gwl.lua.io.Input", "set: model2view == NULL"},
                          Case{model, map, "", "internal error: missing typeid"}}) {
        try {
            // The exception thrown while the object is made has to come out of runProtected with
            // its text unchanged, since the catch compares the whole message.
            tarsel::lua::runProtected(rig.L(), [&](lua_State* L) { LuaGwlIO::create(L, c.model, c.map, c.typeId); });
            ADD_FAILURE() << c.error;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

}  // namespace componentObjectTest
}  // namespace gwl::scripts::objects
