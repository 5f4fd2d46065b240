#include "processing/interprocess/Session.h"

#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "processing/interprocess/SharedBlock.h"
#include "tarsel/com/PlacementAlloc.h"

namespace gwl::processing::interprocess {

static_assert(sizeof(Session::ChannelHeader) == 220);
static_assert(offsetof(Session::ChannelHeader, requestLock) == 12);
static_assert(offsetof(Session::ChannelHeader, requestOffset) == 44);
static_assert(offsetof(Session::ChannelHeader, resultOffset) == 48);
static_assert(offsetof(Session::ChannelHeader, chunkLength) == 52);
static_assert(offsetof(Session::ChannelHeader, transferTag) == 56);
static_assert(offsetof(Session::ChannelHeader, transferLock) == 60);
static_assert(offsetof(Session::ChannelHeader, chunk) == 92);

using shm::Clock;
using shm::spinPause;

namespace {

Clock::time_point deadlineIn(int timeoutMs) {
    return Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
}

/// The distance that the format stores for a buffer, relative to its offset field.
std::uint32_t distance(const void* field, const std::uint8_t* buffer) {
    return static_cast<std::uint32_t>(buffer - static_cast<const std::uint8_t*>(field));
}

/// How often a waiting side looks whether the peer's process still exists.
constexpr auto peerCheckInterval = std::chrono::milliseconds(5);

/// A policy and priority that the peer asked for, made valid: anything but the two real-time
/// policies is the normal one.
void validSchedule(std::int32_t& policy, std::int32_t& priority) {
    if (policy != SCHED_FIFO && policy != SCHED_RR) {
        policy = SCHED_OTHER;
        priority = 0;
        return;
    }
    // Linux's real-time range; the top is left to the system's own threads.
    priority = std::clamp(priority, 1, 98);
}

}  // namespace

// --- guards -----------------------------------------------------------------------------------

Session::MemoryGuard::MemoryGuard(std::shared_ptr<SharedBlock> block, shm::LockBytes* lock, std::uint8_t* request,
                                  std::uint32_t requestSize, std::uint8_t* result, std::uint32_t resultSize)
    : block(std::move(block)),
      lock(lock),
      request(request),
      requestSize(requestSize),
      result(result),
      resultSize(resultSize) {}

Session::MemoryGuard::~MemoryGuard() {
    if (owns && lock) shm::unlockExclusive(*lock);
}

Session::TransferSenderGuard::TransferSenderGuard(std::shared_ptr<SharedBlock> block, shm::LockBytes* lock,
                                                  int timeoutMs)
    : block(std::move(block)), lock(lock), timeoutMs(timeoutMs) {}

Session::TransferSenderGuard::~TransferSenderGuard() {
    if (lock) shm::unlockExclusive(*lock);
}

// --- construction -----------------------------------------------------------------------------

Session::Session(const std::string& name, Sizes a, Sizes b) : name(name) {
    creating = true;
    try {
        create(a, b);
    } catch (...) {
        release();
        throw;
    }
}

Session::Session(const std::string& name) : name(name) {
    try {
        open();
    } catch (...) {
        release();
        throw;
    }
}

Session::~Session() {
    stopWorker();
    release();
}

bool Session::blockInUse(const SharedBlock& existing) {
    if (existing.size() < fixedBytes) return false;
    std::uint8_t* base = existing.data();
    auto* userCount = reinterpret_cast<std::int32_t*>(base);
    if (shm::loadAcquire(*userCount) == 0) return false;
    // Users are counted: the block is live while one of its two processes exists.
    const auto* a = reinterpret_cast<ChannelHeader*>(base + 4);
    const auto* b = reinterpret_cast<ChannelHeader*>(base + 224);
    std::uint64_t at = std::uint64_t{fixedBytes} + a->requestSize + a->resultSize + b->requestSize + b->resultSize;
    at += (4 - at % 4) % 4;
    if (at + sizeof(Pids) > existing.size()) return false;  // no layout that a live side could use
    auto* p = reinterpret_cast<Pids*>(base + at);
    return shm::processAlive(shm::loadAcquire(p->creator)) || shm::processAlive(shm::loadAcquire(p->opener));
}

void Session::create(Sizes a, Sizes b) {
    receiveBuffer = std::make_shared<std::vector<std::uint8_t>>();
    const std::uint64_t total = std::uint64_t{a.request} + a.result + b.request + b.result + spareBytes;
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        TARSEL_THROW(Exception, "create session '" + getName() + "' failed: buffer sizes too large");
    }
    try {
        block = SharedBlock::createNew(name, total);
        if (!block) {
            auto existing = SharedBlock::openExisting(name);
            if (blockInUse(*existing)) TARSEL_THROW(Exception, "Session exist already");
            // Left behind by processes that are gone: set up again in place.
            existing->growAndRemap(total);
            std::memset(existing->data(), 0, existing->size());
            block = existing;
        }
    } catch (const Exception&) {
        throw;
    } catch (const std::exception& e) {
        TARSEL_THROW(Exception, "create session '" + getName() + "' failed: " + e.what());
    }
    initMemory(true, a, b);
    shm::storeRelease(pids->creator, shm::currentPid());
    incoming = &channelA;
    outgoing = &channelB;
    shm::storeRelease(*pollMode, 0);
    shm::storeRelease(*users, 1);
}

