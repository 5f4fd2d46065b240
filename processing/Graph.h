// The audio processing graph of one plug-in instance: it owns the objects of the user's
// circuit, keeps the connections between processor nodes, holds the start node (where the
// host's block enters) and the end node (whose summed, delay-aligned output the host hears),
// the 512 host parameters, and the link to the host's audio facts.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <boost/serialization/split_member.hpp>
#include <boost/signals2/connection.hpp>

#include "com/events/EventSender.h"
#include "processing/IHostInfo.h"
#include "processing/ProcessingMutex.h"
#include "processing/ProcessorNode.h"

namespace tarsel::dsp {
struct IMidiEvents;
}

namespace processing {

class ProcessAdapter;
struct OrderCommit;
class IMidiEventProcessor;
namespace parameter {
class Parameter;
class ParameterConnectionSet;
}  // namespace parameter
namespace testkit {
struct GraphAccess;
}  // namespace testkit

/// The graph's new total delay in samples.
struct GraphDelayChanged : com::events::Event {
    std::uint64_t delay;
    explicit GraphDelayChanged(std::uint64_t delay = 0) : delay(delay) {}
};

class Graph : public com::events::EventSender<GraphDelayChanged> {
public:
    using Task = std::function<void()>;

    /// The graph's edit session (its own unit).
    class Janitor;
    /// The graph's queue of asynchronous tasks on the timer service.
    class IdleHandler;
    /// The running state of the circuit copied at one block boundary, for a save (its own unit).
    class RunningCapture;

    /// A working graph: start node at vertex 0, end node at vertex 1, the 512 host parameters
    /// "host par. 1" to "host par. 512", all in the objects list.
    static std::shared_ptr<Graph> create(const std::shared_ptr<IHostInfo>& hostInfo);
    /// An empty graph for loading from an archive: no host info, no nodes, no parameters.
    Graph();
    virtual ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Host info.
    /// Stores the host info (an empty pointer is ignored) and listens to its I/O changes.
    void setHostInfo(const std::shared_ptr<IHostInfo>& hostInfo);
    std::shared_ptr<IHostInfo> getHostInfo() const { return hostInfo.lock(); }
    /// The host's sample rate; IllegalStateException "Hostinfo == NULL" without host info.
    float getSampleRate() const;
    /// The host's block size; IllegalStateException "Hostinfo == NULL" without host info.
    std::int32_t getBlockSize() const;
    /// Refuses an audio set-up that nothing can be sized by: InvalidBlockSize "Invalid blockSize: "
    /// when the block size is not above 0 (tested first), InvalidSampleRate "Invalid sampleRate: "
    /// when the sample rate is not above 0 (also NaN), each followed by the value in decimal.
    void checkAudioSetup() const;

    // Fixed nodes, delay and host parameters.
    const std::shared_ptr<StartNode>& getStartNode() const { return startNode; }
    const std::shared_ptr<EndNode>& getEndNode() const { return endNode; }
    /// The end node's delay after the last rebuild: the graph's total delay in samples. Any
    /// thread may ask.
    std::uint64_t getDelay() const;
    /// Host parameter `index`, empty when there is none.
    std::shared_ptr<parameter::Parameter> getHostParameter(std::uint64_t index) const;
    std::uint64_t getNumHostParameters() const { return hostParameters.size(); }

    // Membership. Structural changes are made inside an edit session.
    bool contains(const std::shared_ptr<PObject>& object) const;
    /// False for an empty or contained object; OwnerLock "Object owned by another Graph." when
    /// another graph owns it.
    bool addObject(const std::shared_ptr<PObject>& object);
    bool removeObject(const std::shared_ptr<PObject>& object);
    const std::list<std::shared_ptr<PObject>>& getObjects() const { return objects; }

    /// The graph's parameter connections (an empty set in a new graph; loading fills it).
    const std::shared_ptr<parameter::ParameterConnectionSet>& getConnectionSet() const { return connections; }
    void setConnectionSet(const std::shared_ptr<parameter::ParameterConnectionSet>& set) { connections = set; }

    // Structure queries (from the editing thread; changes go through an edit session).
    /// Whether an edge runs from source's vertex to target's vertex.
    bool findEdge(const std::shared_ptr<ProcessorNode>& source, const std::shared_ptr<ProcessorNode>& target) const;
    std::shared_ptr<ProcessorNode> getNode(std::uint64_t vertex) const;
    std::uint64_t getNumVertices() const;
    std::uint64_t getNumEdges() const;
    /// Every edge as (source vertex, target vertex), in the adjacency's order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> getEdges() const;

