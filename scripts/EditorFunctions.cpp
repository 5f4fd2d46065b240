#include "scripts/EditorFunctions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include <boost/regex.hpp>
#include <boost/signals2/connection.hpp>

#include "OS_Specific/linux/com/win_one4All.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "processing/GridwellPlug.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/WindowFunctions.h"
#include "scripts/objects/LuaGwlWindow.h"
#include "scripts/objects/LuaTimer.h"
#include "tarsel/com/Exception.h"
#include "tarsel/lua/LuaState.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

#ifndef GRIDWELL_SITE_DOMAIN
#error "the build names the official site's domain (GRIDWELL_SITE_DOMAIN)"
#endif

namespace gwl::scripts::api {

namespace {

using gui::components::GridwellEditor;
using gui::components::ViewIsReadyEvent;
using Clock = std::chrono::steady_clock;

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

/// The plug-in object and the editor while `use` lasts (scripts/PluginScriptCtrl.h).
processing::GridwellPlug& plugObjectOf(const PluginScriptCtrl::PlugUse& use) {
    if (!use.plug()) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "GridwellPlug == NULL");
    return *use.plug();
}

GridwellEditor& editorOf(const PluginScriptCtrl::PlugUse& use) {
    if (!use.editor()) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "GridwellEditor == NULL");
    return *use.editor();
}

/// Sleeps in steps of 100 ms until `done` or the editor wait is over; whether `done` came.
template <class Done>
bool waitForEditor(Done done) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(editorWaitMs);
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        pause(100);
    }
    return true;
}

/// An address the opener would read as an option.
bool looksLikeOption(const std::string& address) { return !address.empty() && address.front() == '-'; }

std::mutex openerMutex;
DocumentOpener installedOpener;  // guarded by openerMutex; empty: the desktop's

bool openAddress(const std::string& address) {
    DocumentOpener opener;
    {
        std::lock_guard<std::mutex> guard(openerMutex);
        opener = installedOpener;
    }
    return opener ? opener(address) : ::com::openDocument(address);
}

}  // namespace

DocumentOpener setDocumentOpener(DocumentOpener opener) {
    std::lock_guard<std::mutex> guard(openerMutex);
    return std::exchange(installedOpener, std::move(opener));
}

bool isOfficialAddress(const std::string& address) {
    static const boost::regex official(
        std::string("http://[A-Za-z0-9]*\\.") +
            boost::regex_replace(std::string(GRIDWELL_SITE_DOMAIN), boost::regex("\\."), std::string("\\\\.")) + "/.*",
        boost::regex::perl);
    try {
        return boost::regex_match(address, official);
    } catch (const std::exception&) {
        return false;  // too costly to decide: not official
    }
}

void wait(std::int32_t milliseconds, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    const std::shared_ptr<lua_State> state = context.state.lock();
    if (!state) return;
    ctrl->logCall("wait");
    if (milliseconds <= 0) return;
    // A pause never outlasts the run's deadline (a longer one ends there, stopping the script),
    // nor the instance: it looks every few milliseconds whether its plug-in closes.
    const std::chrono::nanoseconds left = tarsel::lua::timeLeft(state.get());
    const bool toTheDeadline = std::chrono::milliseconds(milliseconds) > left;
    const auto end = Clock::now() + (toTheDeadline ? left : std::chrono::milliseconds(milliseconds));
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        if (ctrl->isStopping()) throw std::runtime_error("wait: the plug-in closes");
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(5)));
    }
    if (toTheDeadline) tarsel::lua::checkDeadline(state.get());
}

void openPlugin(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    if (context.state.expired()) return;
    ctrl->logCall("openPlugin");
    {
        const PluginScriptCtrl::PlugUse use(ctrl);
        plugObjectOf(use).open();
    }
    pause(settlingMs);
}

void closePlugin(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    if (context.state.expired()) return;
    ctrl->logCall("closePlugin");
    {
        const PluginScriptCtrl::PlugUse use(ctrl);
        processing::GridwellPlug& plug = plugObjectOf(use);
        ctrl->scriptClosesPlugin();
        plug.close();
    }
    pause(settlingMs);
}

void openEditor(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    if (context.state.expired()) return;
    ctrl->logCall("openEditor");
    const PluginScriptCtrl::PlugUse use(ctrl);
    GridwellEditor& editor = editorOf(use);
    if (objects::mayTouchComponentsHere()) {
        // This thread opens the window on its next turns: it cannot wait for that here.
        editor.openStandaloneWindow();
        return;
    }
    if (editor.isOpen()) return;
    auto ready = std::make_shared<std::atomic<bool>>(false);
    const boost::signals2::scoped_connection listening =
        editor.tarsel::com::events::EventSender<ViewIsReadyEvent>::addEventListener(
            [ready](void*, const ViewIsReadyEvent&) { ready->store(true); });
    // Handed over, not waited for: the GUI thread may be waiting for this script's lock. The
    // request does nothing once this call has stopped listening (the editor may be gone then).
    const boost::signals2::connection alive = listening;
    GridwellEditor* target = &editor;
    tarsel::glint::components::getWindowToolkit().invokeLater(
        [alive, target] {
            if (alive.connected()) target->openStandaloneWindow();
        },
        0);
    if (!waitForEditor([&] { return ready->load() || editor.isOpen(); }))
        throw std::runtime_error("openEditor: the editor did not open within 10 s");
    pause(settlingMs);
}

void closeEditor(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    if (context.state.expired()) return;
    ctrl->logCall("closeEditor");
    const PluginScriptCtrl::PlugUse use(ctrl);
    GridwellEditor& editor = editorOf(use);
    // The host's close: the editor keeps its view state and closes its windows, the stand-alone
    // one too, before it returns.
    editor.close();
    if (!editor.isOpen()) return;
    if (!waitForEditor([&] { return !editor.isOpen(); }))
        throw std::runtime_error("closeEditor: the editor did not close within 10 s");
    pause(settlingMs);
}

OwnResult addTimer(const std::string& text, std::int32_t intervalMs, std::int32_t repetitions, PluginScriptCtrl* ctrl,
                   const LuaCallContext& context) {
    ctrl->logCall("addTimer");
    const std::shared_ptr<lua_State> state = context.state.lock();
    if (!state) return {};
    const std::shared_ptr<objects::LuaTimer> timer = objects::LuaTimer::create(
        ctrl->getTimerService(), context.state, context.lockProvider, text, intervalMs, repetitions);
    const std::weak_ptr<lua_State> tracked = context.state;
    auto reporter = context.errorReporter;
    timer->failureEvents().addTrackedEventListener(
        [reporter](void*, const objects::TimerExecFailed& failed) {
            if (reporter)
                reporter(failed.message);
            else
                std::fprintf(stderr, "Gridwell: a script timer failed: %s\n", failed.message.c_str());
        },
        tracked);
    return {};
}

void openUrl(const std::string& address, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    inEditorWindow("openUrl", ctrl, context, [&](const EditorWindow&) {
        if (looksLikeOption(address)) throw std::runtime_error("openUrl: an address may not begin with '-'");
        if (!isOfficialAddress(address)) {
            const std::string question = "You are going to visit the url '" + address + "'." +
                                         " Which is not an official Gridwell site. Do you want to proceed?";
            if (::com::showMessageBox("Gridwell", question, 1) != 1) return;
        }
        openAddress(address);  // what the opener makes of it is not looked at
    });
}

}  // namespace gwl::scripts::api
