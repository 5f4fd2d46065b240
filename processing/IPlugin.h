// What every plug-in node offers the model, the editor and the scripts, whatever runs behind it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace processing::parameter {
class Parameter;
}

namespace gwl::processing {

class APluginImpl;
class IEditorWindow;

class IPlugin {
public:
    virtual ~IPlugin() = default;
    virtual bool isSynth() = 0;
    virtual bool hasEditor() = 0;
    virtual void openEditor(const std::shared_ptr<IEditorWindow>& window) = 0;
    virtual void closeEditor(const std::shared_ptr<IEditorWindow>& window) = 0;
    virtual void idle() = 0;
    /// The editor window's position, normalised to the screen ("editor_X", "editor_Y").
    virtual std::shared_ptr<::processing::parameter::Parameter> getEditorXParameter() = 0;
    virtual std::shared_ptr<::processing::parameter::Parameter> getEditorYParameter() = 0;
    virtual std::int32_t getNumPrograms() = 0;
    virtual std::string getProgramName(std::int32_t index) = 0;
    virtual void setProgram(std::int32_t index) = 0;
    virtual std::int32_t getProgram() = 0;
    /// The implementation; empty for nodes that have none.
    virtual std::shared_ptr<APluginImpl> getImpl() = 0;
    virtual std::string getName() = 0;
};

}  // namespace gwl::processing
