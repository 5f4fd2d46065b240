// The graph's edit session. Every structural change of the graph is made inside one. Blocks go on
// while it is open, on the order of the last commit: the audio thread never sees a half-made change
// and never waits for one. When the last holder lets it go, the graph hands every object the new
// audio set-up (when it changed, with processing held), rebuilds the processing order and the
// delays off the audio thread and hands the new order over between two blocks.
//
// A session is shared by the thread that opened it: asking the graph again on that thread gives the
// same session (nested editing), and it closes when the last holder releases it. Another thread that
// asks meanwhile waits until that session has closed and then gets one of its own, so two threads
// never edit the graph at the same time.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "processing/Graph.h"
#include "processing/ProcessAdapter.h"

namespace processing {

class Graph::Janitor {
public:
    /// Stores the graph; `reading`: opened to read it (see Graph::SessionUse). Made by
    /// `Graph::getJanitor` only.
    Janitor(Graph* graph, bool reading);
    /// Closes the session: the audio set-up hook and the rebuild (when the graph was owned at the
    /// opening), then a held processing lock is released, whatever the closing work threw.
    virtual ~Janitor();
    Janitor(const Janitor&) = delete;
    Janitor& operator=(const Janitor&) = delete;

    // The edit operations return 0 when the change was made and 1 when it was refused.

    /// Checks the host's block size and sample rate (InvalidBlockSize, InvalidSampleRate,
    /// "Hostinfo == NULL") and, when both are usable, lets the close hand them to every object.
    void updateAudioSetup();

    std::int32_t addObject(const std::shared_ptr<PObject>& object);
    std::int32_t removeObject(const std::shared_ptr<PObject>& object);

    /// Appends a vertex for the node (the objects list is not touched).
    std::int32_t addVertex(const std::shared_ptr<ProcessorNode>& node);
    /// Adds the node to the objects list and, when it was not there, as a vertex.
    std::int32_t addNode(const std::shared_ptr<ProcessorNode>& node);
    /// Removes the node's edges (with the copy buffers they had) and its vertex and renumbers the
    /// vertices; the close rebuilds the order. The objects list is not touched.
    std::int32_t removeVertex(const std::shared_ptr<ProcessorNode>& node);
    /// Stores every vertex's index in its node.
    void renumberVertices();

    /// Adds the edge from source to target; refused for nodes outside the graph, an existing edge,
    /// or an edge that would close a cycle (the cycle flag is then set). The close rebuilds the
    /// order once for all edits of the session.
    std::int32_t connect(const std::shared_ptr<ProcessorNode>& source, const std::shared_ptr<ProcessorNode>& target);
    /// Removes the edge from source to target with the copy buffer it needed.
    std::int32_t removeConnection(const std::shared_ptr<ProcessorNode>& source,
                                  const std::shared_ptr<ProcessorNode>& target);

    /// Adds a pin and connects it to its adapter's node.
    std::int32_t addInputNode(const std::shared_ptr<ProcessAdapter::InputNode>& pin);
    /// Adds a pin and connects its adapter's node to it.
    std::int32_t addOutputNode(const std::shared_ptr<ProcessAdapter::OutputNode>& pin);
    std::int32_t removeInputNode(const std::shared_ptr<ProcessAdapter::InputNode>& pin);
    std::int32_t removeOutputNode(const std::shared_ptr<ProcessAdapter::OutputNode>& pin);

    /// Adds the adapter, its node and its pins (pins wired to the node) and listens to it.
    std::int32_t addProcessAdapter(const std::shared_ptr<ProcessAdapter>& adapter);
    /// Removes the adapter, its pins and its node with all their edges.
    std::int32_t removeProcessAdapter(const std::shared_ptr<ProcessAdapter>& adapter);

    /// Keeps blocks out until the session closes, for work that changes what a processor's own
    /// processing reads (its pins, its buffers for a new audio set-up) or that must see the
    /// circuit between two blocks. Waits for a running block to end. An owned graph only.
    void holdProcessing();
    bool holdsProcessing() const { return lockedProcessing; }
    /// For a save that writes while blocks go on: every parameter and every object's running
    /// state copied at the next block boundary (see RunningCapture), or empty when an object could
    /// not copy its state or the graph is not owned (the save then holds processing instead).
    std::unique_ptr<RunningCapture> captureRunningState();

    Graph* getGraph() const { return graph; }
    bool isAudioSetupChanged() const { return audioSetupChanged; }
    /// The thread that opened the session (the one that may join it).
    std::thread::id getOpener() const { return opener; }

private:
    // The owner of an owned graph, kept while the session is open: a session's close works on its
    // graph, so the graph may not go before it.
    std::shared_ptr<Graph> keep;
    Graph* graph;
    bool audioSetupChanged = false;
    bool lockedProcessing = false;           // whether the session holds the processing lock
    bool reading;                            // opened to read the graph
    std::uint64_t editsAtOpening = 0;        // the graph's structure edits when the session opened
    std::uint64_t objectEditsAtOpening = 0;  // and its object edits
    std::thread::id opener;
    // What the session took out of the graph, kept until the close's commit is in force.
    std::vector<std::shared_ptr<PObject>> retired;
};

}  // namespace processing
