// The window of a script: a framed top-level window, a child of the window its maker names, drawn
// by a look and feel of its own. A script opens, closes, moves and sizes it, reads and sets its
// title and adds close listeners (Lua texts run at each close event of the window, compiled anew
// each time, their failures dropped). The list window is the kind scripts get
// (gwl.view:createListWindow()).
//
// Lifetime: the window is kept while the object lives, closed or open. When Lua collects the
// object's table its close listeners are disconnected first, then the window is closed on the GUI
// thread: no Lua text runs from inside Lua's collection, on whichever thread that happens.
//
// Threads: the methods run on the calling script's thread; the window's own operations lock the
// window and do their native work on the GUI thread. A close listener enters the state through
// its script lock, on the thread that sends the close event.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <lua5.2/lua.hpp>

#include "scripts/objects/ScriptMethodBinding.h"
#include "scripts/objects/ScriptStateEntry.h"
#include "tarsel/lua/ALuaObject.h"

namespace tarsel::glint::components {
class FramedWindow;
class Window;
}  // namespace tarsel::glint::components

namespace gwl::scripts::objects {

inline constexpr const char* mainThreadText =
    "this function need to be called from main thread. Use runOnUIThread for this purpose.";

/// Whether this thread may touch the toolkit's components: the GUI thread, or any thread while no
/// thread drives the GUI loop (then no other thread touches them either).
bool mayTouchComponentsHere();
/// Raises the Lua error `mainThreadText` unless mayTouchComponentsHere.
void requireComponentThread(lua_State* L);

class LuaGwlWindowBase : public tarsel::lua::ALuaObject {
public:
    virtual void open(lua_State* L) = 0;
    virtual void setSize(lua_State* L, std::int32_t width, std::int32_t height) = 0;
    virtual void setLocation(lua_State* L, std::int32_t x, std::int32_t y) = 0;
    virtual FloatPair getSize(lua_State* L) = 0;
    virtual FloatPair getLocation(lua_State* L) = 0;
    virtual void setTitle(lua_State* L, const std::string& title) = 0;
    virtual std::string getTitle(lua_State* L) = 0;
    virtual void close(lua_State* L) = 0;
    virtual void addCloseListener(lua_State* L, const std::string& text) = 0;

    void registerFunctions(lua_State* L, int index) override;
    void unregisterFunctions(lua_State* L) override;

    /// Whether the identity is in the tables of the nine methods (tests).
    static bool isRegistered(const std::string& uid);
};

class LuaGwlWindow : public LuaGwlWindowBase {
public:
    using WindowPtr = std::shared_ptr<tarsel::glint::components::FramedWindow>;

    static constexpr const char* notAccessibleText = "Window not accessable";

    ~LuaGwlWindow() override;

    void open(lua_State* L) override;
    void setSize(lua_State* L, std::int32_t width, std::int32_t height) override;
    void setLocation(lua_State* L, std::int32_t x, std::int32_t y) override;
    FloatPair getSize(lua_State* L) override;
    FloatPair getLocation(lua_State* L) override;
    void setTitle(lua_State* L, const std::string& title) override;
    std::string getTitle(lua_State* L) override;
    void close(lua_State* L) override;
    void addCloseListener(lua_State* L, const std::string& text) override;

    /// Takes the state's entry, then the nine methods.
    void registerFunctions(lua_State* L, int index) override;
    /// Disconnects the close listeners, hands the window's close to the GUI thread and lets the
    /// window go; then the methods' registrations go.
    void unregisterFunctions(lua_State* L) override;

    /// Makes the framed window, a child of `parent` (may be empty), with a new instance of the
    /// plug-in's look and feel on its root pane. Not opened.
    virtual void createWindow(const std::shared_ptr<tarsel::glint::components::Window>& parent);
    /// std::runtime_error "Window not accessable" without a window.
    WindowPtr getWindow() const;

    /// Runs a listener's or a button's text in the entry's state: compiled anew, run protected,
    /// every failure dropped, the stack left as it was. The lock not had in time throws
    /// DeadLockException to the sender of the event.
    static void runDroppingFailures(const ScriptStateEntry& entry, const std::string& text);

protected:
    LuaGwlWindow() = default;
    const ScriptStateEntry& stateEntry() const { return entry; }
    /// Keeps a listener's connection, so that the object's end can cut it before the window closes.
    void keepConnection(const boost::signals2::connection& connection);

private:
    WindowPtr window;
    ScriptStateEntry entry;
    std::mutex connectionsMutex;
    std::vector<boost::signals2::connection> connections;  // guarded by connectionsMutex
};

}  // namespace gwl::scripts::objects
