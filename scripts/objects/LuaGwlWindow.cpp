#include "scripts/objects/LuaGwlWindow.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "gui/components/ui/GwlLookAndFeel.h"
#include "scripts/objects/LuaGwlObject.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"
#include "tarsel/lua/LuaState.h"

namespace gwl::scripts::objects {

namespace {

namespace glint = tarsel::glint::components;

using WindowMethods =
    MethodList<ObjectMethod<LuaGwlWindowBase, "open", &LuaGwlWindowBase::open>,
               ObjectMethod<LuaGwlWindowBase, "setSize", &LuaGwlWindowBase::setSize>,
               ObjectMethod<LuaGwlWindowBase, "setLocation", &LuaGwlWindowBase::setLocation>,
               ObjectMethod<LuaGwlWindowBase, "getSize", &LuaGwlWindowBase::getSize>,
               ObjectMethod<LuaGwlWindowBase, "getLocation", &LuaGwlWindowBase::getLocation>,
               ObjectMethod<LuaGwlWindowBase, "setTitle", &LuaGwlWindowBase::setTitle>,
               ObjectMethod<LuaGwlWindowBase, "getTitle", &LuaGwlWindowBase::getTitle>,
               ObjectMethod<LuaGwlWindowBase, "close", &LuaGwlWindowBase::close>,
               ObjectMethod<LuaGwlWindowBase, "addCloseListener", &LuaGwlWindowBase::addCloseListener>>;

constexpr const char* windowFailed = "failed: ";
constexpr const char* windowFailedUnknown = "failed: unkown error";
constexpr const char* windowConnecting = "connecting failed: ";
constexpr const char* windowConnectingUnknown = "connecting failed: unkown error";

/// A window smaller than this on either side is packed by its first open.
constexpr double smallestUnpacked = 10.0;

}  // namespace

bool mayTouchComponentsHere() { return glint::getWindowToolkit().mayTouchWindowsHere(); }

void requireComponentThread(lua_State* L) {
    if (!mayTouchComponentsHere()) raiseObjectError(L, mainThreadText);
}

// ---- binding base ----------------------------------------------------------------------------

void LuaGwlWindowBase::registerFunctions(lua_State* L, int index) {
    tarsel::lua::ALuaObject::registerFunctions(L, index);
    WindowMethods::registerIn(L, index, this);
}

void LuaGwlWindowBase::unregisterFunctions(lua_State* L) {
    WindowMethods::unregister(getUID());
    tarsel::lua::ALuaObject::unregisterFunctions(L);
}

bool LuaGwlWindowBase::isRegistered(const std::string& uid) { return WindowMethods::isRegistered(uid); }

// ---- the window ------------------------------------------------------------------------------

LuaGwlWindow::~LuaGwlWindow() {
    std::lock_guard<std::mutex> guard(connectionsMutex);
    for (auto& connection : connections) connection.disconnect();
}

void LuaGwlWindow::registerFunctions(lua_State* L, int index) {
    entry = ScriptStateEntry::of(L);
    LuaGwlWindowBase::registerFunctions(L, index);
}

void LuaGwlWindow::unregisterFunctions(lua_State* L) {
    // Lua collects the table, perhaps on a timer's thread and always inside Lua: the listeners
    // go first, so that the close below runs no Lua text, and the close itself is the GUI thread's.
    {
        std::lock_guard<std::mutex> guard(connectionsMutex);
        for (auto& connection : connections) connection.disconnect();
        connections.clear();
    }
    if (WindowPtr closing = std::exchange(window, nullptr)) {
        glint::getWindowToolkit().invokeLater([closing] { closing->close(); }, 0);
    }
    LuaGwlWindowBase::unregisterFunctions(L);
}

void LuaGwlWindow::createWindow(const std::shared_ptr<glint::Window>& parent) {
    WindowPtr made = glint::FramedWindow::create(parent);
    window = made;
    glint::ui::UIManager::getInstance().installLookAndFeel(made->getRootPane(),
                                                           gui::components::ui::GwlLookAndFeel::create());
}

LuaGwlWindow::WindowPtr LuaGwlWindow::getWindow() const {
    if (!window) throw std::runtime_error(notAccessibleText);
    return window;
}

void LuaGwlWindow::keepConnection(const boost::signals2::connection& connection) {
    std::lock_guard<std::mutex> guard(connectionsMutex);
    // Connections of listeners that went meanwhile are let go.
    std::erase_if(connections, [](const boost::signals2::connection& c) { return !c.connected(); });
    connections.push_back(connection);
}

void LuaGwlWindow::open(lua_State* L) {
    guardedCall(L, windowFailed, windowFailedUnknown, [this] {
        const WindowPtr shown = getWindow();
        const tarsel::glint::Rectangle at = shown->getWindowBounds();
        // Never placed by the script: over the middle of the parent window.
        if (at.x == 0 || at.y == 0) shown->setLocationRelativeTo(nullptr);
        const tarsel::glint::Rectangle sized = shown->getWindowBounds();
        if (sized.width < smallestUnpacked || sized.height < smallestUnpacked) shown->pack();
        shown->open();
    });
}

void LuaGwlWindow::setSize(lua_State* L, std::int32_t width, std::int32_t height) {
    guardedCall(L, windowFailed, windowFailedUnknown,
                [&] { getWindow()->setWindowSize(tarsel::glint::Dimension(width, height)); });
}

void LuaGwlWindow::setLocation(lua_State* L, std::int32_t x, std::int32_t y) {
    guardedCall(L, windowFailed, windowFailedUnknown,
                [&] { getWindow()->setWindowLocation(tarsel::glint::Point2D(x, y)); });
}

FloatPair LuaGwlWindow::getSize(lua_State* L) {
    return guardedCall(L, windowFailed, windowFailedUnknown, [this] {
        const tarsel::glint::Rectangle at = getWindow()->getWindowBounds();
        return FloatPair(static_cast<float>(at.width), static_cast<float>(at.height));
    });
}

FloatPair LuaGwlWindow::getLocation(lua_State* L) {
    return guardedCall(L, windowFailed, windowFailedUnknown, [this] {
        const tarsel::glint::Rectangle at = getWindow()->getWindowBounds();
        return FloatPair(static_cast<float>(at.x), static_cast<float>(at.y));
    });
}

void LuaGwlWindow::setTitle(lua_State* L, const std::string& title) {
    guardedCall(L, windowFailed, windowFailedUnknown, [&] { getWindow()->setTitle(title); });
}

std::string LuaGwlWindow::getTitle(lua_State* L) {
    return guardedCall(L, windowFailed, windowFailedUnknown, [this] { return getWindow()->getTitle(); });
}

void LuaGwlWindow::close(lua_State* L) {
    guardedCall(L, windowConnecting, windowConnectingUnknown, [this] { getWindow()->close(); });
}

void LuaGwlWindow::addCloseListener(lua_State* L, const std::string& text) {
    guardedCall(L, windowConnecting, windowConnectingUnknown, [&] {
        const WindowPtr target = getWindow();
        const std::weak_ptr<void> owner = std::weak_ptr<tarsel::lua::ALuaObject>(weak_from_this());
        keepConnection(target->addOnCloseListener(
            [entry = entry, text](void*, const glint::OnCloseEvent&) { runDroppingFailures(entry, text); }, owner));
    });
}

void LuaGwlWindow::runDroppingFailures(const ScriptStateEntry& entry, const std::string& text) {
    const ScriptStateEntry::Held held = entry.enter();  // its failure reaches the event's sender
    if (!held) return;
    lua_State* L = held.L;
    const int top = lua_gettop(L);
    try {
        tarsel::lua::runProtected(L, [&text](lua_State* S) {
            const char* chars = text.c_str();
            // Source text only: Lua does not check precompiled chunks.
            if (luaL_loadbufferx(S, chars, std::strlen(chars), chars, "t") == LUA_OK) lua_pcall(S, 0, 0, 0);
        });
    } catch (...) {
        // The text's failures are dropped, whatever they are.
    }
    lua_settop(L, top);
}

}  // namespace gwl::scripts::objects
