// The circuit view as scripts see it: the field `view` of the table "gwl" (metatable "gwlView").
// Through it a script adds processors and knobs, finds components by name, type or selection,
// connects and removes them, moves and sizes the view, follows the view's events (names of global
// functions called with the event's text and the component's object), gives the view a context
// menu and opens list windows.
//
// The object keeps no copy of the circuit: every call asks the editor for its current view and
// acts through the circuit controller, the view-model map and the component factory. Once the
// editor is torn down the object knows it ("get: editor == NULL"); while the editor shows no view
// the calls fail with "get: view == NULL".
//
// Threads: the view and its components belong to the GUI thread, so every method runs there only
// (elsewhere, on a timer's thread for instance, it raises the main-thread error; runOnUIThread hands
// work over). View events and menu actions come on the GUI thread and enter the state through its
// script lock. The listener names have a lock of their own; each event calls the names as they
// stood when it came. The event of a view state being written is sent before the view takes its
// own lock, so a script that holds the script lock never waits for a view that waits for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <lua5.2/lua.hpp>

#include "scripts/objects/ScriptMethodBinding.h"
#include "scripts/objects/ScriptStateEntry.h"
#include "tarsel/lua/ALuaObject.h"

namespace tarsel::glint::components {
class AComponent;
class AContainer;
}  // namespace tarsel::glint::components

namespace gwl::gui::components {
class GridwellEditor;
class GwlCircuidView;
class GwlComponent;
struct GwlCircuidViewEvent;
}  // namespace gwl::gui::components

namespace gwl::processing {
class IViewModelMap;
}

namespace gwl::scripts::objects {

class LuaGwlViewBase : public tarsel::lua::ALuaObject {
public:
    virtual Loki::NullType add(lua_State* L) = 0;
    virtual void remove(lua_State* L) = 0;
    virtual Loki::NullType getObjects(lua_State* L) = 0;
    virtual Loki::NullType connect(lua_State* L) = 0;
    virtual Loki::NullType addKnob(lua_State* L) = 0;
    virtual Loki::NullType addHostKnob(lua_State* L, std::int32_t index) = 0;
    virtual FloatPair getLocation(lua_State* L) = 0;
    virtual void setLocation(lua_State* L, float x, float y) = 0;
    virtual FloatPair getSize(lua_State* L) = 0;
    virtual void setSize(lua_State* L, float width, float height) = 0;
    virtual Loki::NullType getEntry(lua_State* L) = 0;
    virtual Loki::NullType getExit(lua_State* L) = 0;
    virtual Loki::NullType getByName(lua_State* L, const std::string& name) = 0;
    virtual Loki::NullType getByType(lua_State* L, const std::string& pattern) = 0;
    virtual Loki::NullType getSelectedObjects(lua_State* L) = 0;
    virtual void addViewListener(lua_State* L, const std::string& name) = 0;
    virtual void removeViewListener(lua_State* L, const std::string& name) = 0;
    virtual void setMenu(lua_State* L) = 0;
    virtual Loki::NullType getContextObject(lua_State* L) = 0;
    virtual Loki::NullType createListWindow(lua_State* L) = 0;
    virtual void addToSelection(lua_State* L) = 0;
    virtual void clearSelection(lua_State* L) = 0;

    void registerFunctions(lua_State* L, int index) override;
    void unregisterFunctions(lua_State* L) override;

    /// Whether the identity is in the tables of the 22 methods (tests).
    static bool isRegistered(const std::string& uid);
};

/// View listeners run for the events of the view's own changes, and for those their runs set off,
/// this many runs deep at most.
inline constexpr int deepestListenerRun = 2;

class LuaGwlView : public LuaGwlViewBase {
public:
    using ViewPtr = std::shared_ptr<gui::components::GwlCircuidView>;
    using ComponentPtr = std::shared_ptr<gui::components::GwlComponent>;
    /// Where the current view comes from: throws IllegalStateException "get: editor == NULL" once
    /// its editor is gone; empty while the editor shows none.
    using ViewSource = std::function<ViewPtr()>;

    static constexpr const char* metatableName = "gwlView";
    /// A longer type pattern is refused: no type id is that long.
    static constexpr std::size_t longestTypePattern = 256;

