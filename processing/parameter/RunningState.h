// What blocks change of the saved state, copied between two blocks. A save of a circuit that
// plays keeps no block waiting while it writes: the audio thread copies these fields at the start
// of one block, and the writing takes the copies while blocks go on, so the state saved is the one
// the circuit had at that boundary and never a mix of two blocks.
#pragma once

namespace processing {

class RunningState {
public:
    virtual ~RunningState() = default;

    /// Off the audio thread, before a capture: room for the copy (may allocate).
    virtual void reserveRunning() {}
    /// Between two blocks (the audio thread at a block's start, or a thread that holds
    /// processing): copies what blocks change. Allocates nothing; false when the copy could not
    /// be made without waiting, and the save then keeps blocks out while it writes.
    virtual bool captureRunning() noexcept = 0;
    /// After the save: the copy is not written any more.
    virtual void releaseRunning() noexcept = 0;

    /// The parameters' values copied at the boundary, kept apart from the parameters: the audio
    /// thread reads a parameter's value on every block, and a copy written beside it would make
    /// it fetch that memory from the saving thread's core.
    class CapturedValues {
    public:
        virtual ~CapturedValues() = default;
        /// The copied value of the parameter at `owner`, or null.
        virtual const float* find(const void* owner) const noexcept = 0;
    };

    /// Whether this thread writes a save from the copies (inside a `CapturedWriting`). Other
    /// writings meanwhile (a copy of a node, the editor's clone) write the live values.
    static bool writingCaptured() noexcept;
    /// Inside a captured writing: the copied value of the parameter at `owner`, or null.
    static const float* capturedValueOf(const void* owner) noexcept;

    /// Marks this thread's writing as one from the copies while it lives.
    class CapturedWriting {
    public:
        explicit CapturedWriting(bool captured, const CapturedValues* values = nullptr) noexcept;
        ~CapturedWriting();
        CapturedWriting(const CapturedWriting&) = delete;
        CapturedWriting& operator=(const CapturedWriting&) = delete;

    private:
        bool before;
        const CapturedValues* valuesBefore;
    };
};

/// The copy of one value whose owner writes it from the copy inside a captured writing.
template <class T>
class CapturedCopy {
public:
    void capture(const T& live) noexcept {
        copy = live;
        held = true;
    }
    void release() noexcept { held = false; }
    /// Whether a captured writing writes the copy.
    bool inForce() const noexcept { return RunningState::writingCaptured() && held; }
    /// The copy inside a captured writing that took one, else `live`.
    const T& savedOr(const T& live) const noexcept { return inForce() ? copy : live; }
    const T& value() const noexcept { return copy; }
    T& storage() noexcept { return copy; }

private:
    T copy{};
    bool held = false;
};

}  // namespace processing
