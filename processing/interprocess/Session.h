// A named block of shared memory that carries the conversation between two processes: two
// one-way request channels, one per direction. The creating side makes the block, the opening
// side attaches to it by name; each side posts requests on its outgoing channel and serves the
// peer's requests on its incoming channel with a worker thread of its own. A request is an
// opcode plus a request and a result buffer of sizes fixed at creation; larger blobs travel as a
// data transfer in chunks of at most 128 bytes.
//
// Session is abstract: each session type defines its opcodes, the buffer sizes and `handle`.
//
// The block (little-endian, fields placed front to back without gaps):
//   0    users      signed 32-bit count of attached sides
//   4    channelA   ChannelHeader (220 bytes): incoming channel of the creating side
//   224  channelB   ChannelHeader: outgoing channel of the creating side
//   444  pollMode   1: the workers poll without sleeping; 2: a worker polls briefly after each
//                   request and around the time the next one of a steady pace is due, and sleeps
//                   until woken otherwise; other values: waits of at most 50 ms
//   448  A's request buffer, A's result buffer, B's request buffer, B's result buffer
//   then, at the next multiple of 4, the pids of the creating and the opening process (4 bytes
//   each), the number of threads asleep on channel A's opcode and on channel B's (4 bytes each),
//   the scheduling policy and priority of the thread that posted channel A's request and of the
//   one that posted channel B's (4 bytes each), when channel A's and channel B's requests were
//   posted (the low 32 bits of the steady clock's nanoseconds, 4 bytes each), then unused bytes
//   up to the mapped size: the sizes of the four buffers plus 26,072.
//
// Waiting: a requester looks at the answer without sleeping for `answerSpin` (no yielding: a
// real-time thread that yields gives way to nobody below its priority), then sleeps on the
// opcode's futex until the serving worker wakes it. The serving worker takes on the requester's
// scheduling (a real-time audio thread's priority, where this process may have it) for as long
// as it serves that requester, so a waiting audio thread never waits on a thread it preempts.
// A worker that polls for the next request at real-time priority yields between looks, so that
// the threads of its priority that have work (the audio thread itself, other sessions' workers)
// are never kept from a core by its polling.
//
// Nothing the peer writes is trusted: sizes and offsets are checked against the mapping when a
// side attaches and are used from this process's own copy afterwards; chunk lengths are checked
// against the chunk field; a lock word naming a process that no longer exists is taken over.
// Time-outs run on the steady clock, and the answer is looked at once more before a time-out
// is declared. A request that timed out keeps its channel blocked until the peer has served it
// or the session has failed (the peer's process is gone, or `fail` was called).
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "processing/interprocess/RequestPace.h"
#include "processing/interprocess/ShmSync.h"
#include "tarsel/com/Exception.h"

namespace gwl::processing::interprocess {

class SharedBlock;

class Session {
public:
    /// A request, a lock or a transfer that was not finished in time.
    struct TimeOut : tarsel::com::exceptions::IllegalStateException {
        using IllegalStateException::IllegalStateException;
    };
    /// A block that cannot be set up, or a session that has failed.
    struct Exception : tarsel::com::exceptions::IllegalStateException {
        using IllegalStateException::IllegalStateException;
    };

    /// The request and result buffer sizes of one channel.
    struct Sizes {
        std::uint32_t request = 0;
        std::uint32_t result = 0;
    };

    /// The header of one channel as it lies in the block.
    struct ChannelHeader {
        std::int32_t opcode;  // -1 idle, -2 chunk waiting, -3 transfer begins, else a request
        std::uint32_t requestSize;
        std::uint32_t resultSize;
        shm::LockBytes requestLock;   // held from getRequestMemory until the guard goes
        std::uint32_t requestOffset;  // buffer address minus this field's address; 1: none
        std::uint32_t resultOffset;   // the same, relative to this field
        std::int32_t chunkLength;     // valid bytes in chunk, at most 128
        std::int32_t transferTag;
        shm::LockBytes transferLock;  // held for one whole data transfer
        std::uint8_t chunk[128];
    };

