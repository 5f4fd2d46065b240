// ctest-label: subsystem-24
// Two instances in one process, each with its editor open and its own script: an object table of
// one instance, its identity copied into the other's script, reaches nothing there. The script
// objects' registry is the process's, so only the check of the calling state keeps them apart.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <lua5.2/lua.hpp>

#include "gui/components/GridwellEditor.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"

namespace instanceIsolationTest {

using gwl::gui::testkit::EditorRig;
using gwl::scripts::PluginScriptCtrl;

/// The real controller of an instance whose editor is open in the rig's screen.
std::shared_ptr<PluginScriptCtrl> realController(gwl::gui::testkit::ShellHost& host) {
    gwl::scripts::testkit::installFactory();
    return std::dynamic_pointer_cast<PluginScriptCtrl>(host.plug().getScriptCtrl());
}

std::string global(const std::shared_ptr<PluginScriptCtrl>& ctrl, const std::string& name) {
    const auto lock = ctrl->getLock();
    return gwl::scripts::testkit::globalText(ctrl->getLuaState().get(), name);
}

void setGlobal(const std::shared_ptr<PluginScriptCtrl>& ctrl, const std::string& name, const std::string& value) {
    const auto lock = ctrl->getLock();
    lua_State* L = ctrl->getLuaState().get();
    lua_pushlstring(L, value.data(), value.size());
    lua_setglobal(L, name.c_str());
}

TEST(InstanceIsolation, AScriptReachesNoObjectOfAnotherInstance) {
    // One screen (one GUI loop) shows both editors, as in a DAW.
    EditorRig rig;
    const auto firstCtrl = realController(rig.host);
    ASSERT_TRUE(firstCtrl);
    rig.editor().setScriptCtrlSource(
        [firstCtrl] { return std::static_pointer_cast<gwl::processing::IScriptCtrl>(firstCtrl); });
    ASSERT_EQ(rig.open(), 1);
    gwl::gui::testkit::ShellHost other;
    other.start(44100.0f, 64);
    const auto secondCtrl = realController(other);
    ASSERT_TRUE(secondCtrl);
    void* otherWindow = rig.screen.headless()->createHostWindow(tarsel::glint::Rectangle(200, 200, 800, 600));
    ASSERT_EQ(other.dispatch(effEditOpen, 0, 0, otherWindow), 1);
    rig.settle();
    for (const auto& ctrl : {firstCtrl, secondCtrl})
        ctrl->executeString("own = gwl.view:add('internal.Volume') gwl.view:clearSelection() uid = own.__tarsel_UID");
    const std::string firstUid = global(firstCtrl, "uid"), secondUid = global(secondCtrl, "uid");
    ASSERT_NE(firstUid, secondUid);
    ASSERT_NE(firstUid, "nil");

    struct Way {
        const char* name;
        std::shared_ptr<PluginScriptCtrl> caller;
        std::string foreignUid;
    };
    for (const Way& way : {Way{"the second tries the first's volume", secondCtrl, firstUid},
                           Way{"the first tries the second's volume", firstCtrl, secondUid}}) {
        SCOPED_TRACE(way.name);
        setGlobal(way.caller, "foreign", way.foreignUid);
        way.caller->executeString(R"lua(
            local forged = {__tarsel_UID = foreign}
            local ok, message = pcall(gwl.view.addToSelection, gwl.view, forged)
            selected = ok and 'taken' or tostring(message)
            local selection = gwl.view:getSelectedObjects()
            afterwards = #selection
            ok, message = pcall(gwl.view.remove, gwl.view, forged)
            ok, message = pcall(function()
                local theirs = setmetatable({__tarsel_UID = foreign}, getmetatable(own))
                return theirs:getName()
            end)
            named = ok and 'named' or tostring(message)
        )lua");
        EXPECT_NE(global(way.caller, "selected").find("object isn't registered in view"), std::string::npos)
            << global(way.caller, "selected");
        EXPECT_EQ(global(way.caller, "afterwards"), "0") << "the selection stays usable and empty";
        EXPECT_NE(global(way.caller, "named"), "named") << "no method reaches the other's object";
    }
    // Both circuits keep their volume; each script still reaches its own.
    for (const auto& ctrl : {firstCtrl, secondCtrl}) {
        ctrl->executeString(
            "volumes = #gwl.view:getByType('internal.Volume') gwl.view:addToSelection(own) mine = "
            "#gwl.view:getSelectedObjects()");
        EXPECT_EQ(global(ctrl, "volumes"), "1");
        EXPECT_EQ(global(ctrl, "mine"), "1");
    }
    other.dispatch(effEditClose);
    rig.settle();
}

}  // namespace instanceIsolationTest