void Session::open() {
    receiveBuffer = std::make_shared<std::vector<std::uint8_t>>();
    try {
        block = SharedBlock::openExisting(name);
    } catch (const std::exception& e) {
        TARSEL_THROW(Exception, "create session '" + getName() + "' failed: " + e.what());
    }
    if (block->size() < fixedBytes) TARSEL_THROW(Exception, getName() + " session block corrupt: too small");
    auto* userCount = reinterpret_cast<std::int32_t*>(block->data());
    if (shm::loadAcquire(*userCount) <= 0) TARSEL_THROW(Exception, getName() + " session not established");
    initMemory(false, {}, {});
    for (;;) {
        std::int32_t seen = shm::loadAcquire(*users);
        if (seen >= 2) TARSEL_THROW(Exception, "session already established");
        if (seen <= 0) TARSEL_THROW(Exception, getName() + " session not established");
        if (shm::atom(*users).compare_exchange_strong(seen, seen + 1, std::memory_order_acq_rel)) break;
    }
    shm::storeRelease(pids->opener, shm::currentPid());
    // The creator is there now: once its slot goes back to 0, it has left.
    knownPeer.store(shm::loadAcquire(pids->creator), std::memory_order_relaxed);
    incoming = &channelB;
    outgoing = &channelA;
}

