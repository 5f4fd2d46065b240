// What stands behind a plug-in node: the VST 2.x implementation that runs a plug-in in this
// process, the bridged one that forwards to the bridge process, or the Lua script. The node owns
// it and is its only caller on the audio path.
//
// Threads: `process` comes from the audio thread under the graph's processing lock, `processMidi`
// on the thread that delivers the host's MIDI; `setAudioConfig`, `suspend`, `resume`, `open`,
// `close` and `setChunk` come inside edit sessions or while a saved state is read, never during
// `process`. The editor operations, programs, `getChunk` and parameter bindings may come from
// other threads at any time; each implementation guards its plug-in itself. The base holds no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "processing/IHostInfo.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/dsp/MidiEvents.h"

namespace processing::parameter {
class Parameter;
}

namespace gwl::processing {

/// What plug-in hosting needs of a toolkit window: the native window an editor is opened in.
class IEditorWindow {
public:
    virtual ~IEditorWindow() = default;
    /// The native window (an X window id on Linux); 0 when the window has none.
    virtual std::uintptr_t getSystemHandle() = 0;
};

/// Names of the property events an implementation sends.
inline const std::string processDelayEvent = "process delay";  // pair of std::uint64_t (old, new) samples
inline const std::string editorSizeEvent = "editor size";      // pair of pairs of int ((w, h) old, new)

class APluginImpl : public tarsel::com::events::EventSender<tarsel::com::events::PropertyChanged>,
                    public tarsel::com::events::EventSender<tarsel::dsp::IMidiEvents*> {
public:
    using ParameterList = std::vector<std::shared_ptr<::processing::parameter::Parameter>>;
    using PropertySender = tarsel::com::events::EventSender<tarsel::com::events::PropertyChanged>;
    using MidiOutSender = tarsel::com::events::EventSender<tarsel::dsp::IMidiEvents*>;
    using MidiOutListener = MidiOutSender::Listener;
    using Chunk = std::pair<std::uint64_t, void*>;

    /// Keeps the host info weakly, a copy of the location and the address of the node's list.
    APluginImpl(const std::shared_ptr<IHostInfo>& hostInfo, const std::string& location, ParameterList* parameterList)
        : hostInfo(hostInfo), parameterList(parameterList), location(location) {}
    /// Does not close the plug-in (the node calls `close` first).
    virtual ~APluginImpl() = default;
    APluginImpl(const APluginImpl&) = delete;
    APluginImpl& operator=(const APluginImpl&) = delete;

    /// Passes the host info's current sample rate and block size to the plug-in.
    virtual void setAudioConfig() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    /// Called once after creation. A plug-in that cannot work opens all the same and says so
    /// through `isValid` and the error text; a shell plug-in throws its list of sub-plug-ins.
    virtual void open() = 0;
    /// Called once before the node drops the implementation: releases the plug-in.
    virtual void close() = 0;
    virtual std::int32_t numInputs() = 0;
    virtual std::int32_t numOutputs() = 0;
    virtual bool hasEditor() = 0;
    /// Shows the editor in the window's native window; its size is announced as "editor size".
    virtual void openEditor(const std::shared_ptr<IEditorWindow>& window) = 0;
    virtual void closeEditor(const std::shared_ptr<IEditorWindow>& window) = 0;
    /// Editor idle time, on the GUI thread while an editor is open.
    virtual void idle() = 0;
    /// False when the plug-in could not be loaded.
    virtual bool isValid() = 0;
    virtual std::int32_t numPrograms() = 0;
    virtual std::string programName(std::int32_t index) = 0;
    virtual void setProgram(std::int32_t index) = 0;
    virtual std::int32_t getProgram() = 0;
    virtual bool canReceiveMidi() = 0;
    /// The node's (filtered) MIDI; the list is valid only during the call.
    virtual void processMidi(tarsel::dsp::IMidiEvents* events) = 0;
    /// The plug-in's current processing delay in samples.
    virtual std::int64_t getInitialDelay() = 0;
    /// Fills name, vendor, plugin_type, is_synth and uid; leaves the rest alone.
    virtual void getPluginInfo(::processing::PluginInfo& info) = 0;
    /// One block: 2 input pointers per input node, 2 output pointers per output node, each
    /// `frames` floats long. The node clears the outputs first unless `replacesOutputs`, and then
    /// only the channels beyond `numOutputs`.
    virtual void process(float** inputs, float** outputs, std::int32_t frames) = 0;
    /// True when `process` overwrites each of its `numOutputs` channels whatever they held, so
    /// that the node need not clear them first.
    virtual bool replacesOutputs() { return false; }
    /// The plug-in's whole state; the bytes stay the implementation's and are read at once.
    virtual Chunk getChunk() = 0;
    /// Restores a state of `getChunk`; size 0 and no data when the saved state held none.
    virtual void setChunk(std::uint64_t size, void* data) = 0;

    virtual bool isBridged() { return false; }
    virtual bool isScript() { return false; }
    /// The window through which the editor of a plug-in in another process is shown.
    virtual std::shared_ptr<IEditorWindow> getRemoteWindow() { return {}; }
    virtual boost::signals2::connection connectMidiOutListener(const MidiOutListener& listener) {
        return MidiOutSender::addEventListener(listener);
    }
    virtual boost::signals2::connection connectMidiOutListener(const MidiOutListener& listener,
                                                               const std::weak_ptr<void>& tracked) {
        return MidiOutSender::addTrackedEventListener(listener, tracked);
    }
    /// Runs a text in the implementation (a script runs it as code).
    virtual std::string execute(const std::string& /*text*/) { return ""; }

    const std::string& getLocation() const { return location; }
    /// What the plug-in's node shows as its status; a plug-in in another process reports there
    /// what became of it.
    virtual std::string getErrorText() const { return errorText; }
    void setErrorText(const std::string& text) { errorText = text; }
    std::shared_ptr<IHostInfo> getHostInfo() const { return hostInfo.lock(); }
    /// The delay the plug-in reported last, kept where the audio thread may read it without
    /// asking the plug-in; -1 while the implementation has not kept one.
    std::int64_t getReportedDelay() const { return reportedDelay.load(std::memory_order_relaxed); }

protected:
    std::weak_ptr<IHostInfo> hostInfo;
    ParameterList* parameterList;
    std::string location;
    std::string errorText;
    std::atomic<std::int64_t> reportedDelay{-1};
};

}  // namespace gwl::processing
