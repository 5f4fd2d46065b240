// The script controller of one plug-in instance: the Lua state in which the editor's scripts run
// (with the table "gwl" of script functions), the script lock that every run on that state holds,
// and the scripts' persistent pairs, which the plug-in object writes into the saved state.
//
// Threads: a run takes the script lock (recursive, timed, 30 s) for as long as it runs; whoever
// else runs Lua code on the state takes it through getLock. Script functions never take it: they
// run inside the lock of the run that called them. The persistent pairs have a lock of their own
// (the GUI thread, timers, Lua plug-ins on audio threads and the host's chunk threads use them);
// the verbose flag is atomic and the last call's name has a lock that is only tried.
//
// Closing: the plug-in object calls close before it goes. From then on the script lock is refused
// (timers and deferred texts of the controller's state do nothing), the instance's script timers
// are stopped and their thread joined, and once no script function uses the plug-in object or the
// editor any longer (PlugUse) the controller lets go of both; a script function that comes later
// fails with "GridwellPlug == NULL". close returns within closeBound whatever the scripts do.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <lua5.2/lua.hpp>

#include "processing/IScriptCtrl.h"
#include "scripts/LuaCallContext.h"
#include "scripts/ScriptLock.h"
#include "scripts/ScriptTimerService.h"

namespace gwl::gui::components {
class GridwellEditor;
}

namespace gwl::scripts {

/// A new Lua state that closes when the last pointer to it goes, with every standard library
/// opened when `openLibs` (the plug-in scripts' guarded libraries, whose refusal of finalizers
/// speaks of editor scripts here). The script functions bound in it are unbound before it
/// closes. Throws std::bad_alloc when Lua cannot make a state.
std::shared_ptr<lua_State> createLuaState(bool openLibs);

class PluginScriptCtrl : public processing::IScriptCtrl, public std::enable_shared_from_this<PluginScriptCtrl> {
public:
    explicit PluginScriptCtrl(bool reducedApi);
    ~PluginScriptCtrl() override;
    PluginScriptCtrl(const PluginScriptCtrl&) = delete;
    PluginScriptCtrl& operator=(const PluginScriptCtrl&) = delete;

    /// Binds the controller to the plug-in object and its editor and makes the Lua state with the
    /// script functions and "view". Nothing for a null plug-in object; IllegalStateException
    /// "GridwellEditor = NULL" when it has no editor (then no state is made).
    void init(processing::GridwellPlug* plugObject) override;

    /// Registers the reduced (`reducedApi`) or the full set of script functions into the global
    /// table "gwl" of the context's state (kept when it is a table, made otherwise) and, with
    /// `withView`, the view object "view". Leaves the value "gwl" had before on the stack. Nothing
    /// happens when the state has gone.
    void registerApi(const LuaCallContext& context, bool reducedApi, bool withView);
    /// The reduced set for a Lua plug-in's state (processing::IScriptCtrl).
    void registerApi(std::weak_ptr<lua_State> state, std::function<std::shared_ptr<void>()> lockProvider,
                     std::function<void(const std::string&)> errorReporter, std::weak_ptr<void> owner) override;

    /// Runs Lua text (a file) on the controller's state under the script lock. DeadLockException
    /// "deadlock exception" when the lock is not had within 30 s; ExecutionFailed with Lua's text
    /// when the chunk fails; IllegalStateException when the controller has no state.
    void executeString(const std::string& text) override;
    void executeFile(const std::string& path) override;
    /// Under the script lock, as executeString.
    void addModuleFolder(const std::string& folder) override;

    /// A handle that holds the script lock until its last copy goes (on any thread); it keeps a
    /// controller held by a shared pointer alive. DeadLockException "PluginScriptCtrl: deadlock
    /// exception" when not had within 30 s.
    std::shared_ptr<void> getLock();