void Session::initMemory(bool create, Sizes a, Sizes b) {
    tarsel::com::PlacementAlloc alloc(block->data(), block->size());
    users = alloc.alloc<std::int32_t>();
    channelA.header = alloc.alloc<ChannelHeader>();
    channelB.header = alloc.alloc<ChannelHeader>();
    pollMode = alloc.alloc<std::int32_t>();
    if (create) {
        if (shm::loadAcquire(*users) != 0) TARSEL_THROW(Exception, "Session exist already");
        for (auto [channel, sizes] : {std::pair{&channelA, a}, std::pair{&channelB, b}}) {
            shm::storeRelease(channel->header->opcode, opIdle);
            channel->header->requestSize = sizes.request;
            channel->header->resultSize = sizes.result;
        }
    } else {
        // The sizes come from the other process: read each once and check them against the mapping.
        for (Channel* channel : {&channelA, &channelB}) {
            channel->requestSize = shm::loadAcquire(channel->header->requestSize);
            channel->resultSize = shm::loadAcquire(channel->header->resultSize);
        }
        const std::uint64_t needed = std::uint64_t{fixedBytes} + channelA.requestSize + channelA.resultSize +
                                     channelB.requestSize + channelB.resultSize + 3 + sizeof(Pids) + sizeof(Sleepers) +
                                     sizeof(Schedules) + sizeof(Posted);
        if (needed > block->size()) TARSEL_THROW(Exception, getName() + " session block corrupt: buffer sizes");
        a = {channelA.requestSize, channelA.resultSize};
        b = {channelB.requestSize, channelB.resultSize};
    }
    for (auto [channel, sizes] : {std::pair{&channelA, a}, std::pair{&channelB, b}}) {
        channel->requestSize = sizes.request;
        channel->resultSize = sizes.result;
        channel->request = alloc.alloc<std::uint8_t>(sizes.request);
        channel->result = alloc.alloc<std::uint8_t>(sizes.result);
    }
    for (Channel* channel : {&channelA, &channelB}) {
        ChannelHeader* h = channel->header;
        const std::uint32_t requestOffset = distance(&h->requestOffset, channel->request);
        const std::uint32_t resultOffset = distance(&h->resultOffset, channel->result);
        if (create) {
            h->requestOffset = requestOffset;
            h->resultOffset = resultOffset;
        } else if (shm::loadAcquire(h->requestOffset) != requestOffset ||
                   shm::loadAcquire(h->resultOffset) != resultOffset) {
            TARSEL_THROW(Exception, getName() + " session block corrupt: buffer offsets");
        }
    }
    // The pids lie in the unused part, at the next multiple of 4.
    const auto used = static_cast<std::uint64_t>(alloc.position().next - block->data());
    alloc.alloc<std::uint8_t>((4 - used % 4) % 4);
    pids = alloc.alloc<Pids>();
    sleepers = alloc.alloc<Sleepers>();
    channelA.sleepers = &sleepers->channelA;
    channelB.sleepers = &sleepers->channelB;
    schedules = alloc.alloc<Schedules>();
    channelA.policy = &schedules->policyA;
    channelA.priority = &schedules->priorityA;
    channelB.policy = &schedules->policyB;
    channelB.priority = &schedules->priorityB;
    posted = alloc.alloc<Posted>();
    channelA.posted = &posted->channelA;
    channelB.posted = &posted->channelB;
}

void Session::release() noexcept {
    if (!block) return;
    bool last = false;
    if (users) {
        const std::int32_t before = shm::atom(*users).fetch_sub(1, std::memory_order_acq_rel);
        last = before <= 1;
    }
    if (pids) {
        std::uint32_t& mine = creating ? pids->creator : pids->opener;
        shm::storeRelease(mine, 0u);
    }
    // The name goes with the last side; a side whose peer died is the last one too.
    const std::uint32_t peer = users ? peerPid() : 0;
    if (last || (peer != 0 && !shm::processAlive(peer))) SharedBlock::remove(name);
    channelA = {};
    channelB = {};
    incoming = outgoing = nullptr;
    pollMode = nullptr;
    users = nullptr;
    pids = nullptr;
    sleepers = nullptr;
    schedules = nullptr;
    posted = nullptr;
    block.reset();
}

// --- the worker -------------------------------------------------------------------------------

void Session::startWorker() {
    if (worker || !incoming) return;
    running.store(true, std::memory_order_release);
    worker = std::make_shared<std::thread>([this] { run(); });
}

void Session::stopWorker() {
    running.store(false, std::memory_order_release);
    if (incoming) shm::futexWakeAll(incoming->header->opcode);  // a worker asleep wakes and sees it
    if (worker) {
        if (worker->get_id() == std::this_thread::get_id()) {
            worker->detach();
        } else if (worker->joinable()) {
            worker->join();
        }
        worker.reset();
    }
}

void Session::run() {
    ChannelHeader& in = *incoming->header;
    // The worker's timed waits end when asked: a pace's next request is awaited shortly before it.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
    {
        int policy = SCHED_OTHER;
        sched_param param{};
        if (pthread_getschedparam(pthread_self(), &policy, &param) == 0) {
            workerPolicy = policy;
            workerPriority = param.sched_priority;
        }
    }
    while (running.load(std::memory_order_acquire)) {
        const std::int32_t op = shm::loadAcquire(in.opcode);
        if (op == opIdle) {
            onIdle();
            waitForWork();
            continue;
        }
        pace.arrived(postedAt(*incoming, Clock::now()));
        adoptSchedule();
        if (op == opChunk) {
            receiveChunk();
        } else if (op == opBegin) {
            beginReceive();
        } else {
            try {
                handle(op, incoming->request, incoming->result);
            } catch (...) {
                // The requester learns about failures only through the result buffer.
            }
        }
        lastServed = Clock::now();
        shm::storeRelease(in.opcode, opIdle);
        wakePeer(*incoming);
    }
}

