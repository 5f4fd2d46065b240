// The plug-in object of one instance: it owns the processing graph, the model controller and the
// view-model map, answers the graph's and the model's questions about the host, turns the host's
// audio blocks, MIDI events and parameter calls into graph operations, reports the graph's delay
// and the changes of host parameters made inside the circuit back to the host, and writes and
// reads the whole state as the host's chunk.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "com/events/EventSender.h"
#include "processing/ChunkBuffer.h"
#include "processing/Frames.h"
#include "processing/HostChangeNotice.h"
#include "processing/IHostInfo.h"
#include "processing/IScriptCtrl.h"
#include "tarsel/com/AsyncTimer.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/dsp/PluginProcessorBase.h"
#include "tarsel/dsp/TimeInfo.h"

namespace boost::archive {
class text_oarchive;
class text_iarchive;
}  // namespace boost::archive

namespace tarsel::dsp {
struct IMidiEvents;
}

namespace processing {
class Graph;
struct GraphDelayChanged;
}  // namespace processing

namespace gwl::processing {

class IModelController;
class IViewModelMap;
class IPlugEditor;
struct HostInfoAdapter;

class GridwellPlug : public tarsel::dsp::PluginProcessorBase,
                     public IHostInfo,
                     public com::events::EventSender<HostIOChanged> {
public:
    /// The version of the state this build writes (the host-info adapter's class version).
    static constexpr int stateVersion = 2;
    static std::string_view productString() { return "Gridwell"; }
    static std::string_view vendorString() { return "https://gridwell.example.org"; }
    static std::int32_t vendorVersion() { return 1054; }

    GridwellPlug();
    ~GridwellPlug() override;
    GridwellPlug(const GridwellPlug&) = delete;
    GridwellPlug& operator=(const GridwellPlug&) = delete;

    // Set once by the instance factory.
    void setWrapper(AEffect* effect) { wrapper = effect; }
    void setAudioMaster(audioMasterCallback callback) { audioMaster = callback; }

    /// The first open makes the host-info adapter, the graph, the model controller and the map;
    /// later ones only apply the audio set-up again.
    void open();
    /// Only marks the instance closed: graph, model and views stay.
    void close();
    bool isOpened() const { return opened; }
    void setSampleRate(float rate) { sampleRate.store(rate); }
    void setBlockSize(std::int32_t size) { blockSize.store(size > 0 ? static_cast<std::uint32_t>(size) : 0u); }
    /// Hands sample rate and block size to the graph (in an edit session) once both are set.
    void applyAudioConfig();

    /// One host block: two input and two output channels. Without a graph the outputs are
    /// silent; the inputs are never written.
    void process(float** inputs, float** outputs, std::int32_t frames);
    /// The host's MIDI events of the coming block, to every MIDI-processing node.
    void processEvents(tarsel::dsp::IMidiEvents& events);

    // Host parameters 0 to 511; no lock.
    void setParameter(std::int32_t index, float value);
    float getParameter(std::int32_t index);
    void getParameterName(std::int32_t index, std::string& name);

    // The saved state.
    /// Writes the state and points `data` at it (kept until the next call); the byte count, or 0
    /// after a failure, which goes to standard error and the editor's status.
    std::int32_t getChunk(void** data);
    /// Reads a state of `expected` version (an older one is retried with its own version); the
    /// byte count, or 0 when nothing was loaded, told as a failed save is. A failed load leaves
    /// the instance as it was.
    std::int32_t setChunk(const void* data, std::int32_t size, int expected);
    void saveState(std::ostream& stream);
    void loadState(std::istream& stream, int version);
    /// The state as `getChunk` writes it, without touching the host's chunk buffer (scripts take
    /// it so); empty after a failure, told as above.
    std::string getChunkText();

    // IHostInfo.
    float getSampleRate() override { return sampleRate.load(); }
    std::int32_t getBlockSize() override { return static_cast<std::int32_t>(blockSize.load()); }
    /// On the thread that opened the instance: asked from the host now. On any other thread: the
    /// copy taken at the start of the last audio block.
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t request) override;
    boost::signals2::connection addHostIOChangedListener(const HostIOListener& listener,
                                                         const std::weak_ptr<void>& owner) override;
    std::int32_t hostType() override { return 0; }
    audioMasterCallback getAudioMaster() override { return audioMaster; }
    AEffect* getWrapper() override { return wrapper; }
    /// The instance's script controller: made by the installed factory and initialised on first
    /// use (an exception of its initialisation passes, and the controller made stays); empty when
    /// no factory is installed.
    std::shared_ptr<IScriptCtrl> getScriptCtrl() override;
    /// The controller if one was made; never makes one.
    std::shared_ptr<IScriptCtrl> findScriptCtrl();
    /// Sends HostIOChanged to its listeners.
    bool notifyHostIOChanged();
    /// Something the chunk holds changed (an edit of the circuit, its view, its scripts' data):
    /// the host is told shortly, once for the changes of that moment, never from the audio
    /// thread. The graph's edit sessions tell it by themselves.
    void noteStateChanged() noexcept { changeNotice->note(); }
    /// Changes the host was told of.
    std::uint64_t hostToldOfChanges() const { return changeNotice->told(); }

