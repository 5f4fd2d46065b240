// The first generation's VST 2.x node: one object that is both the graph node and the host of one
// plug-in library. It exists so that saved states written by that generation load again (model
// type "legacy.VST2xPlugin"); new circuits get the second generation's nodes.
//
// The node loads and opens its plug-in at construction (or when its record is read), makes one
// pin per two channels on either side, one parameter per plug-in parameter and hands blocks, MIDI,
// programs and editor windows to the plug-in as the second generation does. Its effect is entered
// into `legacyEffectInstances`, through which the host callback routes the plug-in's automation,
// I/O changes, window sizes, time and MIDI requests to the node.
//
// A saved state whose channel or parameter counts no longer fit the plug-in loads, shows a warning
// once and stops the node's output (silence) until the node is made anew.
//
// Threads: `process` and the MIDI handler run on the audio thread under the graph's processing
// lock and take no lock of their own; construction, loading, audio set-up changes and destruction
// run inside edit sessions or before the node is in a graph. Automation from the plug-in only
// tries the node's lock and is dropped while a state is being loaded.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>

#include "com/events/ListenerList.h"
#include "OS_Specific/linux/processing/OS_VSTPlugin2x.h"
#include "processing/Frames.h"
#include "processing/legacy/Plugin.h"
#include "processing/pluginTypes/EffectInstanceMap.h"
#include "tarsel/dsp/VstMidiEventAdapter.h"

namespace processing {

class VSTPlugin : public Plugin {
public:
    /// Loads the plug-in at `location` and opens it. A shell without a chosen sub-plug-in throws
    /// ShellPluginException (the library is released first); without host info
    /// IllegalStateException "Hostinfo == NULL".
    VSTPlugin(const std::shared_ptr<gwl::processing::IHostInfo>& hostInfo, const std::string& location);
    /// Only for loading: no plug-in, no parameters.
    VSTPlugin();
    /// Suspends and closes the plug-in and unloads its library.
    ~VSTPlugin() override;

    /// Suspends the plug-in, rebuilds the buffers, passes sample rate and block size, resumes.
    void onAudioSetupChanged() override;
    /// The plug-in's initial delay, read anew on every query.
    std::uint64_t getLatency() override;
    /// One block: the active input pins' blocks (silence for the others) through the plug-in
    /// into one block per output pin; silence while the output is stopped.
    void process(std::uint32_t n) override;

    std::shared_ptr<Parameter> getParameter(std::uint64_t index) override { return parameters.at(index); }
    std::uint64_t numParameters() override { return parameters.size(); }

    /// The node's MIDI (after its channel filter) goes to the plug-in when it takes MIDI.
    void onMidiEvents(tarsel::dsp::IMidiEvents* events) override;

    bool isValid() override { return !dll.isNullEffect(); }
    bool canReceiveMidi() override;
    bool hasEditor() override { return (effect()->flags & effFlagsHasEditor) != 0; }
    /// Sends "editor-size" with the plug-in's rectangle (old and new alike), then opens the editor.
    void openEditor(const std::shared_ptr<gwl::processing::IEditorWindow>& window) override;
    void closeEditor(const std::shared_ptr<gwl::processing::IEditorWindow>& window) override;
    void idle() override;
    std::int32_t getNumPrograms() override { return effect()->numPrograms; }
    std::string getProgramName(std::int32_t index) override;
    void setProgram(std::int32_t index) override;
    std::int32_t getProgram() override;

    /// Parameter `index` of the node changed: its value goes to the plug-in (unless the plug-in
    /// itself set it, or the plug-in has no such parameter), then its texts are read again.
    void onParameterChanged(std::int32_t index);

    // Requests of the plug-in, from the host callback.
    /// Automation: applied to parameter `index` unless a state is being loaded.
    void onAutomate(std::int32_t index, float value);
    /// Reads the initial delay again and announces a change as "process delay".
    void onIOChanged();
    /// Announces the plug-in's new editor size as "editor-size".
    void onSizeWindow(std::int32_t width, std::int32_t height);
    /// The time info record handed to the plug-in.
    VstTimeInfo& getTimeInfoRecord() { return timeInfo; }
    /// The plug-in's MIDI leaves through the node; false when a listener threw.
    bool sendMidiOut(tarsel::dsp::IMidiEvents* events);

    AEffect* getEffect() const { return effect(); }
    bool isOutputStopped() const { return outputStopped; }

    /// Class version 0. Bodies in the .cpp, for the text archives.
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    AEffect* effect() const { return dll.getEffect() ? dll.getEffect() : &nullEffect(); }
    intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const;
    /// Loads the library of `location`; a failure leaves the null effect.
    void loadLibrary(const std::string& location, bool rethrow);
    void openEffect();
    void createParameters();
    void bindParameters();
    void resizeBuffers();
    /// Out of the instances, closed and unloaded; the null effect afterwards.
    void releaseEffect() noexcept;
    template <class Archive>
    void saveState(Archive& ar) const;
    template <class Archive>
    void loadState(Archive& ar);

    /// The host of the library. A wrapper so that a loaded state can replace it.
    struct Library {
        std::unique_ptr<OS_VSTPlugNode2x> node;
        AEffect* getEffect() const { return node ? node->getEffect() : nullptr; }
        bool isNullEffect() const { return !node || node->isNullEffect(); }
    };

    Library dll;
    std::atomic<std::int64_t> initialDelay{0};
    tarsel::dsp::VstMidiEventAdapter midiAdapter{static_cast<VstEvents*>(nullptr)};
    std::vector<std::string> programNames;
    Frames silence;
    std::timed_mutex lock;
    bool outputStopped = false;
    std::vector<std::shared_ptr<Parameter>> parameters;
    std::vector<Frames> outputFrames;
    bool receivesMidi = false;
    std::vector<float*> inputChannels;
    std::vector<float*> outputChannels;
    std::atomic<std::int32_t> automatingIndex{-1};
    VstTimeInfo timeInfo{};
    AEffect* registered = nullptr;  // the effect this node entered into the instances
    std::vector<com::events::ScopedValueChangedConnection> parameterBindings;
};

/// The effects of the legacy nodes, for the host callback.
using LegacyEffectInstances = gwl::processing::EffectInstanceMap<VSTPlugin>;
LegacyEffectInstances& legacyEffectInstances();

/// The model factory's creator under "legacy.VST2xPlugin".
std::shared_ptr<ProcessAdapter> createLegacyVSTPlugin(const std::shared_ptr<gwl::processing::IHostInfo>& hostInfo,
                                                      const std::string& location);

/// Registers the creator and the archive class under "legacy.VST2xPlugin", once per process.
void registerLegacyPluginNodes();

}  // namespace processing

BOOST_CLASS_VERSION(processing::VSTPlugin, 0)