    // Edit sessions.
    /// What a new session is opened for: a session opened to read the graph (a save) closes
    /// without a rebuild when nothing of the structure was edited in it after all.
    enum class SessionUse { edit, read };
    /// The open edit session of this thread, or a new one once no other thread's session is
    /// open (defined with the session). DeadLockException after 30 s of waiting. `use` only
    /// counts for a session this call opens: joining a session keeps what it was opened for.
    std::shared_ptr<Janitor> getJanitor(SessionUse use = SessionUse::edit);
    const std::weak_ptr<Graph>& getSelf() const { return self; }
    /// For loading: the shared pointer that owns this graph.
    void setSelf(const std::weak_ptr<Graph>& owner) { self = owner; }

    /// Told when an edit session that changed the circuit (objects, vertices, edges) closes, on
    /// the thread that closes it, and by `tellEdited`: the plug-in object tells its host.
    using EditedListener = std::function<void()>;
    void setEditedListener(EditedListener listener);
    /// Tells the edited listener of a change that no session's structure shows (a parameter
    /// connection, its operators).
    void tellEdited();

    // Adapter listeners and tasks.
    /// Listens to the adapter's "process delay" property and forwards its MIDI output.
    void connectAdapterListeners(const std::shared_ptr<ProcessAdapter>& adapter);
    /// Posts a task that sends GraphDelayChanged with the delay of the moment it runs.
    void postDelayChanged();
    /// Posts a task that rebuilds the order and the delays as an edit session's close does.
    void postRebuild();
    /// The task of postRebuild, posted at once (postRebuild on the audio thread hands this over).
    void postRebuildTask();
    std::shared_ptr<IdleHandler> getIdleHandler();
    void postTask(const Task& task);

    // The processing road.
    /// One host block, as the plug-in runs it, under the processing lock (taken with the
    /// plug-in's deadline): silence to both outputs while the end node is inactive, else the
    /// block handed to the start node's successors and the processing order walked, n samples
    /// written to both output channels.
    void processBlock(Frames* input, float** outputs, std::uint32_t n);
    bool isEndNodeActive() const;
    /// What saves cost the blocks: how many copies of the running state the audio thread made
    /// at a block's start, and how long the last one took (nanoseconds). Any thread may ask.
    std::uint64_t getBlockCaptures() const noexcept { return blockCaptures.load(std::memory_order_acquire); }
    std::int64_t getLastBlockCaptureNanoseconds() const noexcept {
        return lastBlockCaptureNanoseconds.load(std::memory_order_relaxed);
    }
    /// Hands the events to every MIDI-processing object of the graph.
    void broadcastMidi(tarsel::dsp::IMidiEvents* events);
    std::uint64_t getNumProcessAdapters() const;

    // Order and delay compensation (rebuilt by the close of an edit session).
    bool isCycleFound() const { return cycleFound; }
    const std::vector<ProcessorNode*>& getProcessingOrder() const { return processingOrder; }

    // The saved state (text archives; written through a shared pointer, so that the graph's own
    // pointer comes back as the one that owns it).
    /// Writes self, host info, start and end node, objects, host parameters, parameter
    /// connections and the adjacency.
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    /// Reads what save wrote, listens to the adapters again, and renumbers and rebuilds in an
    /// edit session.
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
    /// Connects the graph's listeners to every process adapter of the objects list.
    void reconnectAdapterListeners();

private:
    struct MidiTargets;
    struct Structure;
    struct AdjacencyRecord;
    struct OrderUpdate;  // the steps of `updateCommit`
    friend struct testkit::GraphAccess;

