// The view object `gwl.view` on the shared circuit: the rig's state gets one whose editor is a
// switch of the test's (the editor shows the rig's view, another view, none, or has gone).
#pragma once

#include <memory>
#include <string>

#include "gui/components/GwlCircuidView.h"
#include "scripts/objects/LuaGwlView.h"
#include "scripts/objects/tests/ObjectTestPrelude.h"
#include "tarsel/com/Exception.h"
#include "tarsel/lua/LuaState.h"

namespace gwl::scripts::objects::testing {

class ViewObjectTest : public ScriptObjectTest {
protected:
    void SetUp() override {
        ScriptObjectTest::SetUp();
        shown = rig.circuit.view();
        installView();
    }

    /// Puts a new view object over this test's editor switch into the global "gwl.view".
    void installView() {
        const std::shared_ptr<void> held = rig.context().lockProvider();
        tarsel::lua::runProtected(rig.L(), [this](lua_State* L) {
            lua_getglobal(L, "gwl");
            made = LuaGwlView::create(L, [this]() -> LuaGwlView::ViewPtr {
                if (editorGone) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "get: editor == NULL");
                return shown;
            });
            lua_setfield(L, -2, "view");
            lua_pop(L, 1);
        });
    }

    std::shared_ptr<gui::components::GwlCircuidView> shown;  // what the editor shows; empty: none
    bool editorGone = false;
    std::weak_ptr<LuaGwlView> made;
};

}  // namespace gwl::scripts::objects::testing
