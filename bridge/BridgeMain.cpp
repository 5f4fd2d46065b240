// The bridge executable: started by the plug-in with a bridge session's name as its argument
// (argv[1]), it opens that session, hosts the plug-ins the plug-in asks for and runs the
// toolkit's GUI thread (the bridged editors' windows and their idle) until the plug-in's process
// is gone or the session closes. Nothing escapes main: a failure is reported on standard error
// and ends the process with a non-zero code.
//
// The end is bounded: the plug-ins are closed for a short while, and a plug-in that hangs (in
// effClose, or still in a call it never returned from) does not keep the bridge alive after its
// plug-in process: the process then ends without waiting for it.
//
// Started with "--probe" and a plug-in's path instead, it reads that one plug-in for a scan,
// writes what it read and ends (PluginProbe.h).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "processing/interprocess/BridgeSession.h"
#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/PluginProbe.h"
#include "processing/pluginTypes/PluginFactory.h"
#if !GRIDWELL_BRIDGE_NO_EDITORS
#include "gui/components/interprocess/WindowSession.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"
#endif

namespace {

/// How long the plug-ins get to close once the bridge ends.
constexpr auto closingTime = std::chrono::milliseconds(300);

[[noreturn]] void endNow(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Threads stuck inside plug-in code may still run: no destructor of this process's statics
    // may run under them.
    std::_Exit(code);
}

/// The name this bridge goes by in its messages.
#if GRIDWELL_BRIDGE_NO_EDITORS
constexpr const char* bridgeName = gwl::processing::interprocess::BridgeSessionManager::executableName32;
#else
constexpr const char* bridgeName = gwl::processing::interprocess::BridgeSessionManager::executableName;
#endif

}  // namespace

int main(int argc, char** argv) {
    // A scan's reading of one plug-in (PluginProbe.h): the process ends right after it, whatever
    // the plug-in left running.
    if (argc == 3 && std::string(argv[1]) == gwl::processing::interprocess::pluginProbe::option)
        endNow(gwl::processing::interprocess::pluginProbe::probeHere(argv[2]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <session name>\n", argc > 0 ? argv[0] : bridgeName);
        return 2;
    }
    try {
        // This process is the bridge: a plug-in it cannot load is not bridged again.
        gwl::processing::PluginFactory::instance().setBridgeProcess(true);
        gwl::processing::interprocess::BridgeSessionManager::getInstance().setInsideBridge(true);
#if GRIDWELL_BRIDGE_NO_EDITORS
        // A bridge for another processor architecture is built without the window toolkit: its
        // plug-ins run without editors.
        std::shared_ptr<void> gui;
#else
        gwl::gui::components::interprocess::registerWindowSessions();
        // The editors' windows live on the toolkit's GUI thread, from now until the bridge ends.
        auto gui = tarsel::glint::components::getWindowToolkit().startTimerService();
#endif
        auto session = std::make_shared<gwl::processing::interprocess::BridgeSession>(argv[1]);
        session->mainLoop();
        session->close();
        const bool closed = session->releasePluginSessions(std::chrono::steady_clock::now() + closingTime);
        if (!closed) std::fprintf(stderr, "%s: a plug-in did not close in time; ending without it\n", bridgeName);
        // The session itself goes aside too: its worker may be serving a plug-in that hangs in
        // its loading.
        auto released = std::make_shared<std::promise<void>>();
        auto done = released->get_future();
        std::thread([session = std::move(session), released]() mutable {
            session.reset();
            released->set_value();
        }).detach();
        if (closed && done.wait_for(closingTime) == std::future_status::ready) gui.reset();
        endNow(0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", bridgeName, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unknown failure\n", bridgeName);
    }
    endNow(1);
}
