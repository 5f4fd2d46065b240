// How the bridge's plug-in code reaches the window sessions of bridged editors. A window session
// shows a toolkit window, and the toolkit sits above the plug-in code, so the GUI layer makes the
// sessions through the two factories below, which a program installs at start
// (`gwl::gui::components::interprocess::registerWindowSessions`). A program without them offers
// no editor windows across the bridge: the bridge answers an empty window-session name and a
// bridged plug-in has no remote window.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "processing/pluginTypes/APluginImpl.h"

namespace gwl::processing::interprocess {

/// The bridge side of a window session, as a hosted plug-in's delegate uses it.
class IWindowSessionHost {
public:
    virtual ~IWindowSessionHost() = default;
    /// The name under which the plug-in side opens the session ("ws-<id>").
    virtual std::string getSessionName() const = 0;
    /// The real window the plug-in's editor is shown in: made on first use, and anew after the
    /// previous one closed.
    virtual std::shared_ptr<IEditorWindow> getEditorWindow() = 0;
    /// Calls `idle` on every tick of the current window's 25 ms timer while that window lives.
    virtual void connectIdle(std::function<void()> idle) = 0;
};

using WindowSessionHostFactory = std::function<std::shared_ptr<IWindowSessionHost>()>;
/// Makes the plug-in side of the window session `name`; what opening the session throws passes.
using RemoteWindowFactory = std::function<std::shared_ptr<IEditorWindow>(const std::string& name)>;

/// Installs the factories (an empty function removes one). Any thread.
void setWindowSessionFactories(WindowSessionHostFactory host, RemoteWindowFactory remote);
/// A new window session host; empty when no factory is installed.
std::shared_ptr<IWindowSessionHost> createWindowSessionHost();
/// The plug-in side of the window session `name`; empty when no factory is installed.
std::shared_ptr<IEditorWindow> createRemoteWindow(const std::string& name);

}  // namespace gwl::processing::interprocess