    // Structure primitives of the edit session: only while the processing lock is held (or
    // before the graph is owned). None of them rebuilds the order.
    /// Appends a vertex for the node, stores its index in the node and returns it.
    std::uint64_t addVertex(const std::shared_ptr<ProcessorNode>& node);
    /// Adds the edge from source to target (both must be vertices); false when it exists.
    bool addEdge(const std::shared_ptr<ProcessorNode>& source, const std::shared_ptr<ProcessorNode>& target);
    /// Removes the edge from source to target; false when there is none.
    bool removeEdge(const std::shared_ptr<ProcessorNode>& source, const std::shared_ptr<ProcessorNode>& target);
    /// Removes the node's edges and its vertex, then renumbers the vertices.
    void removeVertex(const std::shared_ptr<ProcessorNode>& node);
    /// Stores every vertex's index in its node.
    void renumberVertices();
    /// Rebuilds active flags, processing order, predecessors, successor counts, delays and
    /// buffer sizes; posts GraphDelayChanged when the total delay changed. Everything is worked
    /// out and made on the editing thread, while blocks go on: the nodes whose plan changed get
    /// their new state in one commit that the audio thread takes at the start of a block (or
    /// the editing thread applies, when no block runs). Streams whose block and delay stay keep
    /// their contents, so delayed audio in flight is not cut by an edit. `processingHeld`: the
    /// caller holds the processing lock, and the commit is applied at once.
    void rebuildOrder(bool processingHeld = false);
    /// The rebuild's first step: the search backwards from the end node, which sets the cycle
    /// flag, the order, the active flags, the successor counts and the delays (working state).
    void searchOrder();
    /// The second: which vertices need an own block or a ring, and for which timing.
    void planStreams(std::uint64_t block);
    /// The third: every node's new plan against its last committed one, and the resources of the
    /// nodes whose plan changed, made here (off the audio thread).
    std::unique_ptr<struct OrderCommit> prepareCommit(std::uint64_t block);
    /// The fourth: the commit handed to the audio thread, or applied under the processing lock
    /// when no block runs. Returns at once, without waiting for a block, unless the edits removed
    /// objects, which go only once the commit is in force. The old resources go with the commit,
    /// which the graph keeps until the audio thread has taken it.
    void handOver(std::unique_ptr<OrderCommit>& commit, bool processingHeld);
    /// Applies the commit: the processing lock is held, or this is the audio thread at a block's
    /// start. Allocates and frees nothing.
    void applyCommit(OrderCommit& commit) noexcept;
    /// At a block's start (or holding processing): applies the commits that wait, earliest first.
    void takePendingCommit() noexcept;
    /// Lists and copies the circuit's running state at the next block's start (here, holding
    /// processing, when no block runs or the caller holds it); empty when an object could not copy
    /// its state.
    std::unique_ptr<RunningCapture> captureRunningState(bool processingHeld);
    /// At a block's start: makes a capture that waits.
    void takePendingCapture() noexcept;
    /// The edits' record for the next rebuild: the target's inputs changed from its `kept`-th on;
    /// the node's successors or copy buffers changed (or it is a new vertex).
    void noteInputsChanged(const std::shared_ptr<ProcessorNode>& target, std::uint64_t kept);
    void noteCountsChanged(const std::shared_ptr<ProcessorNode>& node);
    /// The position of `source` among the target's inputs (the in-edges' order).
    std::uint64_t inputIndex(const ProcessorNode& target, const ProcessorNode& source) const;
    void forgetEdits();
    /// The rebuild of a graph whose last order is known and that only the recorded edits changed:
    /// the search starts again at the first input they changed, and only the nodes it meets again,
    /// drops or recounts are planned. Gives exactly what the full rebuild gives, or nothing (the
    /// full rebuild is then made) when it meets something it cannot take on (a cycle).
    std::unique_ptr<OrderCommit> updateCommit(std::uint64_t block);
    /// The node's plan from the order marks of the update, into `plan`.
    void planOf(ProcessorNode& node, std::uint64_t block, ProcessorNode::Plan& plan) const;
    /// The adapter node that aligns the pin's input, when the pin is aligned; null otherwise.
    ProcessorNode* aligningNode(ProcessorNode& pin) const;
    /// Adds the node's change to the commit when its plan differs from the committed one, with the
    /// resources the new plan needs.
    void stageChange(OrderCommit& commit, ProcessorNode& node, const ProcessorNode::Plan& plan);
    /// Without the host's block size nothing can be sized: nothing is processed until a rebuild
    /// succeeds.
    void dropOrder(bool processingHeld);
    /// Whether `to` can be reached from `from` along the edges (both are vertices here).
    bool reaches(const ProcessorNode& from, const ProcessorNode& to) const;
    /// Rebuilds the index of the objects list (after the list was read as a whole).
    void indexObjects();
    /// Reads the adjacency in the archive library's form, checking every count and end before it
    /// is used: DamagedState for what no circuit can hold.
    template <class Archive>
    void loadAdjacency(Archive& ar);
    /// Checks a graph just read as a whole before anything runs it (DamagedState when it is not
    /// sound): start and end node, every node a listed object and a vertex, every adapter wired to
    /// its own pins, copy-buffer counts within the successors (the buffers are made here), the 512
    /// host parameters, the parameter connections, no cycle, every delay within bounds.
    void checkLoaded();

    // The two halves of a block (the caller holds the processing lock for both).
    /// Hands the host's block to the start node's successors.
    void processStart(Frames* input, std::uint32_t n);
    /// Walks the processing order and writes n samples to both output channels.
    void processOrder(float** outputs, std::uint32_t n);