    std::shared_ptr<::processing::Graph> getGraph() const { return graph.load(); }
    std::shared_ptr<IModelController> getModelController() const { return modelController.load(); }
    std::shared_ptr<IViewModelMap> getViewModelMap() const { return viewModelMap.load(); }
    std::shared_ptr<IHostInfo> getHostInfoAdapter() const { return hostInfo.load(); }
    /// The scripts' persistent key/value data, kept in the saved state: the controller's pairs
    /// (none before a controller was made); where no controller can be made (no factory), the
    /// object keeps them itself, so that a state loaded there loses none of them.
    std::multimap<std::string, std::string> getScriptData();
    void setScriptData(const std::multimap<std::string, std::string>& data);

    /// Makes an instance's script controller, not yet initialised. The script layer, above this
    /// one, installs it (nullptr: no controllers).
    using ScriptCtrlFactory = std::shared_ptr<IScriptCtrl> (*)();
    static void setScriptCtrlFactory(ScriptCtrlFactory factory) noexcept;

    /// Instances alive in the process.
    static int instanceCount();
    /// Any thread: the dialogs this instance's scripts and windows show end as cancelled.
    void cancelDialogs();
    /// The wrapper goes: no change is told to it from now on (a notice under way ends first).
    void forgetHost() { changeNotice->setHost(nullptr); }

private:
    struct LoadedState;
    /// What the editor puts into a state: its view text and the map to write.
    struct EditorState {
        std::string text;
        std::shared_ptr<IViewModelMap> map;
        int version = -1;  // the text's archive version; -1: the one `viewTextVersion` says
    };
    EditorState prepareEditorState();
    void saveEditorState(boost::archive::text_oarchive& ar, const EditorState& editor);

    /// The graph's edits are told to the host.
    void watchEdits(const std::shared_ptr<::processing::Graph>& target);
    void connectGraphDelayListener(const std::shared_ptr<::processing::Graph>& target,
                                   const std::shared_ptr<IHostInfo>& tracker);
    void connectHostParameterListeners(const std::shared_ptr<::processing::Graph>& target,
                                       const std::shared_ptr<IHostInfo>& tracker);
    void onGraphDelayChanged(const ::processing::GraphDelayChanged& event);
    void onHostParameterChanged(std::int32_t index);
    /// Sizes the blocks that carry the host's audio into and out of the graph.
    void sizeEdgeBlocks(std::uint32_t frames);
    IPlugEditor* editorState();
    /// A failed save or load: standard error and the editor's status.
    void showError(const std::string& text);
    /// The version the view text of the next state is written with.
    int viewTextVersion();
    void readState(std::istream& stream, int version, LoadedState& loaded);
    void loadEditorState(boost::archive::text_iarchive& ar, int version, LoadedState& loaded);

    AEffect* wrapper = nullptr;
    audioMasterCallback audioMaster = nullptr;
    std::atomic<std::uint32_t> blockSize{0};
    ChunkBuffer chunk;  // the bytes the host got from the last getChunk; the room is kept
    std::atomic<float> sampleRate{0.0f};
    /// Read by script functions on their threads while the host opens or closes.
    std::atomic<bool> opened{false};
    std::atomic<std::shared_ptr<IHostInfo>> hostInfo;  // swapped by a load as the map is
    std::atomic<std::shared_ptr<::processing::Graph>> graph;
    // One per circuit: a load brings its own, so that a call under way on the old circuit's view
    // stays on the old circuit. Swapped by a load, read where the views are.
    std::atomic<std::shared_ptr<IModelController>> modelController;
    // Swapped by a load where the editor uses it (the GUI thread), read by saves on the host's.
    std::atomic<std::shared_ptr<IViewModelMap>> viewModelMap;
    // The script controller, made on first use; the pairs kept where no controller can be made.
    std::recursive_timed_mutex scriptCtrlLock;
    std::shared_ptr<IScriptCtrl> scriptCtrl;  // guarded by scriptCtrlLock
    IScriptCtrl::Pairs scriptData;            // guarded by scriptCtrlLock
    // The host's time info of the current block, written by the audio thread under a sequence
    // count, so that other threads copy it whole.
    tarsel::dsp::TimeInfo timeInfo{};
    std::atomic<std::uint32_t> timeInfoSequence{0};
    std::atomic<std::thread::id> openThread{};
    std::timed_mutex lock;  // the plug lock: processing against loading a state
    // The host's audio passes through blocks of our own: the host's inputs are never written, and
    // no copy between the host's buffers and ours takes the C library's slow path.
    ::processing::Frames inputBlock;
    ::processing::Frames outputBlock;
    std::atomic<std::uint32_t> edgeCapacity{0};
    std::unique_ptr<tarsel::com::TimerServiceOwner> timerService;
    std::unique_ptr<tarsel::com::audioHandoff::Owner> handoff;
    const std::shared_ptr<HostChangeNotice> changeNotice = HostChangeNotice::create();
};

}  // namespace gwl::processing
