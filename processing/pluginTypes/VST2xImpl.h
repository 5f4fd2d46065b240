// The implementation of a VST 2.x plug-in that runs in this process: each operation of a plug-in
// node becomes calls of the plug-in's effect (dispatcher opcodes, processReplacing, parameters),
// and the plug-in's own requests (automation, I/O changes, window sizes, MIDI out) come back
// through the host callback to the handlers here.
//
// A plug-in that gave no usable effect runs over the null effect: every operation is harmless,
// `isValid` is false and the error text says "could not load " and the location.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "com/events/ListenerList.h"
#include "OS_Specific/linux/processing/OS_VSTPlugin2x.h"
#include "com/Serializable.h"
#include "processing/pluginTypes/EffectInstanceMap.h"
#include "processing/parameter/ChangedParameters.h"
#include "processing/pluginTypes/APluginImpl.h"
#include "tarsel/dsp/VstMidiEventAdapter.h"

namespace processing {

/// Thrown by `open` of a shell plug-in opened without a sub-plug-in: its location and the
/// sub-plug-ins it offers, (id, name) in the plug-in's order.
struct ShellPluginException {
    std::string location;
    std::vector<std::pair<std::int32_t, std::string>> plugins;
};

}  // namespace processing

namespace gwl::processing {

class VSTPluginImpl;

/// The effects of the opened implementations, for the host callback.
using EffectInstances = EffectInstanceMap<VSTPluginImpl>;

EffectInstances& effectInstances();

/// Why an effect's counts cannot be hosted ("it declares 50000000 parameters (0 to 100000 can be
/// hosted)"), or "" when they can.
std::string refuseAbsurdCounts(const AEffect& effect);

class VSTPluginImpl : public ::processing::OS_VSTPlugNode2x,
                      public APluginImpl,
                      public com::Serializable,
                      public std::enable_shared_from_this<VSTPluginImpl> {
public:
    /// The most parameters, programs and pins on either side a plug-in may declare: far above
    /// what real plug-ins have, far below what would exhaust memory.
    static constexpr std::int32_t maxParameters = 100000;
    static constexpr std::int32_t maxPrograms = 100000;
    static constexpr std::int32_t maxPins = 256;

    /// Loads the plug-in (not opened yet). The load's exceptions leave the constructor.
    VSTPluginImpl(const std::shared_ptr<IHostInfo>& hostInfo, ParameterList* parameterList,
                  const std::string& location);
    /// Erases the effect from the instances; ends the parameter bindings. Does not unload.
    ~VSTPluginImpl() override;

    void setAudioConfig() override;
    void suspend() override;
    void resume() override;
    /// Asks for the category; a shell without a chosen sub-plug-in throws ShellPluginException
    /// after releasing the plug-in. Otherwise registers, opens and reads parameters and programs.
    /// Any failure releases the plug-in and its library before the exception leaves.
    void open() override;
    /// Suspends, closes and unloads; the bindings to the node's parameters end.
    void close() override;
    std::int32_t numInputs() override { return getEffect()->numInputs; }
    std::int32_t numOutputs() override { return getEffect()->numOutputs; }
    bool hasEditor() override { return (getEffect()->flags & effFlagsHasEditor) != 0; }
    void openEditor(const std::shared_ptr<IEditorWindow>& window) override;
    void closeEditor(const std::shared_ptr<IEditorWindow>& window) override;
    void idle() override;
    bool isValid() override { return !isNullEffect(); }
    std::int32_t numPrograms() override { return getEffect()->numPrograms; }
    std::string programName(std::int32_t index) override;
    void setProgram(std::int32_t index) override;
    std::int32_t getProgram() override;
    bool canReceiveMidi() override;
    void processMidi(tarsel::dsp::IMidiEvents* events) override;
    std::int64_t getInitialDelay() override;
    void getPluginInfo(::processing::PluginInfo& info) override;
    void process(float** inputs, float** outputs, std::int32_t frames) override;
    /// A plug-in called through processReplacing writes its outputs; one that adds to them does not.
    bool replacesOutputs() override;
    Chunk getChunk() override;
    void setChunk(std::uint64_t size, void* data) override;

    /// A node parameter changed: sends its stored value to the plug-in and refreshes its display
    /// text, unless the change came from the plug-in itself. On the audio thread nothing is
    /// allocated and nothing waits: the display text is read by the handoff thread.
    void onParameterChanged(std::int32_t index);
    /// Reads the display texts of the parameters changed on the audio thread (off it).
    void refreshDisplays();

    // Handlers of the plug-in's requests (from the host callback).
    /// Automation: applied to node parameter `index` unless a chunk is being restored.
    void onAutomate(std::int32_t index, float value);
    /// Reads the initial delay again and announces a change as "process delay".
    void onIOChanged();
    /// Announces a new editor size as "editor size".
    void onSizeWindow(std::int32_t width, std::int32_t height);

    /// The time info record handed to the plug-in for audioMasterGetTime.
    VstTimeInfo& getTimeInfoRecord() { return timeInfo; }
    /// Sends the plug-in's MIDI on the MIDI-out signal with this as sender; false when a listener threw.
    bool sendMidiOut(tarsel::dsp::IMidiEvents* events);

    std::pair<std::int32_t, std::int32_t> getEditorSize() const { return editorSize; }

private:
    intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    void collectShellPlugins(std::vector<std::pair<std::int32_t, std::string>>& plugins);
    void initEffect();
    void createParameters();
    void readProgramNames();
    void rereadParameters();
    std::string parameterText(std::int32_t opcode, std::int32_t index);
    /// After a failed open: out of the instances, closed and unloaded, over the null effect.
    void releaseAfterFailedOpen(bool opened) noexcept;
    void endParameterBindings();
    /// Fires "process delay" (old, now) unless they are equal.
    void announceDelay(std::int64_t old, std::int64_t now);
    /// The announcement of a delay reported on the audio thread, on the handoff thread.
    static void announceLater(const std::shared_ptr<void>& target);
    static void refreshDisplaysLater(const std::shared_ptr<void>& target);

    VstTimeInfo timeInfo{};
    std::pair<std::int32_t, std::int32_t> editorSize{0, 0};
    std::atomic<std::int64_t> initialDelay{0};
    std::atomic<bool> announcing{false};  // an announcement waits for the handoff thread
    std::atomic<std::int64_t> delayBeforeAnnouncement{0};
    tarsel::dsp::VstMidiEventAdapter midiAdapter{static_cast<VstEvents*>(nullptr)};
    std::vector<std::string> programNames;
    std::timed_mutex lock;
    std::atomic<std::int32_t> automatingIndex{-1};
    std::vector<com::events::ScopedValueChangedConnection> parameterBindings;
    AEffect* registered = nullptr;  // the effect this implementation entered into the instances
    ::processing::parameter::ChangedParameters staleDisplays;  // changed on the audio thread
    std::atomic<bool> displaysPosted{false};                   // a refresh waits for the handoff thread
    std::mutex displayLock;  // the handoff thread's reads of display texts against closing
    bool closed = false;     // written under displayLock
};

/// Creates the implementation for the node's parameter list and the location (a full path,
/// optionally "@" and a sub-plug-in index).
std::shared_ptr<APluginImpl> createVSTPluginImpl(const std::shared_ptr<IHostInfo>& hostInfo,
                                                 APluginImpl::ParameterList* parameterList,
                                                 const std::string& location);

}  // namespace gwl::processing