void Session::wakePeer(Channel& channel) {
    const std::int32_t mode = shm::loadAcquire(*pollMode);
    if (mode == pollSpinning || mode == pollSpinThenSleep) {
        // Paired with the fence in sleepOn: either the sleeper is counted here, or its futex
        // wait sees the opcode already changed and does not sleep. Nobody asleep: no system call.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (shm::atom(*channel.sleepers).load(std::memory_order_seq_cst) == 0) return;
    }
    shm::futexWakeAll(channel.header->opcode);
}

void Session::postSchedule(Channel& channel) noexcept {
    if (!channel.policy) return;
    // Asked of the system when the poster changes, and now and then in case it was rescheduled.
    const pthread_t self = pthread_self();
    if (!scheduleKnown || !pthread_equal(self, scheduleThread) || ++scheduleUses >= 1024) {
        int policy = SCHED_OTHER;
        sched_param param{};
        if (pthread_getschedparam(self, &policy, &param) != 0) {
            policy = SCHED_OTHER;
            param.sched_priority = 0;
        }
        scheduleThread = self;
        scheduleKnown = true;
        scheduleUses = 0;
        postedPolicy = policy;
        postedPriority = param.sched_priority;
    }
    shm::storeRelease(*channel.policy, postedPolicy);
    shm::storeRelease(*channel.priority, postedPriority);
    if (channel.posted) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
        shm::storeRelease(*channel.posted, static_cast<std::uint32_t>(ns.count()));
    }
}

void Session::adoptSchedule() noexcept {
    if (!incoming->policy) return;
    std::int32_t policy = shm::loadAcquire(*incoming->policy);
    std::int32_t priority = shm::loadAcquire(*incoming->priority);
    validSchedule(policy, priority);
    if (policy == workerPolicy && priority == workerPriority) return;
    if (policy == deniedPolicy && priority == deniedPriority) return;
    sched_param param{};
    param.sched_priority = priority;
    if (pthread_setschedparam(pthread_self(), policy, &param) == 0) {
        workerPolicy = policy;
        workerPriority = priority;
    } else {
        // Not permitted here (no real-time rights): served as before, and not asked again for it.
        deniedPolicy = policy;
        deniedPriority = priority;
    }
}

Clock::time_point Session::postedAt(const Channel& channel, Clock::time_point now) const noexcept {
    if (!channel.posted) return now;
    // The poster's clock is this one (the system's steady clock), of which the block keeps the
    // low 32 bits: the age of the request is their difference, and one that cannot be right
    // (older than the longest pace, or written by a peer that does not write it) is none.
    const auto nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
    const std::uint32_t age = static_cast<std::uint32_t>(nowNs.count()) - shm::loadAcquire(*channel.posted);
    const std::chrono::nanoseconds ago{age};
    if (ago > RequestPace::longestPace) return now;
    return now - std::chrono::duration_cast<Clock::duration>(ago);
}

void Session::sleepOn(Channel& channel, std::int32_t expected, std::chrono::microseconds timeout) {
    auto count = shm::atom(*channel.sleepers);
    count.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    shm::futexWait(channel.header->opcode, expected, timeout);
    count.fetch_sub(1, std::memory_order_seq_cst);
}

void Session::pollStep() const noexcept {
    // A worker at real-time priority that polled with a pause would keep the threads of its
    // priority that have work (the audio thread, the worker of another bridged plug-in whose
    // request has come) from its core until its window ends; yielding gives them the core at once
    // and still leaves nothing below that priority in its way.
    if (workerPolicy == SCHED_FIFO || workerPolicy == SCHED_RR) {
        sched_yield();
    } else {
        spinPause();
    }
}

