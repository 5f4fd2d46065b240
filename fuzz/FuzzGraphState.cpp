// A graph's saved state from any bytes, as a host hands back a chunk: the trailer, when there is
// one, is checked first, then the host info and the graph are read with the plug-in's class
// registration through the bounded input, and the graph checks itself whole. Whatever the bytes,
// the load is refused with an exception or gives a graph that processes blocks; it never crashes,
// leaks or allocates without bound. Seeds: the saved circuit of every built-in processor, with and
// without its trailer (written by the damaged-state campaign).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "processing/Frames.h"
#include "processing/testing/SavedCircuit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace processing;
    static const testkit::TestHostInfo facts;
    std::shared_ptr<IHostInfo> host;
    std::shared_ptr<Graph> graph;
    try {
        graph = testkit::SavedCircuit::load(std::string_view(reinterpret_cast<const char*>(data), size), facts, host);
    } catch (const std::exception&) {
        return 0;  // refused: what a damaged state must give
    }
    // A graph that loaded processes.
    std::vector<float> inL(64, 0.25f), inR(64, -0.25f), outL(64), outR(64);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    for (int block = 0; block < 3; ++block) {
        Frames input(inputs, 64);
        graph->processBlock(&input, outputs, 64);
        for (std::size_t k = 0; k < 64; ++k)
            if (std::isnan(outL[k]) || std::isnan(outR[k])) std::abort();
    }
    return 0;
}