    /// What close waits for the scripts at most.
    static constexpr std::chrono::milliseconds closeBound{1500};
    /// The deadline of every run on the controller's state (the GUI thread's scripts, timers,
    /// deferred texts): the plug-in scripts' own. A run that passes it is stopped with a Lua error.
    static constexpr std::chrono::milliseconds defaultRunBudget{10'000};
    static std::chrono::milliseconds runBudget();
    /// Tests shorten it (0: the default again).
    static void setRunBudget(std::chrono::milliseconds budget) { runBudgetMs.store(budget.count()); }

    /// The plug-in object and its editor for as long as it lives; both null once the controller
    /// was closed (or before init). Script functions use them only through one.
    class PlugUse {
    public:
        explicit PlugUse(PluginScriptCtrl* ctrl);
        ~PlugUse();
        PlugUse(const PlugUse&) = delete;
        PlugUse& operator=(const PlugUse&) = delete;
        processing::GridwellPlug* plug() const { return plugObject; }
        gui::components::GridwellEditor* editor() const { return editorObject; }

    private:
        PluginScriptCtrl* ctrl;
        processing::GridwellPlug* plugObject = nullptr;
        gui::components::GridwellEditor* editorObject = nullptr;
    };

    /// Stops the instance's scripts' work (see above) and lets go of the plug-in object and its
    /// editor. Any thread but a script's own; returns within closeBound.
    void close() override;
    bool isClosed() const { return closed.load(); }
    /// Closed, or its instance closes: the host's effClose marks the plug-in object closed at
    /// once, but its end comes to the GUI thread only once that thread is free. Runs are stopped
    /// from then on.
    bool isStopping() const { return stopping.load(); }
    /// How often a run of the controller's own state looks whether the host closed the instance.
    static constexpr std::chrono::milliseconds closeWatchInterval{10};
    /// A script closes the plug-in object itself (gwl.closePlugin): that is not the host's close,
    /// and the runs under way are not stopped for it.
    void scriptClosesPlugin() { watchedOpen = false; }
    /// Texts that runOnUIThread may have waiting for the GUI thread at once, and their bytes.
    static constexpr std::size_t maxDeferredTexts = 1024;
    static constexpr std::size_t maxDeferredBytes = std::size_t{16} * 1024 * 1024;
    static constexpr const char* deferredBoundText =
        "runOnUIThread: too many texts are waiting for the GUI thread (at most 1024 and 16 MiB)";
    /// Counts a text posted for the GUI thread; false (nothing counted) past the bounds.
    bool admitDeferred(std::size_t bytes);
    /// A posted text has run or was dropped.
    void deferredDone(std::size_t bytes);

    /// The instance's script timers.
    const std::shared_ptr<ScriptTimerService>& getTimerService() const { return timerService; }

    /// Unguarded: for tests and diagnostics only.
    processing::GridwellPlug* getPlug() const { return plug.load(); }
    gui::components::GridwellEditor* getEditor() const { return editor.load(); }
    /// The controller's Lua state; empty before init made it.
    std::shared_ptr<lua_State> getLuaState() const { return luaState; }
    /// The context the controller's own state was registered with.
    const LuaCallContext& getContext() const { return context; }
    bool hasReducedApi() const { return reducedApi; }

    /// The call hook of the script functions: keeps the name as the last call's name. The verbose
    /// flag that `verbose` sets changes nothing else yet.
    void logCall(std::string_view name);
    void setVerbose(bool on) { verbose.store(on); }
    bool isVerbose() const { return verbose.load(); }
    /// The last call's name (for diagnostics and tests).
    std::string getLastCallName();

    // The persistent pairs: keys ascending, the values of one key in the order they were set.
    // They live outside every script's memory and travel in every save, so the pairs of an
    // instance (its editor scripts' and its Lua plug-ins' together) hold at most
    // maxPersistBytes, counting each pair's key and value.
    static constexpr std::size_t maxPersistBytes = std::size_t{16} * 1024 * 1024;
    static constexpr const char* persistBoundText =
        "setPersistData: the persistent data of this plug-in would pass 16 MiB";
    Pairs getPersistPairs() override;
    /// Pairs beyond the bound (a damaged or foreign state) are dropped, with one line on
    /// standard error.
    void setPersistPairs(const Pairs& pairs) override;
    /// The values of `key`, in their order.
    std::vector<std::string> getPersistValues(const std::string& key);
    /// Replaces the values of `key` by `values` (none: the key goes). std::length_error
    /// `persistBoundText` when the pairs would pass the bound; the key then has no values.
    void setPersistValues(const std::string& key, const std::vector<std::string>& values);
    /// The bytes the pairs of every key but `key` take now.
    std::size_t persistBytesBesides(const std::string& key);

private:
    using PersistLock = std::timed_mutex;

    /// Counts a run of the controller's own state in (`starts`) or out. While runs are under way
    /// in an instance that the host has opened, a watch on the instance's timer thread looks
    /// whether the host closes it, and stops the runs then: a script that holds the GUI thread
    /// would otherwise hold the instance's end there until its deadline.
    void watchRuns(bool starts);
    /// Stops what runs in the controller's state and the Lua plug-ins' states, now and later.
    void stopRuns();
    class WatchedRun;

    std::multimap<std::string, std::string> persistData;  // guarded by persistLock
    std::size_t persistBytes = 0;                         // guarded by persistLock
    PersistLock persistLock;
    std::atomic<bool> verbose{false};
    const bool reducedApi;
    ScriptLock scriptLock;
    std::mutex lastCallLock;
    std::string lastCallName;  // guarded by lastCallLock
    static inline std::atomic<long long> runBudgetMs{0};
    std::mutex deferredLock;
    std::size_t deferredTexts = 0;  // guarded by deferredLock
    std::size_t deferredBytes = 0;  // guarded by deferredLock
    std::atomic<processing::GridwellPlug*> plug{nullptr};
    std::atomic<gui::components::GridwellEditor*> editor{nullptr};
    std::atomic<bool> closed{false};
    std::atomic<bool> stopping{false};
    std::mutex watchLock;
    int watchedRuns = 0;                   // guarded by watchLock
    std::uint64_t watchTimer = 0;          // guarded by watchLock
    std::atomic<bool> watchedOpen{false};  // the instance was open when the watch began
    /// The Lua plug-ins' states that registered the script functions: close stops what runs in
    /// them too (a tick of a Lua plug-in's timer).
    std::mutex registeredLock;
    std::vector<std::weak_ptr<lua_State>> registeredStates;  // guarded by registeredLock
    /// Script functions inside a PlugUse now.
    std::atomic<int> plugUsers{0};
    const std::shared_ptr<ScriptTimerService> timerService = ScriptTimerService::create();
    LuaCallContext context;
    // Last: it goes first, and with it every script function bound in it.
    std::shared_ptr<lua_State> luaState;
};

/// Makes GridwellPlug make its controllers as PluginScriptCtrl (the reduced set). The plug-ins
/// call it before they make their first instance.
void installScriptCtrlFactory();

}  // namespace gwl::scripts