    /// Polling modes.
    static constexpr std::int32_t pollSleeping = 0;       // waits of at most 50 ms, woken at once
    static constexpr std::int32_t pollSpinning = 1;       // polls without sleeping, for good
    static constexpr std::int32_t pollSpinThenSleep = 2;  // polls briefly, then sleeps
    /// How long the worker of a `pollSpinThenSleep` session keeps polling after serving a request:
    /// the requests that follow one another at once (a transfer's chunks) are served awake.
    static constexpr std::chrono::microseconds spinWindow{20};
    // Around the time a request of a steady pace (an audio block) is due the worker polls for
    // it; one that comes outside that window wakes it (RequestPace).
    /// How long a requester looks at its answer before it sleeps until woken.
    static constexpr std::chrono::microseconds answerSpin{150};

    static constexpr std::int32_t opIdle = -1;
    static constexpr std::int32_t opChunk = -2;
    static constexpr std::int32_t opBegin = -3;
    static constexpr std::uint32_t chunkBytes = 128;
    static constexpr std::uint32_t fixedBytes = 448;
    static constexpr std::uint32_t spareBytes = 26'072;
    static constexpr std::uint32_t noBuffer = 1;
    /// An incoming transfer larger than this is refused (its bytes are dropped).
    static constexpr std::size_t maxTransferBytes = std::size_t{64} << 20;
    /// The waiting interval of a session that does not poll.
    static constexpr std::chrono::milliseconds sleepingPoll{50};

    /// Owns the outgoing channel from getRequestMemory until the last copy goes.
    class MemoryGuard {
    public:
        MemoryGuard(std::shared_ptr<SharedBlock> block, shm::LockBytes* lock, std::uint8_t* request,
                    std::uint32_t requestSize, std::uint8_t* result, std::uint32_t resultSize);
        ~MemoryGuard();
        MemoryGuard(const MemoryGuard&) = delete;
        MemoryGuard& operator=(const MemoryGuard&) = delete;

        /// The outgoing request and result buffers (null for a buffer without room).
        std::uint8_t* getRequest() const { return request; }
        std::uint8_t* getResult() const { return result; }
        std::uint32_t getRequestSize() const { return requestSize; }
        std::uint32_t getResultSize() const { return resultSize; }

    private:
        std::shared_ptr<SharedBlock> block;  // keeps the mapping while the guard lives
        shm::LockBytes* lock;
        bool owns = true;
        std::uint8_t* request;
        std::uint32_t requestSize;
        std::uint8_t* result;
        std::uint32_t resultSize;
    };

    /// Holds the outgoing channel's transfer lock for one data transfer.
    class TransferSenderGuard {
    public:
        TransferSenderGuard(std::shared_ptr<SharedBlock> block, shm::LockBytes* lock, int timeoutMs);
        ~TransferSenderGuard();
        TransferSenderGuard(const TransferSenderGuard&) = delete;
        TransferSenderGuard& operator=(const TransferSenderGuard&) = delete;
        int getTimeout() const { return timeoutMs; }

    private:
        std::shared_ptr<SharedBlock> block;
        shm::LockBytes* lock;
        int timeoutMs;
    };

    /// Keeps the bytes of a received transfer readable; the pointer of getData holds it.
    class TransferReceiverGuard {
    public:
        explicit TransferReceiverGuard(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
            : bytes(std::move(bytes)) {}
        const std::uint8_t* data() const { return bytes->data(); }

    private:
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    };

    /// Creating side: makes the block `name` with the buffer sizes of channel A (the creating
    /// side's incoming channel) and channel B. A block of that name left behind by processes
    /// that are all gone is reinitialised in place; one with a live side is refused
    /// (Session::Exception "Session exist already").
    Session(const std::string& name, Sizes channelA, Sizes channelB);
    /// Opening side: attaches to the existing block `name`.
    explicit Session(const std::string& name);
    /// Stops the worker, detaches and, when this was the last side (or the peer is gone),
    /// removes the name.
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Serves one incoming request on the worker thread; an opcode the type does not know raises
    /// IllegalStateException "unsupported opc". Exceptions are swallowed by the worker.
    virtual void handle(std::int32_t opcode, std::uint8_t* request, std::uint8_t* result) = 0;

    /// Starts the worker thread; call once, when the object is complete.
    void startWorker();

    /// Takes the outgoing channel (waits for its lock, and for an earlier timed-out request to be
    /// served, until the time-out).
    std::shared_ptr<MemoryGuard> getRequestMemory(int timeoutMs);
    /// Posts `opcode` and returns once the peer has served it. Session::TimeOut when it has not
    /// within the time-out; Session::Exception when the session failed meanwhile.
    void request(std::int32_t opcode, std::shared_ptr<MemoryGuard> guard, int timeoutMs);

