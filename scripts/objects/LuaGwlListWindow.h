// The list window of a script: a framed window with a list of text lines in a scroll pane and a
// row of buttons below it. The script fills and reads the list (positions from 1), adds buttons
// whose presses run Lua text and listens to the user's selection (texts again, compiled anew at
// each event, their failures dropped).
//
// Threads: the list belongs to the GUI thread. "add" always hands its lines to the GUI thread
// (50 ms later); a removal called elsewhere is handed there too, and the reads and the buttons
// work on the GUI thread only (elsewhere they raise the main-thread error). Every position a script
// gives is checked against the list as it is when the work runs.
#pragma once

#include <atomic>
#include <cstddef>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scripts/objects/LuaGwlWindow.h"

namespace tarsel::glint::components {
class Panel;
class ScrollPane;
template <class T>
class List;
}  // namespace tarsel::glint::components

namespace gwl::scripts::objects {

class LuaGwlListWindowBase : public LuaGwlWindow {
public:
    virtual void add(lua_State* L, const std::string& text) = 0;
    virtual void remove(lua_State* L, const std::string& text) = 0;
    virtual std::string getSelection(lua_State* L) = 0;
    virtual std::int32_t getNumElements(lua_State* L) = 0;
    virtual std::string getElementAt(lua_State* L, std::int32_t index) = 0;
    virtual void addButton(lua_State* L, const std::string& label, const std::string& text) = 0;
    virtual void addSelectionListener(lua_State* L, const std::string& text) = 0;
    virtual std::int32_t getSelectedIndex(lua_State* L) = 0;
    virtual void removeElementAt(lua_State* L, std::int32_t index) = 0;

    void registerFunctions(lua_State* L, int index) override;
    void unregisterFunctions(lua_State* L) override;

    /// Whether the identity is in the tables of the nine list methods (tests).
    static bool isRegistered(const std::string& uid);
};

class LuaGwlListWindow : public LuaGwlListWindowBase {
public:
    using ListPtr = std::shared_ptr<tarsel::glint::components::List<std::string>>;

    static constexpr const char* metatableName = "list_window";
    /// How long after "add" its lines reach the list.
    static constexpr int addDelayMs = 50;

    LuaGwlListWindow() = default;
    ~LuaGwlListWindow() override;

    /// A new list window object whose table is left on top of the stack, its window a child of
    /// `parent` (built, not opened). Lua errors of the push pass (call it protected); the window's
    /// failures pass after the push.
    static std::shared_ptr<LuaGwlListWindow> create(lua_State* L,
                                                    const std::shared_ptr<tarsel::glint::components::Window>& parent);

    /// The lines a list window shows and has waiting at most, and the bytes waiting: each is the
    /// host's memory, outside the script's.
    static constexpr std::size_t mostLines = 10'000;
    static constexpr std::size_t mostWaitingBytes = std::size_t{16} * 1024 * 1024;
    /// std::length_error "add: a list window holds at most 10000 lines" past the bounds.
    void add(lua_State* L, const std::string& text) override;
    void remove(lua_State* L, const std::string& text) override;
    std::string getSelection(lua_State* L) override;
    std::int32_t getNumElements(lua_State* L) override;
    std::string getElementAt(lua_State* L, std::int32_t index) override;
    void addButton(lua_State* L, const std::string& label, const std::string& text) override;
    void addSelectionListener(lua_State* L, const std::string& text) override;
    std::int32_t getSelectedIndex(lua_State* L) override;
    void removeElementAt(lua_State* L, std::int32_t index) override;

    /// The window, its list in a scroll pane in the centre and the button pane at the bottom.
    void createWindow(const std::shared_ptr<tarsel::glint::components::Window>& parent) override;
    /// The button pane made here (a centred flow of gaps 5 and 5).
    std::shared_ptr<tarsel::glint::components::Panel> createButtonPane();
    /// "add"'s work on the GUI thread: every line of the text (runs of line feeds split once) as
    /// an element at the end, then the last one scrolled into view. Drops every failure.
    void appendLines(const std::string& text) noexcept { appendTexts({text}); }
    /// The same for the texts of several adds, in their order, with one layout for all.
    void appendTexts(const std::vector<std::string>& texts) noexcept;

    /// A button's press: runs its text in the entry's state (failures dropped).
    static void runButtonAction(const ScriptStateEntry& entry, const std::string& text);
    /// A selection event: runs the listener's text in the entry's state (failures dropped).
    static void runSelectionListener(const ScriptStateEntry& entry, const std::string& text);

    ListPtr getList() const { return list; }
    std::shared_ptr<tarsel::glint::components::Panel> getButtonPane() const { return buttonPane; }

private:
    ListPtr requireList() const;
    /// Runs `change` on the list at once on the GUI thread, or hands it there.
    template <class Change>
    void changeOnGuiThread(Change change);
    void removeAt(int modelIndex);

    std::shared_ptr<tarsel::glint::components::ScrollPane> scrollPane;
    std::shared_ptr<tarsel::glint::components::Panel> buttonPane;
    ListPtr list;
    /// Lines shown (written on the GUI thread) and lines and bytes handed there not yet shown.
    std::atomic<std::size_t> shownLines{0};
    std::atomic<std::size_t> waitingLines{0};
    std::atomic<std::size_t> waitingBytes{0};
    /// The texts added and not yet handed to the GUI thread's list: one hand-over takes all that
    /// came meanwhile, so that a script's many adds cost one layout of the list, not one each.
    std::mutex pendingLock;
    std::vector<std::string> pending;  // guarded by pendingLock
};

}  // namespace gwl::scripts::objects
