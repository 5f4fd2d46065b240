// The graph node of one hosted plug-in (a VST 2.x plug-in in this process, a bridged one, or a
// Lua script). The node does no plug-in work itself: it holds the implementation the plug-in
// factory chose and gives it what every processor of the graph has: two-channel input and output
// pins, a block step, parameters, MIDI in and out, a status text and a saved record. It also keeps
// what belongs to the plug-in's place in the circuit: its plug-in record, the editor-state
// parameters "editor_X", "editor_Y" and "editor_visibility", and the switch that stops processing
// after a restore whose channel counts no longer fit.
//
// Threads: `process`, the MIDI handler and the MIDI-out forwarding run on the audio thread under
// the graph's processing lock; construction, audio set-up changes, pin changes and destruction run
// inside edit sessions or before the node is in a graph, and loading while the plug-in object
// keeps the audio thread out. The editor, programs and parameters come from the GUI thread; the
// implementation guards its plug-in against that.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>
#include <boost/signals2/connection.hpp>

#include "com/events/ListenerList.h"
#include "com/Serializable.h"
#include "processing/Frames.h"
#include "processing/IPlugin.h"
#include "processing/ProcessAdapter.h"
#include "processing/concreteAdapter/MidiEventProcessor.h"
#include "processing/parameter/HasParameter.h"
#include "processing/pluginTypes/APluginImpl.h"
#include "processing/pluginTypes/PluginInfo.h"

namespace gwl::processing {

class Plugin : public ::processing::ProcessAdapter,
               public ::processing::parameter::HasParameter,
               public ::processing::MidiEventProcessor,
               public IPlugin,
               public com::Serializable {
public:
    using Parameter = ::processing::parameter::Parameter;

    /// Creates and opens the implementation (the factory decides for type 0), makes the
    /// editor-state parameters, one pin per two channels on either side and the buffers.
    Plugin(const std::shared_ptr<IHostInfo>& hostInfo, const std::string& location, std::int32_t pluginType);
    /// Only for loading: no implementation, no pins, no editor-state parameters.
    Plugin();
    /// Closes the implementation, then releases it.
    ~Plugin() override;

    /// Suspends the implementation, rebuilds the buffers, passes the set-up and resumes.
    void onAudioSetupChanged() override;
    /// The plug-in's initial delay: delay compensation covers hosted plug-ins too.
    std::uint64_t getLatency() override { return latency.load(std::memory_order_relaxed); }
    /// The implementation's error text; "" while the plug-in is fine.
    std::string getStatusText() override;
    /// One block: inputs from the active input pins (silence otherwise), the outputs cleared, the
    /// plug-in called (while processing is on), one block pushed on every output pin. Nothing the
    /// plug-in throws leaves it: that block is silent and the failure is reported once.
    void process(std::uint32_t n) override;

    std::shared_ptr<Parameter> getParameter(std::uint64_t index) override;
    std::uint64_t numParameters() override { return parameters.size(); }

    /// The node's MIDI (after the channel filter) goes to the implementation.
    void onMidiEvents(tarsel::dsp::IMidiEvents* events) override;

    bool isSynth() override { return pluginInfo.is_synth != 0; }
    bool hasEditor() override;
    void openEditor(const std::shared_ptr<IEditorWindow>& window) override;
    void closeEditor(const std::shared_ptr<IEditorWindow>& window) override;
    void idle() override;
    std::shared_ptr<Parameter> getEditorXParameter() override { return editorX; }
    std::shared_ptr<Parameter> getEditorYParameter() override { return editorY; }
    std::int32_t getNumPrograms() override;
    std::string getProgramName(std::int32_t index) override;
    void setProgram(std::int32_t index) override;
    std::int32_t getProgram() override;
    std::shared_ptr<APluginImpl> getImpl() override { return impl; }
    std::string getName() override { return pluginInfo.name; }

    const ::processing::PluginInfo& getPluginInfo() const { return pluginInfo; }
    bool isProcessingEnabled() const { return processingEnabled; }
    std::shared_ptr<Parameter> getEditorVisibilityParameter() const { return editorVisibility; }

    /// Fills the record of the plug-in at its `location` without making a node (for the scan):
    /// identity, and `access` 1 when it could be opened, else 2.
    static void readPluginInfo(const std::shared_ptr<IHostInfo>& hostInfo, ::processing::PluginInfo& info);

    /// Looks a saved record up where the plug-ins of this process are recorded, which may give it
    /// a new location; may throw. The plug-in collection installs one: the node stands below it.
    using RecordResolver = void (*)(::processing::PluginInfo& record);
    /// Replaces the process's resolver (nullptr: saved records are used as they are).
    static void setRecordResolver(RecordResolver resolver) noexcept;

    /// Class version 0. Bodies in the .cpp, for the text archives.
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    /// Looks the record up through the record resolver, which may give it a new location.
    void refreshPluginRecord() noexcept;
    void openImpl();
    void closeImpl() noexcept;
    void initBuffers();
    /// The output pin whose block is made in the host's buffers this block (`directBlock` then
    /// wraps them), or the largest index when none is.
    std::size_t directOutput(std::uint32_t n);
    void connectEditorListeners();
    void onPropertyChanged(const tarsel::com::events::PropertyChanged& event, const APluginImpl& source);
    void sendEditorPosition();
    template <class Archive>
    void saveState(Archive& ar) const;
    template <class Archive>
    void loadState(Archive& ar);

    bool processingEnabled = true;
    ::processing::PluginInfo pluginInfo;
    std::string vendorText;
    std::shared_ptr<Parameter> editorX;
    std::shared_ptr<Parameter> editorY;
    std::shared_ptr<Parameter> editorVisibility;
    std::shared_ptr<APluginImpl> impl;
    std::vector<::processing::Frames> outputFrames;
    static inline float* noBuffers[2] = {nullptr, nullptr};
    ::processing::Frames directBlock{noBuffers, 0};
    ::processing::Frames silence;
    std::vector<float*> inputChannels;
    std::vector<float*> outputChannels;
    APluginImpl::ParameterList parameters;

    /// The plug-in's state as last saved or loaded: written instead when the plug-in cannot
    /// save, so that one node that fails does not cost the other nodes their saved state.
    mutable std::string lastGoodChunk;

    std::atomic<std::uint64_t> latency{0};
    std::atomic<bool> failureReported{false};
    // The connections to the implementation and to the editor-state parameters end with the node.
    boost::signals2::scoped_connection propertyConnection;
    boost::signals2::scoped_connection midiOutConnection;
    com::events::ScopedValueChangedConnection editorXConnection;
    com::events::ScopedValueChangedConnection editorYConnection;
};

/// The creators of the model factory: each makes a node of its plug-in type for the location.
std::shared_ptr<::processing::ProcessAdapter> createPluginNode(const std::shared_ptr<IHostInfo>& hostInfo,
                                                               const std::string& location, std::int32_t pluginType);

/// Registers the plug-in node creators ("unknown-plugin.Plugin", "vst2x.Plugin", "vst3x.Plugin",
/// "au.Plugin", "lua.Plugin") with the model factory, once per process.
void registerPluginNodes();

}  // namespace gwl::processing

BOOST_CLASS_VERSION(gwl::processing::Plugin, 0)
