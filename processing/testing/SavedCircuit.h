// A saved circuit for the tests of damaged states: every built-in processor in one graph (wired
// from the start node through all of them to the end node), the MIDI processor beside them, and
// three host-parameter connections with operators. Written as the plug-in writes its state (the
// host info first, then the graph, with the plug-in's class registration) and read back through
// the checked road: trailer, bounded input, the graph's own checks.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "processing/Graph.h"
#include "processing/testing/HostFakes.h"

namespace processing::testkit {

struct SavedCircuit {
    /// A graph of every built-in processor with three parameter connections.
    static std::shared_ptr<Graph> build(const std::shared_ptr<TestHostInfo>& host);
    /// The archive text of the host info and the graph (no trailer).
    static std::string save(const std::shared_ptr<TestHostInfo>& host, const std::shared_ptr<Graph>& graph);
    /// Reads a host info and a graph from a chunk (trailer checked when there is one); the host
    /// read back (`hostBack`, which the graph needs alive) takes `facts`' sample rate and block size
    /// before the graph is read. Throws what the archive, the trailer or the graph's checks throw.
    static std::shared_ptr<Graph> load(std::string_view chunk, const TestHostInfo& facts,
                                       std::shared_ptr<IHostInfo>& hostBack);
};

}  // namespace processing::testkit