void Session::waitForWork() {
    const std::int32_t mode = shm::loadAcquire(*pollMode);
    if (mode == pollSpinning) {
        std::this_thread::yield();
        return;
    }
    if (mode != pollSpinThenSleep) {
        sleepOn(*incoming, opIdle, sleepingPoll);
        return;
    }
    const auto now = Clock::now();
    if (now - lastServed < spinWindow) {
        pollStep();
        return;
    }
    if (pace.steady()) {
        // Asleep until shortly before the next request of the pace is due, awake around it; a
        // request that comes earlier wakes the worker, one that comes later too.
        const auto opens = pace.opens();
        if (now < opens) {
            const auto until = std::min<Clock::time_point>(opens, now + restingWake);
            sleepOn(*incoming, opIdle, std::chrono::duration_cast<std::chrono::microseconds>(until - now));
            // A sleep that ran to its end, not one that a request cut short: the window opens
            // earlier by as much as such sleeps end late.
            if (shm::loadAcquire(incoming->header->opcode) == opIdle) pace.woke(until, Clock::now());
            return;
        }
        if (now <= pace.closes()) {
            pollStep();
            return;
        }
    }
    sleepOn(*incoming, opIdle, restingWake);
}

void Session::beginReceive() {
    std::lock_guard<std::mutex> lock(receiveMutex);
    receiveBuffer = std::make_shared<std::vector<std::uint8_t>>();
    receiveBroken = false;
}

void Session::receiveChunk() {
    ChannelHeader& in = *incoming->header;
    const std::int32_t length = shm::loadAcquire(in.chunkLength);
    const std::int32_t tag = shm::loadAcquire(in.transferTag);
    if (length == 0) return;
    std::lock_guard<std::mutex> lock(receiveMutex);
    receivedTag.store(tag, std::memory_order_release);
    if (length < 0 || static_cast<std::uint32_t>(length) > chunkBytes ||
        receiveBuffer->size() + static_cast<std::size_t>(length) > maxTransferBytes) {
        receiveBroken = true;  // refused: the transfer reads as empty
        return;
    }
    if (receiveBroken) return;
    if (receiveBuffer.use_count() > 1) {
        // A reader still holds the bytes received so far: they stay as they are.
        receiveBuffer = std::make_shared<std::vector<std::uint8_t>>(*receiveBuffer);
    }
    std::uint8_t copy[chunkBytes];
    std::memcpy(copy, in.chunk, static_cast<std::size_t>(length));
    receiveBuffer->insert(receiveBuffer->end(), copy, copy + length);
}

std::int32_t Session::getDataSize(std::int32_t tag) {
    std::lock_guard<std::mutex> lock(receiveMutex);
    if (receiveBroken || receivedTag.load(std::memory_order_acquire) != tag) return 0;
    return static_cast<std::int32_t>(receiveBuffer->size());
}

std::shared_ptr<const std::uint8_t> Session::getData(std::int32_t tag) {
    std::lock_guard<std::mutex> lock(receiveMutex);
    if (receiveBroken || receivedTag.load(std::memory_order_acquire) != tag || receiveBuffer->empty()) return {};
    auto guard = std::make_shared<TransferReceiverGuard>(receiveBuffer);
    return std::shared_ptr<const std::uint8_t>(guard, guard->data());
}

// --- requests ---------------------------------------------------------------------------------

std::uint32_t Session::peerPid() const {
    if (!pids) return 0;
    return shm::loadAcquire(creating ? pids->opener : pids->creator);
}

bool Session::peerAlive() {
    const std::uint32_t peer = peerPid();
    if (peer != 0) knownPeer.store(peer, std::memory_order_relaxed);
    // A peer that has not attached yet (0) is not known to be gone; one that detached is.
    if (peer == 0 && knownPeer.load(std::memory_order_relaxed) == 0) return true;
    if (peer != 0 && shm::processAlive(peer)) return true;
    fail();
    return false;
}