    std::shared_ptr<TransferSenderGuard> beginDataTransfer(int timeoutMs);
    /// Sends `length` bytes tagged `tag`, in chunks of at most 128 bytes, each a request that
    /// waits as long as the time-out given to beginDataTransfer.
    void transferData(std::int32_t tag, const void* data, std::int32_t length,
                      std::shared_ptr<TransferSenderGuard> guard);
    /// Bytes of the last incoming transfer when it carried `tag`, else 0.
    std::int32_t getDataSize(std::int32_t tag);
    /// The first byte of the last incoming transfer when it carried `tag`, else empty. The bytes
    /// stay valid as long as the pointer lives.
    std::shared_ptr<const std::uint8_t> getData(std::int32_t tag);

    std::uint32_t getRequestSize() const { return outgoing ? outgoing->requestSize : 0; }
    std::uint32_t getResultSize() const { return outgoing ? outgoing->resultSize : 0; }
    std::uint32_t getIncomingRequestSize() const { return incoming ? incoming->requestSize : 0; }
    std::uint32_t getIncomingResultSize() const { return incoming ? incoming->resultSize : 0; }
    /// Writes the polling mode (1: poll without sleeping).
    void setMode(std::int32_t mode);
    /// How long the worker of a session that polls briefly (`pollSpinThenSleep`) sleeps at most when
    /// nothing comes; a request wakes it at once. `sleepingPoll` unless set before the worker starts.
    void setRestingWake(std::chrono::milliseconds wake) { restingWake = wake; }
    /// "session-host <name>" on the creating side, "session-client <name>" on the opening side.
    std::string getName() const;
    const std::string& getBlockName() const { return name; }

    // The audio path: bounded by a deadline, without allocating or throwing. A caller takes the
    // channel, writes the request buffer, posts, reads the result buffer and gives the channel
    // back; a late answer leaves the channel blocked until the peer serves it, as `request` does.
    /// Takes the outgoing channel once it is free and idle; false at the deadline or on failure.
    bool tryLockChannel(shm::Clock::time_point deadline) noexcept;
    /// Posts `opcode` on the channel taken by tryLockChannel; false when the answer is not there
    /// by the deadline or the session failed.
    bool tryRequest(std::int32_t opcode, shm::Clock::time_point deadline) noexcept;
    void unlockChannel() noexcept;
    /// The opcode waiting in the outgoing channel: opIdle when the peer owes this side nothing.
    std::int32_t outgoingOpcode() const noexcept;
    /// The outgoing buffers, for the holder of the channel.
    std::uint8_t* outgoingRequest() const { return outgoing ? outgoing->request : nullptr; }
    std::uint8_t* outgoingResult() const { return outgoing ? outgoing->result : nullptr; }
    /// Takes the outgoing transfer lock until the deadline; false when not in time.
    bool tryLockTransfer(shm::Clock::time_point deadline) noexcept;
    void unlockTransfer() noexcept;
    /// Sends a data transfer while the caller holds the transfer lock; false when a chunk was
    /// not taken by the deadline (the peer then holds an incomplete transfer, which the next
    /// begin replaces).
    bool trySendData(std::int32_t tag, const void* data, std::int32_t length, shm::Clock::time_point deadline) noexcept;

    /// The process that is to open the block (the creator knows it before it attaches): once it
    /// is gone, requests fail at once instead of waiting for their time-out.
    void expectPeer(std::uint32_t pid);

