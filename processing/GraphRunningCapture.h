// What blocks change of a circuit's saved state, copied at one block boundary, so that a save
// writes the circuit as it stood between two blocks while blocks go on. Made in an edit session
// (the structure cannot change meanwhile): it lists every parameter and every object with a
// running state. While blocks run, the saving thread copies the parameters' values itself and the
// audio thread, at the start of its next block, reads again only those set since and copies the
// objects' state; when no block runs, the saving thread copies everything holding processing. The
// objects write their copies (and the parameters the capture's values) inside a
// `RunningState::CapturedWriting` that names the capture; the capture's end lets them write their
// live state again.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <vector>

#include "processing/Graph.h"
#include "processing/parameter/RunningState.h"
#include "processing/parameter/ValueWrites.h"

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
    /// On the saving thread, before the hand-over: copies every parameter's value, recording
    /// the sets from before the first read on.
    void copyValuesAhead() noexcept;
    /// At a block's start, after `copyValuesAhead`: reads again the values set since (all of them
    /// when too many were), then copies the objects. Allocates nothing.
    void takeAtBlockStart() noexcept;
    /// The sets are not recorded for this capture any more.
    void endWatch() noexcept;
    const float* find(const void* owner) const noexcept override;
    /// Whether the copy was made (by the audio thread or under the processing lock).
    bool isTaken() const noexcept { return taken.load(std::memory_order_acquire); }
    /// Whether every object could copy its state without waiting.
    bool isComplete() const noexcept { return complete; }

    std::size_t numParameters() const { return parameters.size(); }
    std::size_t numObjects() const { return objects.size(); }

private:
    void releaseReserved() noexcept;
    void copyObjects() noexcept;
    /// The parameter's place in the list, or the list's size.
    std::size_t indexOf(const void* owner) const noexcept;

    std::vector<parameter::Parameter*> parameters;  // each once, by address
    std::vector<float> values;                      // the parameters' values at the boundary, in the list's order
    std::vector<RunningState*> objects;             // each once, by address
    std::size_t reserved = 0;                       // the first ones, whose running state is reserved
    bool complete = true;
    std::atomic<bool> taken{false};
    std::optional<parameter::ValueWrites::Watch> watch;  // from the copy ahead to the block's
};

}  // namespace processing
