// What blocks change of a circuit's saved state, copied at one block boundary, so that a save
// writes the circuit as it stood between two blocks while blocks go on. Made in an edit session
// (the structure cannot change meanwhile): it lists every parameter and every object with a
// running state; the audio thread copies them at the start of its next block (or the saving
// thread does, holding processing, when no block runs); the objects write their copies (and the
// parameters the capture's values) inside a `RunningState::CapturedWriting` that names the
// capture; the capture's end lets them write their live state again.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "processing/Graph.h"
#include "processing/parameter/RunningState.h"

namespace processing {

class Graph::RunningCapture : public RunningState::CapturedValues {
public:
    /// Lists what the graph's objects and parameter connections hold; may allocate and throw.
    explicit RunningCapture(Graph& graph);
    /// The objects write their live state again.
    ~RunningCapture() override;
    RunningCapture(const RunningCapture&) = delete;
    RunningCapture& operator=(const RunningCapture&) = delete;

    /// Copies every listed value; between two blocks. Allocates nothing.
    void take() noexcept;
    /// On the saving thread, before the hand-over: reads every listed value once, so that the
    /// block that copies them finds them in the shared cache and not in memory.
    void readAhead() noexcept;
    const float* find(const void* owner) const noexcept override;
    /// Whether the copy was made (by the audio thread or under the processing lock).
    bool isTaken() const noexcept { return taken.load(std::memory_order_acquire); }
    /// Whether every object could copy its state without waiting.
    bool isComplete() const noexcept { return complete; }

    std::size_t numParameters() const { return parameters.size(); }
    std::size_t numObjects() const { return objects.size(); }

private:
    void releaseReserved() noexcept;

    std::vector<parameter::Parameter*> parameters;  // each once, by address
    std::vector<float> values;  // the parameters' values at the boundary, in the list's order
    std::vector<RunningState*> objects;  // each once, by address
    std::size_t reserved = 0;            // the first ones, whose running state is reserved
    bool complete = true;
    std::atomic<bool> taken{false};
    float readAheadSum = 0.0f;  // keeps the reads ahead of the copy
};

}  // namespace processing