    /// Marks the session as failed: every waiting and later request ends with Session::Exception.
    void fail();
    bool isFailed() const { return failed.load(std::memory_order_acquire); }
    /// False once the peer's process is known to be gone.
    bool peerAlive();
    /// The peer's process id as the block records it; 0 while unknown.
    std::uint32_t peerProcess() const { return peerPid(); }

protected:
    /// Stops and joins the worker. A session type whose handler uses its own members calls it
    /// first thing in its destructor.
    void stopWorker();
    /// Called on the worker between requests, when there is nothing to serve.
    virtual void onIdle() noexcept {}

private:
    /// This process's view of one channel, fixed when the side attached.
    struct Channel {
        ChannelHeader* header = nullptr;
        std::uint8_t* request = nullptr;
        std::uint8_t* result = nullptr;
        std::uint32_t requestSize = 0;
        std::uint32_t resultSize = 0;
        std::int32_t* sleepers = nullptr;
        std::int32_t* policy = nullptr;  // the scheduling of the request's poster
        std::int32_t* priority = nullptr;
        std::uint32_t* posted = nullptr;  // when the request was posted
    };
    struct Pids {
        std::uint32_t creator;
        std::uint32_t opener;
    };
    /// Threads asleep on each channel's opcode: whoever changes an opcode wakes them, and only them.
    struct Sleepers {
        std::int32_t channelA;
        std::int32_t channelB;
    };
    /// The scheduling of the thread that posted each channel's request.
    struct Schedules {
        std::int32_t policyA;
        std::int32_t priorityA;
        std::int32_t policyB;
        std::int32_t priorityB;
    };
    /// When each channel's request was posted: the low 32 bits of the steady clock's nanoseconds.
    struct Posted {
        std::uint32_t channelA;
        std::uint32_t channelB;
    };

    void create(Sizes a, Sizes b);
    void open();
    void initMemory(bool creating, Sizes a, Sizes b);
    static bool blockInUse(const SharedBlock& block);
    void run();
    void waitForWork();
    /// One look of a worker that polls for a request.
    void pollStep() const noexcept;
    /// Wakes whoever sleeps on the channel's opcode, which the caller has just changed.
    void wakePeer(Channel& channel);
    /// Sleeps on the channel's opcode while it holds `expected`, at most `timeout`.
    void sleepOn(Channel& channel, std::int32_t expected, std::chrono::microseconds timeout);
    /// Records the calling thread's scheduling with the request it is about to post (the caller
    /// holds the channel).
    void postSchedule(Channel& channel) noexcept;
    /// The worker takes on the scheduling of the request it is about to serve, where permitted.
    void adoptSchedule() noexcept;
    /// When the request being served was posted, as the poster wrote it (a time that cannot be
    /// right counts as now).
    shm::Clock::time_point postedAt(const Channel& channel, shm::Clock::time_point now) const noexcept;
    void receiveChunk();
    void beginReceive();
    enum class Wait { idle, late, failed };
    /// Waits until the outgoing opcode is idle, the deadline passes or the session fails.
    Wait waitIdle(shm::Clock::time_point deadline) noexcept;
    /// Waits until the outgoing opcode is idle. False at the deadline; throws on failure.
    bool waitForIdle(shm::Clock::time_point deadline);
    void checkUsable() const;
    std::uint32_t peerPid() const;
    void release() noexcept;

    std::atomic<std::int32_t> receivedTag{0};
    std::mutex receiveMutex;  // the receive buffer and its state
    std::shared_ptr<std::vector<std::uint8_t>> receiveBuffer;
    bool receiveBroken = false;
    std::shared_ptr<std::thread> worker;
    std::atomic<bool> running{false};
    std::atomic<bool> failed{false};
    std::atomic<std::uint32_t> knownPeer{0};  // the peer's pid once seen; its slot going back to 0 means it left
    Channel channelA, channelB;
    Channel* incoming = nullptr;
    Channel* outgoing = nullptr;
    std::shared_ptr<SharedBlock> block;
    std::string name;
    std::int32_t* pollMode = nullptr;
    std::int32_t* users = nullptr;
    Pids* pids = nullptr;
    Sleepers* sleepers = nullptr;
    Schedules* schedules = nullptr;
    Posted* posted = nullptr;
    bool creating = false;
    std::chrono::milliseconds restingWake{sleepingPoll};
    // The worker's own.
    shm::Clock::time_point lastServed{};  // when it last served a request
    RequestPace pace;                     // of the requests it serves
    std::int32_t workerPolicy = 0, workerPriority = 0;
    std::int32_t deniedPolicy = -1, deniedPriority = -1;  // refused by the system: not asked again
    // The poster's, guarded by the outgoing channel's lock.
    pthread_t scheduleThread{};
    bool scheduleKnown = false;
    std::uint32_t scheduleUses = 0;
    std::int32_t postedPolicy = 0, postedPriority = 0;
};

}  // namespace gwl::processing::interprocess
