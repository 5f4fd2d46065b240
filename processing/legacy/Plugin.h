// The graph node of a hosted plug-in as the first generation wrote it into saved states: an
// abstract node that hosts its plug-in itself (no implementation behind it). Old states are read
// into it as they are, not converted; it then works in the graph beside the second generation's
// nodes and offers the same plug-in interface, so adapters, the editor and the scripts handle both
// alike. A legacy node has no implementation: `getImpl` is empty.
//
// It keeps the plug-in record, the vendor text, the status text and the editor-state parameters
// "editor_X" and "editor_Y" (0.72 at construction, never "not set") and "editor_visibility" (0).
// A change of either position parameter sends "editor-position" with the point (x, y).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>

#include "com/events/ListenerList.h"
#include "com/Serializable.h"
#include "processing/IPlugin.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/MidiEventProcessor.h"
#include "processing/parameter/HasParameter.h"
#include "processing/pluginTypes/PluginInfo.h"

namespace processing {

class Plugin : public ProcessAdapter,
               public parameter::HasParameter,
               public MidiEventProcessor,
               public gwl::processing::IPlugin,
               public com::Serializable {
public:
    using Parameter = parameter::Parameter;

    /// A node for the plug-in at `location` with that many pins; the record holds only the location.
    Plugin(const std::shared_ptr<gwl::processing::IHostInfo>& hostInfo, const std::string& location,
           std::uint64_t numInputs, std::uint64_t numOutputs);
    /// Only for loading: no parameters of its own.
    Plugin();
    ~Plugin() override;

    std::string getStatusText() override { return statusText; }

    /// Whether the plug-in behind the node could be loaded.
    virtual bool isValid() = 0;
    virtual std::int32_t getUid() { return pluginInfo.uid; }
    virtual void setUid(std::int32_t uid) { pluginInfo.uid = uid; }
    virtual std::int32_t getPluginType() { return pluginInfo.plugin_type; }
    virtual void setPluginType(const std::int32_t& type) { pluginInfo.plugin_type = type; }
    virtual bool setSynth(bool synth) {
        pluginInfo.is_synth = synth ? 1 : 0;
        return synth;
    }
    virtual bool canReceiveMidi() = 0;

    bool isSynth() override { return pluginInfo.is_synth != 0; }
    void openEditor(const std::shared_ptr<gwl::processing::IEditorWindow>&) override {}
    void closeEditor(const std::shared_ptr<gwl::processing::IEditorWindow>&) override {}
    void idle() override {}
    std::shared_ptr<Parameter> getEditorXParameter() override { return editorX; }
    std::shared_ptr<Parameter> getEditorYParameter() override { return editorY; }
    std::int32_t getNumPrograms() override { return 0; }
    std::string getProgramName(std::int32_t) override { return ""; }
    void setProgram(std::int32_t) override {}
    std::int32_t getProgram() override { return -1; }
    std::shared_ptr<gwl::processing::APluginImpl> getImpl() override { return nullptr; }
    std::string getName() override { return pluginInfo.name; }

    const PluginInfo& getPluginInfo() const { return pluginInfo; }
    const std::string& getVendorText() const { return vendorText; }
    std::shared_ptr<Parameter> getEditorVisibilityParameter() const { return editorVisibility; }

    /// Class version 0. Bodies in the .cpp, for the text archives.
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

protected:
    std::string statusText;
    PluginInfo pluginInfo;
    std::string vendorText;
    std::shared_ptr<Parameter> editorX;
    std::shared_ptr<Parameter> editorY;
    std::shared_ptr<Parameter> editorVisibility;

private:
    void connectEditorListeners();
    void sendEditorPosition();

    com::events::ScopedValueChangedConnection editorXConnection;
    com::events::ScopedValueChangedConnection editorYConnection;
};

}  // namespace processing

BOOST_SERIALIZATION_ASSUME_ABSTRACT(processing::Plugin)
BOOST_CLASS_VERSION(processing::Plugin, 0)
