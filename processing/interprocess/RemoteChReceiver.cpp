/*
 * Plays the audio blocks of another program's stream through one stereo output. Three parties
 * share the state: timer callbacks and the creating or loading thread change the stream under the
 * lock, while process takes no lock and sees the stream just through the atomic live pointer. A
 * connection passes through setStream, checkBlockSize and goLive, in that order, so process gets a
 * stream only after its block size and channel count have been checked. The way back starts in
 * process, which raises dropRequested; the next poll tick then calls dropStream, which retires the
 * stream and lets tryConnect look for it again.
 */
#include "processing/interprocess/RemoteChReceiver.h"

#include <chrono>
#include <thread>

#include "processing/interprocess/RemoteChannelManager.h"
#include "processing/interprocess/SessionManager.h"
#include "processing/interprocess/ShmSync.h"
#include "processing/interprocess/Stream.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace gwl::processing::interprocess {

using ::processing::parameter::Parameter;

// The mutex has to be recursive: checkOrDrop, dropStream and tryConnect call one another on the
// same thread, and the latter two take it again.
#define GWL_RECEIVER_LOCK(name) \
    TARSEL_TIMED_LOCK(name, lock, ::tarsel::com::lockTimeouts::thirtySeconds, ::tarsel::com::LockFailure::InHouse)

namespace {
constexpr const char* objectName = "RemoteChannel.Receiver";
/// How long a retiring stream waits for the audio thread to leave its block.
constexpr auto audioLeaveLimit = std::chrono::seconds(2);
}  // namespace

std::shared_ptr<RemoteChReceiver> RemoteChReceiver::create(std::shared_ptr<IHostInfo> hostInfo,
                                                           const std::string& senderId) {
    // This first opening just reads the channel count, which the constructor needs; connect opens
    // the stream again for playing.
    std::uint32_t channels = 0;
    {
        auto found = RemoteChannelManager::getInstance().getStream(senderId);
        if (!found) return nullptr;
        channels = found->getChannels();
    }
    // Only mono and stereo senders exist; any other count in the block is refused.
    if (channels == 0 || channels > 2) return nullptr;
    // Mono and stereo both give one stereo output: (1 + 1) / 2 = 1 and (2 + 1) / 2 = 1 in integer
    // division.
    auto receiver = ::processing::makePObject<RemoteChReceiver>(hostInfo, senderId, (channels + 1) / 2);
    // Connecting waits until a shared pointer owns the receiver, because the timers are started
    // only when weakSelf yields an owner.
    receiver->connect();
    receiver->startParameterPolling();
    return receiver;
}

RemoteChReceiver::RemoteChReceiver(const std::shared_ptr<IHostInfo>& hostInfo, const std::string& senderId,
                                   std::uint64_t outputs)
    : ProcessAdapter(hostInfo, 0, outputs), senderId(senderId) {
    setName(objectName);
}

RemoteChReceiver::RemoteChReceiver() = default;

RemoteChReceiver::~RemoteChReceiver() {
    // The timers stop before the stream is retired, since a tick can put a stream live again.
    if (pollTimer) pollTimer->stop();
    if (retryTimer) retryTimer->stop();
    retireLive();
}

std::weak_ptr<RemoteChReceiver> RemoteChReceiver::weakSelf() {
    return std::static_pointer_cast<RemoteChReceiver>(getSelf().lock());
}

std::uint64_t RemoteChReceiver::getLatency() {
    auto host = getHostInfo();
    if (!host) return 0;
    const std::int32_t b = host->getBlockSize();
    // A zero or negative block size reports no latency; cast directly, a negative one would become
    // a huge unsigned number.
    return b > 0 ? static_cast<std::uint64_t>(b) : 0;
}

std::string RemoteChReceiver::getStatusText() {
    {
        std::lock_guard<std::mutex> guard(errorMutex);
        // A stored failure text takes precedence over the connection state, so checkBlockSize must
        // clear it before the status can read as connected.
        if (!errorText.empty()) return errorText;
    }
    return isConnected() ? connectedText : notAvailableText;
}

void RemoteChReceiver::setError(const std::string& text) {
    std::lock_guard<std::mutex> guard(errorMutex);
    errorText = text;
}

void RemoteChReceiver::fireStatusChanged() {
    PropertySender::notifyListeners(
        this, tarsel::com::events::PropertyChanged(statusProperty, std::string(), getStatusText()));
}

std::shared_ptr<Parameter> RemoteChReceiver::getParameter(std::uint64_t index) {
    return index < parameters.size() ? parameters[index] : nullptr;
}

