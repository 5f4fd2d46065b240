// What only a hosted plug-in's model object offers the editor and the scripts: its editor
// window, whether it is a synth, runs in the bridge or is a script, its location, the remote
// window of a bridged plug-in and a text channel to the plug-in.
#pragma once

#include <memory>
#include <string>

namespace gwl::processing {

class IEditorWindow;
class IPluginEditorWindow;

class IPluginAdapter {
public:
    virtual ~IPluginAdapter() = default;
    virtual void openEditor(std::shared_ptr<IPluginEditorWindow> window) = 0;
    virtual void closeEditor(std::shared_ptr<IPluginEditorWindow> window) = 0;
    virtual bool hasEditor() = 0;
    /// Editor idle time, every 10 ms on the GUI thread while the editor is open.
    virtual void idle() = 0;
    virtual bool isSynth() = 0;
    /// The plug-in's name, followed by " - bridged" for a plug-in in the bridge process.
    virtual std::string getName() const = 0;
    virtual std::string getLocation() = 0;
    virtual std::shared_ptr<IEditorWindow> getRemoteWindow() = 0;
    virtual bool isBridged() = 0;
    virtual bool isScript() = 0;
    /// Runs `text` in the plug-in (a script runs it as code) and returns its answer.
    virtual std::string execute(std::string text) = 0;
};

}  // namespace gwl::processing