    /// On the processing road: the delays for the nodes' latencies of now, taken without
    /// allocating; false (nothing changed) when a stream that is read has no room for its timing.
    bool retimeDelays() noexcept;
    /// A node's latency changed during a block: retimes, or asks for a rebuild when it cannot.
    void followLatency() noexcept;
    /// Tells the listeners of the total delay without waiting for the graph's task timer.
    void announceDelay() noexcept;
    void rebuildNow();
    /// A new session (the edit mutex is held by the caller).
    std::shared_ptr<Janitor> openSession(SessionUse use);
    /// Whether blocks are being processed (one began within the last 50 ms).
    bool audioRunning() const noexcept;
    void publishMidiTargets();
    void distributeMidi(tarsel::dsp::IMidiEvents* events, const IMidiEventProcessor* except);
    void checkBlockLength(std::uint32_t n) const;
    void discardFailedBlock() noexcept;

    std::vector<ProcessorNode*> processingOrder;
    // What a block walks: the order without the nodes whose step is empty (OrderCommit::listSteps).
    std::vector<ProcessorNode*> processingSteps;
    bool cycleFound = false;
    std::unique_ptr<Structure> structure;  // the adjacency of the nodes (boost graph)
    std::weak_ptr<Janitor> session;
    // Closed sessions are counted, so that a thread waiting for another thread's session to close
    // sees every close that came after it looked.
    std::mutex sessionGate;
    std::condition_variable sessionClosed;
    std::uint64_t sessionsClosed = 0;
    ProcessingMutex processingMutex;
    // Held by an edit session of an owned graph from its opening to the end of its close: the next
    // session waits for the close's rebuild, which reads the structure. Any thread may release it
    // (a session closes on the thread that lets it go last).
    ProcessingMutex sessionLock;
    std::recursive_timed_mutex editMutex;
    std::list<std::shared_ptr<PObject>> objects;
    // Where each object sits in the list: membership is asked for every edit.
    std::unordered_map<const PObject*, std::list<std::shared_ptr<PObject>>::iterator> members;
    std::vector<std::shared_ptr<parameter::Parameter>> hostParameters;
    std::shared_ptr<parameter::ParameterConnectionSet> connections;
    std::weak_ptr<Graph> self;
    boost::signals2::connection hostListener;
    std::shared_ptr<IdleHandler> idleHandler;
    std::once_flag idleHandlerMade;
    std::weak_ptr<IHostInfo> hostInfo;
    std::shared_ptr<StartNode> startNode;
    std::shared_ptr<EndNode> endNode;

    /// Samples of delay beyond the last rebuild's that the aligning streams have room for.
    static constexpr std::uint64_t latencyHeadroom = 8192;
    // Set where something the edits' record does not see may have changed what the rebuild
    // works out (a latency, the audio set-up, a loaded graph): the next rebuild is a full one.
    std::atomic<bool> fullRebuildDue{true};
    bool retimeRefused = false;                // a retime had no room; the rebuild asked for is due
    std::uint64_t orderBlockSize = 0;          // the block size of the last rebuild
    std::uint64_t rebuilds = 0;                // rebuilds made, for the tests
    std::uint64_t structureEdits = 0;          // vertices and edges added, removed or renumbered
    std::atomic<std::uint64_t> totalDelay{0};  // the end node's delay after the last rebuild
    std::atomic<bool> rebuildPending{false};   // a rebuild task is queued and has not started

    std::uint64_t objectEdits = 0;  // objects added or removed
    std::mutex editedLock;          // guards `editedListener` and its calls
    EditedListener editedListener;

    // The commit that waits for the audio thread, and when the last block began (the coarse
    // monotonic clock, nanoseconds): an editing thread waits for the audio thread to take its
    // commit only while blocks run.
    std::atomic<OrderCommit*> pendingCommit{nullptr};
    // A save's capture that waits for the audio thread, handed over the same way.
    std::atomic<RunningCapture*> pendingCapture{nullptr};
    std::atomic<std::uint64_t> blockCaptures{0};
    std::atomic<std::int64_t> lastBlockCaptureNanoseconds{0};
    std::atomic<std::int64_t> lastBlockStart{0};
    std::atomic<pthread_t> audioThread{};  // the thread that ran the last block
    // The MIDI-processing objects, published for readers that take no lock (the host's MIDI
    // entry and the forwarding). A replaced list is freed once no reader is inside it.
    std::atomic<MidiTargets*> midiTargets{nullptr};
    std::atomic<int> midiReaders{0};
    std::mutex midiPublishing;
};

/// Makes a graph that an archive reads through a pointer, owned by the archive from the start: a
/// read that fails in the graph's class information destroys it with the archive.
template <class Archive>
void load_construct_data(Archive& ar, Graph* graph, const unsigned int /*version*/) {
    constructOwnedByArchive(ar, graph);
}

}  // namespace processing