// --- connecting (never on the audio thread) ---------------------------------------------------

void RemoteChReceiver::retireLive() {
    // This store and the load of audioBusy below mirror process, which stores audioBusy and then
    // loads live. With sequentially consistent order at least one side sees the other: either
    // process finds null, or this loop finds it busy. Weaker ordering would let both miss each
    // other and the stream be released during a read.
    live.store(nullptr, std::memory_order_seq_cst);
    // The audio thread may still be reading the stream: wait until it has left its block.
    const auto until = std::chrono::steady_clock::now() + audioLeaveLimit;
    while (audioBusy.load(std::memory_order_seq_cst) && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
}

void RemoteChReceiver::setStream(std::shared_ptr<Stream> next) {
    retireLive();
    stream = std::move(next);  // the audio thread no longer reads the old one
    dropRequested.store(false, std::memory_order_release);
}

// Publishing the pointer comes last, because from then on process uses the read position and the
// fifos without a lock.
void RemoteChReceiver::goLive() {
    readPosition = {};
    for (auto& channel : fifo) channel.clear();
    live.store(stream.get(), std::memory_order_seq_cst);
}

void RemoteChReceiver::updateAudioSetup() {
    auto host = getHostInfo();
    if (!host) return;
    const std::int32_t b = host->getBlockSize();
    if (b <= 0) return;  // no block size to size for
    hostBlockSize = static_cast<std::uint32_t>(b);
    if (block.getLength() != hostBlockSize) block.setLength(hostBlockSize);
    block.clear(hostBlockSize);
    // Room for three blocks, so that the audio thread never grows the fifo.
    for (auto& channel : fifo) {
        // A host block of 512 gives each fifo room for 1536 samples. The capacity only grows here,
        // so a smaller block size later keeps the larger buffer.
        if (channel.capacity() < 3 * std::size_t{hostBlockSize}) channel.set_capacity(3 * std::size_t{hostBlockSize});
    }
}

void RemoteChReceiver::createParameters(std::uint32_t count) {
    for (std::uint32_t i = 1; i <= count; ++i) {
        auto parameter = Parameter::create(0);
        parameter->setName("receiver.param" + std::to_string(i));
        parameters.push_back(parameter);
    }
}

void RemoteChReceiver::checkBlockSize() {
    if (!stream) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "stream == NULL");
    const std::uint32_t senderBlock = stream->getBlockSize();
    auto host = getHostInfo();
    const std::int32_t receiverBlock = host ? host->getBlockSize() : 0;
    // The sign is tested before the cast, so a missing host or a negative size counts as a
    // mismatch. A sender at 512 and a host at 480 end here, and so does a sender block that would
    // not fit the receiver's buffer.
    if (receiverBlock <= 0 || senderBlock != static_cast<std::uint32_t>(receiverBlock) ||
        senderBlock > blockCapacity()) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Different Blocksizes: sender(" +
                                                                         std::to_string(senderBlock) + "), receiver(" +
                                                                         std::to_string(receiverBlock) + ")");
    }
    const std::uint32_t channels = stream->getChannels();
    if (channels == 0 || channels > 2) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "interprocess::Stream channels: " + std::to_string(channels));
    }
    // The error is cleared and the stream put live before the event is fired, because the event
    // carries the text that getStatusText gives at that moment.
    setError("");
    goLive();
    fireStatusChanged();
}

void RemoteChReceiver::connect() {
    GWL_RECEIVER_LOCK(guard);
    auto found = RemoteChannelManager::getInstance().getStream(senderId);
    if (!found) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "stream == NULL");
    setStream(found);
    updateAudioSetup();
    // The parameters are made before the check, so they exist even if a mismatch drops the stream.
    // createParameters appends: a second connect would double the list, and pollParameters, which
    // wants equal counts, would stop mirroring.
    createParameters(found->getPlacedParameters());
    checkOrDrop();
}

void RemoteChReceiver::checkOrDrop() {
    try {
        checkBlockSize();
    } catch (const std::exception& e) {
        setError(e.what());
        dropStream();
    }
}