    LuaGwlView() = default;
    ~LuaGwlView() override;

    /// The view object of `editor`'s views, its table left on top of the stack. A null editor
    /// makes an object whose calls fail with "get: editor == NULL". Lua errors of the push pass.
    static std::shared_ptr<LuaGwlView> create(lua_State* L, gui::components::GridwellEditor* editor);
    /// The same over any source of the current view (an empty source counts as no editor).
    static std::shared_ptr<LuaGwlView> create(lua_State* L, ViewSource source);

    /// The current view. IllegalStateException "get: editor == NULL" or "get: view == NULL".
    ViewPtr getView() const;
    /// getView, a failure raised as the Lua error "view is not available: " and the reason.
    ViewPtr getViewOrRaise(lua_State* L) const;

    Loki::NullType add(lua_State* L) override;
    void remove(lua_State* L) override;
    Loki::NullType getObjects(lua_State* L) override;
    Loki::NullType connect(lua_State* L) override;
    Loki::NullType addKnob(lua_State* L) override;
    Loki::NullType addHostKnob(lua_State* L, std::int32_t index) override;
    FloatPair getLocation(lua_State* L) override;
    void setLocation(lua_State* L, float x, float y) override;
    FloatPair getSize(lua_State* L) override;
    void setSize(lua_State* L, float width, float height) override;
    Loki::NullType getEntry(lua_State* L) override;
    Loki::NullType getExit(lua_State* L) override;
    Loki::NullType getByName(lua_State* L, const std::string& name) override;
    Loki::NullType getByType(lua_State* L, const std::string& pattern) override;
    Loki::NullType getSelectedObjects(lua_State* L) override;
    void addViewListener(lua_State* L, const std::string& name) override;
    void removeViewListener(lua_State* L, const std::string& name) override;
    void setMenu(lua_State* L) override;
    Loki::NullType getContextObject(lua_State* L) override;
    Loki::NullType createListWindow(lua_State* L) override;
    void addToSelection(lua_State* L) override;
    void clearSelection(lua_State* L) override;

    /// Takes the state's entry, then the methods.
    void registerFunctions(lua_State* L, int index) override;

    /// `add` of a processor's type name: the new node's processor object is pushed.
    void addProcessor(lua_State* L, const std::string& typeName);
    /// `add` of the table on top of the stack.
    void addTable(lua_State* L);
    /// `add` of a parameter knob object (the table on top) of a processor's or connection's list.
    void addParameterKnob(lua_State* L);
    /// Pushes a new list {object 1, ..., object n} of the components that have a script class,
    /// without gaps.
    void pushObjects(lua_State* L, const std::vector<ComponentPtr>& components,
                     const std::shared_ptr<processing::IViewModelMap>& map);
    /// Pushes the component's script object, or nil when it has none.
    static void pushObjectOrNil(lua_State* L, const ComponentPtr& component,
                                const std::shared_ptr<processing::IViewModelMap>& map);
    /// Whether a component's type id (its argument list dropped) matches the script's pattern:
    /// "gwl.gui." and the pattern, "." literal and "*" any run, matched as a whole. Throws
    /// std::runtime_error for a malformed or too long pattern or a match too costly to finish.
    static bool matchesTypePattern(const std::string& typeId, const std::string& pattern);

    /// Connects the event handler to the current view unless it is connected to it already.
    void connectViewListener(lua_State* L);
    /// The handler of the view's events.
    void onViewEvent(const gui::components::GwlCircuidViewEvent& event);
    /// Adds the entry of the table at `index` to `container` (the view's popup menu or a submenu's).
    void buildMenuEntry(const std::shared_ptr<tarsel::glint::components::AContainer>& container, lua_State* L,
                        int index, int depth);
    /// A chosen item's action; a failure of its text is shown in the error box.
    static void runMenuAction(const ScriptStateEntry& entry, const std::string& action) noexcept;

    /// The listener names now (tests).
    std::vector<std::string> listenerNamesNow() const;

private:
    ViewSource source;
    mutable std::mutex listenerMutex;
    std::unordered_set<std::string> listenerNames{16};  // guarded by listenerMutex
    std::weak_ptr<gui::components::GwlCircuidView> connectedView;
    ScriptStateEntry entry;
};

}  // namespace gwl::scripts::objects
