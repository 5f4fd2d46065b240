// The bridge executable: started by the plug-in with a bridge session's name as its argument
// (argv[1]), it opens that session, hosts the plug-ins the plug-in asks for and runs the
// toolkit's GUI thread (the bridged editors' windows and their idle) until the plug-in's process
// is gone or the session closes. Nothing escapes main: a failure is reported on standard error
// and ends the process with a non-zero code.
#include <cstdio>
#include <exception>
#include <memory>

#include "gui/components/interprocess/WindowSession.h"
#include "processing/interprocess/BridgeSession.h"
#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/pluginTypes/PluginFactory.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <session name>\n", argc > 0 ? argv[0] : "Gridwell.bridge");
        return 2;
    }
    try {
        // This process is the bridge: a plug-in it cannot load is not bridged again.
        gwl::processing::PluginFactory::instance().setBridgeProcess(true);
        gwl::processing::interprocess::BridgeSessionManager::getInstance().setInsideBridge(true);
        gwl::gui::components::interprocess::registerWindowSessions();
        // The editors' windows live on the toolkit's GUI thread, from now until the bridge ends.
        auto gui = tarsel::glint::components::getWindowToolkit().startTimerService();
        auto session = std::make_unique<gwl::processing::interprocess::BridgeSession>(argv[1]);
        session->mainLoop();
        session->close();
        session.reset();
        gui.reset();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Gridwell.bridge: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Gridwell.bridge: unknown failure\n");
    }
    return 1;
}