void RemoteChReceiver::tryConnect() {
    GWL_RECEIVER_LOCK(guard);
    if (isConnected()) {
        // While connected, the call does nothing unless process has asked for a drop. dropStream
        // then calls back here with no live stream, and that inner call does the reconnecting.
        if (!dropRequested.load(std::memory_order_acquire)) return;
        dropStream();
        return;
    }
    std::shared_ptr<Stream> found;
    try {
        found = RemoteChannelManager::getInstance().getStream(senderId);
    } catch (const std::exception& e) {
        // A failed lookup is treated like a missing sender: the text is kept for the status and
        // the retry is armed below.
        setError(e.what());
    }
    if (found && isStale(found)) found.reset();
    if (found) {
        // What was found is either another stream or one that has written again, so the watch on
        // the stopped sender ends.
        stalled.reset();
        try {
            setStream(found);
            checkBlockSize();
            startParameterPolling();
        } catch (const std::exception& e) {
            setError(e.what());
            // The stream is taken back directly, not through dropStream, which would call
            // tryConnect again and recurse for as long as the mismatch lasts.
            setStream(nullptr);
        }
    }
    if (isConnected()) {
        if (retryTimer) retryTimer->stop();
        retryTimer.reset();
        return;
    }
    if (!retryTimer) {
        retryTimer = Timer::create(retryIntervalMs);
        std::weak_ptr<RemoteChReceiver> me = weakSelf();
        retryTimer->addTrackedEventListener(
            [this](void*, const tarsel::com::BoostTimerIIEvent&) {
                try {
                    tryConnect();
                } catch (const std::exception& e) {
                    setError(e.what());
                }
            },
            me);
    }
    retryTimer->stop();
    if (!weakSelf().expired()) retryTimer->start();
    fireStatusChanged();
}

bool RemoteChReceiver::isStale(const std::shared_ptr<Stream>& found) {
    // Name and write count are compared, not pointers, because each lookup opens the stream anew.
    // A sender that stopped at count 840 stays refused at 840 and is accepted at 841.
    return stalled && found->getName() == stalled->getName() && found->getWriteCount() == stalledCount;
}

void RemoteChReceiver::dropStream() {
    GWL_RECEIVER_LOCK(guard);
    // Only a drop that process asked for marks the sender as stopped; after a block size mismatch
    // the stream stays free for the next retry. The flag must be read before setStream, which
    // clears it. Holding the stream in stalled keeps its write count readable.
    if (stream && dropRequested.load(std::memory_order_acquire)) {
        // The audio thread found the sender stopped: its stream is watched for its next block.
        stalled = stream;
        stalledCount = stream->getWriteCount();
    }
    setStream(nullptr);
    tryConnect();
}

void RemoteChReceiver::startParameterPolling() {
    if (pollTimer) pollTimer->stop();
    pollTimer.reset();
    std::weak_ptr<RemoteChReceiver> me = weakSelf();
    if (me.expired()) return;  // not under a shared pointer (yet): nobody to poll for
    pollTimer = Timer::create(pollIntervalMs);
    pollTimer->setRepetitions(-1);
    pollTimer->addTrackedEventListener([this](void*, const tarsel::com::BoostTimerIIEvent&) { onPollTimer(); }, me);
    pollTimer->start();
}

void RemoteChReceiver::onPollTimer() {
    try {
        if (dropRequested.load(std::memory_order_acquire)) dropStream();
        {
            // A stopped sender that writes again is taken up at once, not at the next retry.
            GWL_RECEIVER_LOCK(guard);
            if (stalled && stalled->getWriteCount() != stalledCount) tryConnect();
        }
        pollParameters();
    } catch (const std::exception& e) {
        setError(e.what());
    }
}

void RemoteChReceiver::pollParameters() {
    if (!stream) return;
    GWL_RECEIVER_LOCK(guard);
    if (!stream) return;
    const std::uint32_t count = stream->getParameterCount();
    // Nothing is mirrored until the sender's count equals the number of parameters held here,
    // which also keeps the index below in range.
    if (count != parameters.size() || count > stream->getPlacedParameters()) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float sent = stream->getParameter(i);
        const auto& parameter = parameters[i];
        if (!parameter) continue;
        const float mine = parameter->getValue();
        // NaN on either side counts as different, so a NaN held here is replaced by the next
        // ordinary value.
        if (mine != sent || mine != mine || sent != sent) parameter->setValue(sent);
    }
}

void RemoteChReceiver::onAudioSetupChanged() {
    GWL_RECEIVER_LOCK(guard);
    // The stream is retired first because updateAudioSetup may resize the block and fifos that a
    // read in progress is using. checkOrDrop puts it live again if the sizes still agree.
    retireLive();
    updateAudioSetup();
    if (stream) checkOrDrop();
}