void Session::fail() { failed.store(true, std::memory_order_release); }

void Session::checkUsable() const {
    if (!outgoing) TARSEL_THROW(Exception, getName() + " session not set up");
    if (isFailed()) TARSEL_THROW(Exception, getName() + " session failed");
}

Session::Wait Session::waitIdle(Clock::time_point deadline) noexcept {
    std::int32_t& opcode = outgoing->header->opcode;
    const auto start = Clock::now();
    auto nextPeerCheck = start + peerCheckInterval;
    for (;;) {
        // A served request is usually seen within a few looks, before any clock is read.
        for (int spin = 0; spin < 32; ++spin) {
            if (shm::loadAcquire(opcode) == opIdle) return Wait::idle;
        }
        const std::int32_t seen = shm::loadAcquire(opcode);
        if (seen == opIdle) return Wait::idle;
        const auto now = Clock::now();
        if (now >= nextPeerCheck) {
            nextPeerCheck = now + peerCheckInterval;
            if (!peerAlive()) return Wait::failed;
        }
        if (isFailed()) return Wait::failed;
        if (now >= deadline) {
            if (shm::loadAcquire(opcode) == opIdle) return Wait::idle;  // the last look
            // A short wait (an audio block's) may end before the periodic look at the peer: a peer
            // that is gone is seen here, so that later waits end at once.
            return peerAlive() ? Wait::late : Wait::failed;
        }
        const std::int32_t mode = shm::loadAcquire(*pollMode);
        if (mode != pollSleeping && now - start < answerSpin) {
            spinPause();
        } else {
            auto wait = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
            if (wait > sleepingPoll) wait = sleepingPoll;
            if (wait > peerCheckInterval * 4) wait = peerCheckInterval * 4;
            sleepOn(*outgoing, seen, wait);
        }
    }
}

bool Session::waitForIdle(Clock::time_point deadline) {
    switch (waitIdle(deadline)) {
        case Wait::idle: return true;
        case Wait::late: return false;
        case Wait::failed: break;
    }
    if (isFailed() && peerPid() != 0 && !shm::processAlive(peerPid()))
        TARSEL_THROW(Exception, getName() + " peer gone");
    TARSEL_THROW(Exception, getName() + " session failed");
}

bool Session::tryLockChannel(Clock::time_point deadline) noexcept {
    if (!outgoing || isFailed()) return false;
    if (!shm::lockExclusive(outgoing->header->requestLock, deadline)) return false;
    if (waitIdle(deadline) == Wait::idle) return true;
    shm::unlockExclusive(outgoing->header->requestLock);
    return false;
}

bool Session::tryRequest(std::int32_t opcode, Clock::time_point deadline) noexcept {
    if (!outgoing || isFailed()) return false;
    std::int32_t& slot = outgoing->header->opcode;
    postSchedule(*outgoing);
    shm::storeRelease(slot, opcode);
    wakePeer(*outgoing);
    return waitIdle(deadline) == Wait::idle;
}

std::int32_t Session::outgoingOpcode() const noexcept {
    return outgoing ? shm::loadAcquire(outgoing->header->opcode) : opIdle;
}

void Session::unlockChannel() noexcept {
    if (outgoing) shm::unlockExclusive(outgoing->header->requestLock);
}

bool Session::tryLockTransfer(Clock::time_point deadline) noexcept {
    if (!outgoing || isFailed()) return false;
    return shm::lockExclusive(outgoing->header->transferLock, deadline);
}

void Session::unlockTransfer() noexcept {
    if (outgoing) shm::unlockExclusive(outgoing->header->transferLock);
}

