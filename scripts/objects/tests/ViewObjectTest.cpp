// ctest-label: subsystem-25
// The view object on the shared circuit: adding processors and knobs, removing, connecting, the
// lists without gaps, finding by name and by type, the selection, and what the calls say when the
// editor shows no view, has gone, or shows a view without viewport or window.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlSelection.h"
#include "scripts/objects/LuaGwlObject.h"
#include "scripts/objects/LuaGwlView.h"
#include "scripts/objects/tests/ViewObjectTest.h"
#include "tarsel/glint/components/Viewport.h"

namespace gwl::scripts::objects {
namespace viewObjectTest {

using ViewTest = testing::ViewObjectTest;
using gui::components::GwlCircuidView;

/// A circuit view without its layers: no content pane, no viewport; in no window.
class BareCircuitView : public GwlCircuidView {
public:
    // Does nothing on purpose: running the base's step would give the view its layers, and the
    // zeros in AViewWithoutViewportOrWindowGivesZeros rest on their absence.
    void postConstructor() override {}

protected:
    friend class tarsel::glint::components::AComponent;
    BareCircuitView() = default;
};

// A table without __gwltype is refused as an unknown type, and a known type that cannot be added
// is refused by its name. The knob from addKnob has a fitting type but belongs to no parameter, so
// it fails on its related object, as a __related id that names nothing does.
TEST_F(ViewTest, TheViewIsGwlViewAndAddRefusesWhatItCannotAdd) {
    lua(R"lua(
        same(tostring(gwl.view), "gwlView")
        fails("unknown table type", gwl.view.add, gwl.view)
        fails("unknown table type", gwl.view.add, gwl.view, {})
        fails("cannot add gwl.lua.io.Input", gwl.view.add, gwl.view, {__gwltype = "gwl.lua.io.Input"})
        same(gwl.view:add(true), true)
        local free = gwl.view:addKnob()
        same(free.__gwltype, "gwl.lua.parameter.StdKnob")
        fails("no related object found", gwl.view.add, gwl.view, free)
        fails("no related object found", gwl.view.add, gwl.view,
              {__gwltype = "gwl.lua.parameter.StdKnob", __related = "no such object"})
    )lua");
}

// The pan's last parameter already shows a knob, so that knob is removed before one add can
// succeed; the next add is refused again. The ids in the last table name a node and a connection,
// so the failure there comes from the kind of object and not from a missing one.
TEST_F(ViewTest, AddMakesAProcessorOrAKnobOfARelatedParameter) {
    const std::size_t before = rig.circuit.paneCount();
    lua(R"lua(
        local pan = gwl.view:add("internal.Pan")
        same(pan.__gwltype, "gwl.lua.internal.Pan")
        same(pan:getTypeId(), "internal.Pan")
        assert(not pcall(gwl.view.add, gwl.view, "internal.NoSuchProcessor"))
        local parameter = pan:getParameters()[#pan:getParameters()]
        -- The pan shows its knobs: one more of the same parameter is refused.
        fails("cannot add the knob: the parameter shows one already", gwl.view.add, gwl.view, parameter)
        gwl.view:remove(parameter)
        assert(rawequal(gwl.view:add(parameter), parameter), "the table comes back")
        fails("cannot add the knob: the parameter shows one already", gwl.view.add, gwl.view, parameter)
        fails("the object is no parameter", gwl.view.add, gwl.view,
              {__gwltype = "gwl.lua.parameter.StdKnob", __related = pan.__tarsel_UID, __tarsel_UID = audio.__tarsel_UID})
    )lua");
    // The pan with its knobs and flags, and one knob more with its connection.
    EXPECT_GT(rig.circuit.paneCount(), before + 2);
    // A second knob of that parameter adds nothing, a selection frame neither.
    const std::size_t shown = rig.circuit.paneCount();
    // The first script's locals are gone, so the pan is found again by its type. Its last
    // parameter is the one whose knob was just put back, and the count taken between the scripts
    // isolates this refused add.
    lua(R"lua(
        local pan = gwl.view:getObjects()
        local parameters = {}
        for _, object in pairs(pan) do
            if object.__gwltype == "gwl.lua.internal.Pan" then parameters = object:getParameters() end
        end
        assert(#parameters > 0)
        fails("cannot add the knob: the parameter shows one already", gwl.view.add, gwl.view, parameters[#parameters])
    )lua");
    EXPECT_EQ(rig.circuit.paneCount(), shown);
}

TEST_F(ViewTest, RemoveIgnoresWhatIsNoObjectAndRemovesAComponent) {
    const std::size_t before = rig.circuit.paneCount();
    lua(R"lua(
        gwl.view:remove(42)
        gwl.view:remove({})
        gwl.view:remove({__tarsel_UID = "nobody"})
    )lua");
    EXPECT_EQ(rig.circuit.paneCount(), before);
    lua("gwl.view:remove(volume2)");
    // The rig's own pointer keeps the node alive after removal, so the test looks for a missing
    // parent and not for a destroyed component.
    EXPECT_FALSE(rig.volume2->getParentComponent());
    lua("gwl.view:remove(volume2)");  // its component has gone: nothing to do, no error
}

// Two outcomes are kept apart: valid objects that cannot be joined give nil, while an argument
// that is no object raises an error. The wire that succeeds ends at volume1's input, since the
// rig's audio connection already runs to volume2's.
TEST_F(ViewTest, ConnectRefusesConnectionsAndRefusedPairsAndJoinsPins) {
    const auto ends = rig.circuit.control()->createEntryAndExit(rig.circuit.view());
    ASSERT_TRUE(ends.first && ends.second);
    lua(R"lua(
        local input = volume1:getInputs()[1]
        same(gwl.view:connect(audio, input), nil)
        same(gwl.view:connect(input, audio), nil)
        same(gwl.view:connect(volume1:getInputs()[1], volume2:getInputs()[1]), nil)
        local entry, exit = gwl.view:getEntry(), gwl.view:getExit()
        same(entry.__gwltype, "gwl.lua.io.Entry") same(exit.__gwltype, "gwl.lua.io.Exit")
        local wire = gwl.view:connect(entry, input)
        same(wire.__gwltype, "gwl.lua.connection.IO")
        fails("connecting failed: argument is no valid object", gwl.view.connect, gwl.view, entry, 5)
    )lua");
}

// Comparing the pairs count with the length finds gaps: keys 1, 2 and 4 count 3, while the length
// is 2 or 4. Two volumes, two connections and three knobs make the floor of 7 before pins count;
// one input and one output per volume make the 4 pins. Type patterns leave out the "gwl.lua."
// prefix, the empty pattern matches nothing, and a malformed or overlong one raises an error.
TEST_F(ViewTest, ListsHaveNoGapsAndTheFirstOfTwoNamesIsFound) {
    lua(R"lua(
        local all = gwl.view:getObjects()
        local count = 0
        for k in pairs(all) do count = count + 1 end
        same(count, #all, "keys 1..n")
        -- flags and the selection have no script class: fewer objects than children
        assert(#all >= 7, "volumes, pins, connections and knobs")
        volume1:setName("twin") volume2:setName("twin")
        assert(gwl.view:getByName("twin") == volume1, "the first in the pane's order")
        same(gwl.view:getByName("nobody has this name"), nil)
        same(#gwl.view:getByType("*"), #all)
        same(#gwl.view:getByType(""), 0)
        same(#gwl.view:getByType("internal.Volume"), 2)
        for _, pin in ipairs(gwl.view:getByType("io.*")) do
            assert(pin.__gwltype:find("^gwl%.lua%.io%."), pin.__gwltype)
        end
        assert(#gwl.view:getByType("io.*") >= 4)
        local ok, message = pcall(gwl.view.getByType, gwl.view, "(")
        assert(not ok and message:find("unusable type pattern", 1, true), message)
        ok, message = pcall(gwl.view.getByType, gwl.view, string.rep("*", 300))
        assert(not ok and message:find("longer than", 1, true), message)
    )lua");
    EXPECT_LT(rig.circuit.paneCount(), 200u);
}

TEST_F(ViewTest, AnObjectSelectedTwiceIsListedTwiceUntilTheSelectionIsCleared) {
    lua(R"lua(
        gwl.view:clearSelection()  -- the controller placed the circuit's components through it
        same(#gwl.view:getSelectedObjects(), 0)
        gwl.view:addToSelection(volume1)
        gwl.view:addToSelection(volume1)
        local selected = gwl.view:getSelectedObjects()
        same(#selected, 2)
        assert(selected[1] == volume1 and selected[2] == volume1)
        gwl.view:clearSelection()
        same(#gwl.view:getSelectedObjects(), 0)
        fails("argument is no valid object", gwl.view.addToSelection, gwl.view, "volume1")
    )lua");
    // Read after the refused add of a string, so this also shows that the failed call did not
    // bring the selection frame back.
    EXPECT_FALSE(rig.circuit.view()->getSelection()->isVisible());
}

TEST_F(ViewTest, PlaceAndSizeComeFromTheViewportAndTheWindow) {
    lua(R"lua(
        gwl.view:setLocation(1200, 3400)
        local x, y = gwl.view:getLocation()
        same(x, 1200) same(y, 3400)
        local w, h = gwl.view:getSize()
        assert(w > 0 and h > 0, "the rig's window")
        fails("invalid location: the coordinates must be finite numbers", gwl.view.setLocation, gwl.view, 0/0, 1)
        fails("function arguments mismatch", gwl.view.setLocation, gwl.view, "x", 1)
    )lua");
    // Read after the two refused calls (0/0 is NaN in Lua), so it also shows that neither moved
    // the viewport.
    const auto at = rig.circuit.view()->getViewport()->getViewPosition();
    EXPECT_EQ(at.x(), 1200.0);
    EXPECT_EQ(at.y(), 3400.0);
}

// The view object asks the fixture's provider anew, so a change of shown or editorGone takes
// effect without installing the object again.
TEST_F(ViewTest, WithoutAViewOrAnEditorTheCallsSayWhy) {
    shown = nullptr;
    lua(R"lua(
        fails("view is not available: get: view == NULL", gwl.view.getLocation, gwl.view)
        fails("get: view == NULL", gwl.view.getObjects, gwl.view)
        fails("get: view == NULL", gwl.view.add, gwl.view, "internal.Volume")
        fails("view is not available: get: view == NULL", gwl.view.clearSelection, gwl.view)
        fails("view is not available: get: view == NULL", gwl.view.createListWindow, gwl.view)
        fails("get: view == NULL", gwl.view.addViewListener, gwl.view, "f")
    )lua");
    // The provider tests editorGone before it returns shown, so the editor's message replaces the
    // view's although shown is still null.
    editorGone = true;
    lua(R"lua(
        fails("view is not available: get: editor == NULL", gwl.view.getSize, gwl.view)
        fails("get: editor == NULL", gwl.view.getByName, gwl.view, "x")
        fails("get: editor == NULL", gwl.view.setMenu, gwl.view, {})
    )lua");
}

TEST_F(ViewTest, AViewWithoutViewportOrWindowGivesZeros) {
    shown = tarsel::glint::components::AComponent::create<BareCircuitView>();
    lua(R"lua(
        local x, y = gwl.view:getLocation()
        same(x, 0) same(y, 0)
        gwl.view:setLocation(10, 10)
        local w, h = gwl.view:getSize()
        same(w, 0) same(h, 0)
        same(#gwl.view:getObjects(), 0)
    )lua");
}

TEST_F(ViewTest, OffTheGuiThreadTheViewRaisesTheMainThreadError) {
    for (const char* call : {"gwl.view:getObjects()", "gwl.view:setLocation(1, 2)", "gwl.view:setSize(300, 200)"}) {
        // The async policy is named because the default one may run the call inside get(), on the
        // test's own thread, which is the GUI thread. The test holds no script lock while it
        // waits, so errorOf can take it on the other thread. A call that raises nothing gives an
        // empty text and fails the check.
        std::string message = std::async(std::launch::async, [&] { return rig.errorOf(call); }).get();
        EXPECT_NE(message.find("this function need to be called from main thread. Use runOnUIThread for this purpose."),
                  std::string::npos)
            << call << ": " << message;
    }
}

TEST_F(ViewTest, TheObjectGoesWithItsTable) {
    // The id is copied while the object lives, for the lookup after it has gone. The pointer from
    // lock() ends with this statement; kept longer, it would stop made from expiring.
    const std::string uid = made.lock()->getUID();
    EXPECT_TRUE(LuaGwlView::isRegistered(uid));
    lua("gwl.view = nil");
    // Setting the field to nil drops the reference, but the object goes when the collector runs,
    // so a full collection comes before the checks.
    rig.collect();
    EXPECT_TRUE(made.expired());
    EXPECT_FALSE(LuaGwlView::isRegistered(uid));
}

}  // namespace viewObjectTest
}  // namespace gwl::scripts::objects