void RemoteChReceiver::afterLoad() {
    setName(objectName);
    if (!getHostInfo()) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
    // The block must be sized before tryConnect, whose check compares the sender's block with its
    // capacity. tryConnect is used instead of connect because a missing sender must not fail the
    // load, and the parameters came from the archive.
    updateAudioSetup();
    tryConnect();
}

// --- the audio thread ---------------------------------------------------------------------------

void RemoteChReceiver::writeSilence(std::uint32_t n) {
    if (n > blockCapacity()) n = blockCapacity();
    block.clear(n);
    if (!outputNodes.empty()) outputNodes[0]->PushAndCopy(&block, n);
}

void RemoteChReceiver::process(std::uint32_t n) {
    if (outputNodes.empty()) return;
    // A host block longer than the receiver's block is clamped to it.
    if (n > blockCapacity()) n = blockCapacity();
    // The flag goes up before live is read; the other way round, retireLive could see an idle
    // audio thread just after the pointer was taken.
    audioBusy.store(true, std::memory_order_seq_cst);
    Stream* source = live.load(std::memory_order_seq_cst);
    if (!source || dropRequested.load(std::memory_order_acquire)) {
        audioBusy.store(false, std::memory_order_seq_cst);
        writeSilence(n);
        return;
    }
    float* out0 = block.getChannel(0);
    float* out1 = block.getChannel(1);
    const std::uint32_t capacity = blockCapacity();
    std::int32_t rc = source->read(out0, out1, readPosition, capacity);
    // The refused code is tested apart from the sign, so that it is never used as a distance to
    // move.
    if (rc != StreamRing::refused && rc < 0) {
        // Overtaken by the writer: skip to the block before the newest.
        readPosition.move(-rc);
        rc = source->read(out0, out1, readPosition, capacity) == StreamRing::refused ? StreamRing::refused : 0;
    }
    if (rc != StreamRing::refused && rc > 0) {
        // No new block, but an earlier one may have left samples. With a host block of 512 and
        // calls of 128, one read leaves 384 in the fifo, enough for three more calls.
        if (fifo[0].size() >= n) {
            for (std::uint32_t k = 0; k < n; ++k) {
                out0[k] = fifo[0].front();
                out1[k] = fifo[1].front();
                fifo[0].pop_front();
                fifo[1].pop_front();
            }
            audioBusy.store(false, std::memory_order_seq_cst);
            outputNodes[0]->PushAndCopy(&block, n);
            return;
        }
        // The signed difference makes a stamp ahead of the local clock negative, and thus fresh;
        // stamp 100 at time 101 gives 1 and counts as stopped.
        const auto age = static_cast<std::int32_t>(SessionManager::nowSeconds() - source->getTimeStamp());
        if (age >= 1) {
            // The sender has stopped: the timer thread drops the stream and looks for it again.
            audioBusy.store(false, std::memory_order_seq_cst);
            dropRequested.store(true, std::memory_order_release);
            writeSilence(n);
            return;
        }
        // Nothing new yet: silence. Playing the last block again would repeat it for as long as
        // a stopped sender's stamp is fresh.
        audioBusy.store(false, std::memory_order_seq_cst);
        writeSilence(n);
        return;
    }
    // The frame count is read while audioBusy is still set, since the stream may be released as
    // soon as the flag falls. It lies in shared memory, so it is limited to the block's capacity
    // below.
    const std::uint32_t frames = shm::loadAcquire(source->getRing().frames);
    audioBusy.store(false, std::memory_order_seq_cst);
    if (rc == StreamRing::refused) {
        writeSilence(n);
        return;
    }
    const std::uint32_t got = frames < capacity ? frames : capacity;
    // A call of exactly the host's block size passes the block straight on. Other lengths go
    // through the fifo, and if it holds too little, the rest of the output is zeroed.
    if (n != hostBlockSize) {
        for (std::uint32_t k = 0; k < got; ++k) {
            fifo[0].push_back(out0[k]);
            fifo[1].push_back(out1[k]);
        }
        const std::uint32_t take = fifo[0].size() < n ? static_cast<std::uint32_t>(fifo[0].size()) : n;
        for (std::uint32_t k = 0; k < take; ++k) {
            out0[k] = fifo[0].front();
            out1[k] = fifo[1].front();
            fifo[0].pop_front();
            fifo[1].pop_front();
        }
        for (std::uint32_t k = take; k < n; ++k) out0[k] = out1[k] = 0.0f;
    }
    outputNodes[0]->PushAndCopy(&block, n);
}

}  // namespace gwl::processing::interprocess