bool Session::trySendData(std::int32_t tag, const void* data, std::int32_t length,
                          Clock::time_point deadline) noexcept {
    if (length < 0 || (length > 0 && data == nullptr)) return false;
    if (!tryLockChannel(deadline)) return false;
    bool sent = tryRequest(opBegin, deadline);
    unlockChannel();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    ChannelHeader& out = *outgoing->header;
    while (sent && length > 0) {
        const std::int32_t n = std::min(length, static_cast<std::int32_t>(chunkBytes));
        if (!tryLockChannel(deadline)) return false;
        shm::storeRelease(out.transferTag, tag);
        shm::storeRelease(out.chunkLength, n);
        std::memcpy(out.chunk, bytes, static_cast<std::size_t>(n));
        sent = tryRequest(opChunk, deadline);
        unlockChannel();
        bytes += n;
        length -= n;
    }
    return sent;
}

void Session::expectPeer(std::uint32_t pid) {
    if (!pids) return;
    std::uint32_t& slot = creating ? pids->opener : pids->creator;
    std::uint32_t none = 0;
    shm::atom(slot).compare_exchange_strong(none, pid, std::memory_order_acq_rel);
    knownPeer.store(pid, std::memory_order_relaxed);
}

std::shared_ptr<Session::MemoryGuard> Session::getRequestMemory(int timeoutMs) {
    checkUsable();
    const auto deadline = deadlineIn(timeoutMs);
    if (!shm::lockExclusive(outgoing->header->requestLock, deadline)) {
        TARSEL_THROW(TimeOut, getName() + "Session::getRequestMemory() timed out");
    }
    auto guard = std::make_shared<MemoryGuard>(block, &outgoing->header->requestLock, outgoing->request,
                                               outgoing->requestSize, outgoing->result, outgoing->resultSize);
    // A request that timed out before blocks the channel until the peer has served it.
    if (!waitForIdle(deadline)) {
        TARSEL_THROW(TimeOut, getName() + "Session::getRequestMemory() timed out");
    }
    return guard;
}

void Session::request(std::int32_t opcode, std::shared_ptr<MemoryGuard> guard, int timeoutMs) {
    if (!guard) TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "Session::request no guard");
    checkUsable();
    const auto deadline = deadlineIn(timeoutMs);
    std::int32_t& slot = outgoing->header->opcode;
    postSchedule(*outgoing);
    shm::storeRelease(slot, opcode);
    wakePeer(*outgoing);
    if (!waitForIdle(deadline)) {
        TARSEL_THROW(TimeOut, getName() + " OPC(" + std::to_string(opcode) + ") timed out");
    }
}

std::shared_ptr<Session::TransferSenderGuard> Session::beginDataTransfer(int timeoutMs) {
    checkUsable();
    if (!shm::lockExclusive(outgoing->header->transferLock, deadlineIn(timeoutMs))) {
        TARSEL_THROW(TimeOut, getName() + "Session::beginDataTransfer() timed out");
    }
    return std::make_shared<TransferSenderGuard>(block, &outgoing->header->transferLock, timeoutMs);
}

void Session::transferData(std::int32_t tag, const void* data, std::int32_t length,
                           std::shared_ptr<TransferSenderGuard> guard) {
    if (!guard) TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "Session::transferData no guard");
    if (length < 0 || (length > 0 && data == nullptr)) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "Session::transferData bad length");
    }
    const int timeoutMs = guard->getTimeout();
    request(opBegin, getRequestMemory(timeoutMs), timeoutMs);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    ChannelHeader& out = *outgoing->header;
    while (length > 0) {
        const std::int32_t n = std::min(length, static_cast<std::int32_t>(chunkBytes));
        auto memory = getRequestMemory(timeoutMs);
        shm::storeRelease(out.transferTag, tag);
        shm::storeRelease(out.chunkLength, n);
        std::memcpy(out.chunk, bytes, static_cast<std::size_t>(n));
        request(opChunk, std::move(memory), timeoutMs);
        bytes += n;
        length -= n;
    }
}

// --- accessors --------------------------------------------------------------------------------

void Session::setMode(std::int32_t mode) {
    if (pollMode) shm::storeRelease(*pollMode, mode);
}

std::string Session::getName() const {
    if (outgoing == nullptr) return "session-? " + name;
    return std::string(outgoing == &channelB ? "session-host " : "session-client ") + name;
}

}  // namespace gwl::processing::interprocess
