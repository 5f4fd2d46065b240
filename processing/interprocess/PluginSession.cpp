/*
 * Carries the calls on a plug-in between the process that uses it and the bridge that hosts it.
 * The client takes the channel, writes a question, sends an opcode and reads the answer; the
 * host's handle() runs the request on the real plug-in. Audio blocks also carry parameter changes
 * and time info, and bring back display texts and the latency, which the client's worker passes to
 * listeners when idle. In the other direction the bridge asks for time info and reports editor
 * sizes. The channel stays held until the answer is read, and blocks use the channel counts stored
 * by the last numInputs and numOutputs.
 */
#include "processing/interprocess/PluginSession.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>

#include "processing/interprocess/BridgePluginDelegate.h"
#include "processing/interprocess/SessionManager.h"
#include "processing/interprocess/ShmCom.h"
#include "processing/parameter/Parameter.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/PlacementAlloc.h"
#include "tarsel/com/AsyncTimer.h"

namespace gwl::processing::interprocess {

// The session's format counts on this size: a TimeInfo that grows or shrinks stops the build here
// instead of failing at run time.
static_assert(sizeof(tarsel::dsp::TimeInfo) == pluginSession::timeInfoBytes);

using tarsel::com::exceptions::IllegalArgumentException;
using tarsel::com::exceptions::IllegalStateException;
namespace ps = pluginSession;

namespace {

/// The question of an incoming request, read from the request buffer of `size` bytes.
template <class Message>
Message questionIn(const std::uint8_t* request, std::uint32_t size) {
    Message message;
    // Thrown before the caller sees the message, so no request acts on half-read values.
    if (!wire::read(message, request, size)) TARSEL_THROW(IllegalArgumentException, "damaged request");
    return message;
}

/// Writes the answer of an incoming request into the result buffer of `size` bytes.
template <class Message>
void answerIn(const Message& message, std::uint8_t* result, std::uint32_t size) {
    if (!wire::write(message, result, size)) TARSEL_THROW(IllegalStateException, "answer does not fit");
}

/// The byte offsets of `channels` channel areas of `frames` floats, placed one after another
/// from `offset` in an area of `bytes` bytes ("PlacementAlloc out of bounds." when they do not
/// fit).
void placeChannels(std::uint8_t* area, std::uint32_t bytes, std::uint32_t offset, std::int32_t channels,
                   std::int32_t frames, std::vector<std::uint8_t*>& placed) {
    placed.clear();
    // Tested before the subtraction below, which is unsigned and would wrap to a huge size.
    if (bytes < offset) TARSEL_THROW(IllegalStateException, "PlacementAlloc out of bounds.");
    tarsel::com::PlacementAlloc alloc(area + offset, bytes - offset);
    for (std::int32_t c = 0; c < channels; ++c) {
        // The size is multiplied in 64 bits. With 512 frames a channel takes 2048 bytes, so the
        // second one begins 2048 bytes after the first.
        placed.push_back(alloc.alloc<std::uint8_t>(static_cast<std::uint64_t>(frames) * sizeof(float)));
    }
}

/// The block a session's worker is serving, with the time info it carried, so that the plug-in's
/// questions for the time info during the block are answered without a round trip. The worker's
/// own: other threads of the bridge (an editor's idle) ask the plug-in side.
struct BlockInProgress {
    // The session the block belongs to. getTimeInfo compares it with itself, so a block of one
    // session does not answer for another.
    const PluginSessionHost* host = nullptr;
    // Points to a local of processBlock and holds only while that block runs; null when the block
    // brought no time info.
    const tarsel::dsp::TimeInfo* time = nullptr;
};
thread_local BlockInProgress servingBlock;

/// Marks the block served on this thread for its duration.
class ServingBlock {
public:
    // Keeps what was marked before and puts it back at the end, so blocks nested on one thread
    // each find their own entry again.
    ServingBlock(const PluginSessionHost* host, const tarsel::dsp::TimeInfo* time) : before(servingBlock) {
        servingBlock = {host, time};
    }
    ~ServingBlock() { servingBlock = before; }
    // A copy would restore the earlier entry a second time, at the wrong moment.
    ServingBlock(const ServingBlock&) = delete;
    ServingBlock& operator=(const ServingBlock&) = delete;

private:
    BlockInProgress before;
};

}  // namespace

// --- sizes -------------------------------------------------------------------------------------

std::uint32_t ps::audioBytes(std::int32_t channels, std::int32_t blockSize) {
    // Negative counts are taken as zero, and the product is made in 64 bits. Two channels of 512
    // frames give 2 * 512 * 4 + 64 = 4160 bytes; no channels give 64, which is raised to 256.
    const std::int64_t bytes = std::int64_t{std::max(channels, 0)} * std::max(blockSize, 0) * 4 + 64;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(bytes, 256, 1 << 30));
}

// The request area grows with the inputs and the result area with the outputs, because a block's
// audio goes in through the one and comes back through the other. The added room is for what
// travels beside the audio.
Session::Sizes ps::channelASizes(std::int32_t inputs, std::int32_t outputs, std::int32_t blockSize) {
    return {audioBytes(inputs, blockSize) + smallRequest + blockTimeRoom, audioBytes(outputs, blockSize) + infoBytes};
}

std::int64_t ps::framesThatFit(std::uint32_t bytes, std::uint32_t offset, std::int32_t channels) {
    // An offset beyond the area leaves no room; subtracting it would wrap around, as both numbers
    // are unsigned.
    if (bytes < offset) return 0;
    // Without channels no frame count is too large, and the division below would be by zero: 2^40
    // serves as a limit that is not reached in practice.
    if (channels <= 0) return std::int64_t{1} << 40;
    // Rounded down to whole frames: 4160 bytes with offset 64 and two channels give 4096 / 8 =
    // 512.
    return (bytes - offset) / (std::int64_t{channels} * 4);
}

// --- the bridge side ---------------------------------------------------------------------------

std::shared_ptr<PluginSessionHost> PluginSessionHost::create(const std::shared_ptr<BridgePluginDelegate>& delegate,
                                                             BridgeSession* bridgeSession) {
    if (!delegate || !delegate->getImpl() || !delegate->getHostInfo() || !bridgeSession)
        TARSEL_THROW(IllegalArgumentException, "NULL Ptr");
    APluginImpl& impl = *delegate->getImpl();
    const float sampleRate = delegate->getHostInfo()->getSampleRate();
    const std::int32_t blockSize = delegate->getHostInfo()->getBlockSize();
    // Written as a negated comparison so that NaN is refused as well; a plain test for <= 0 would
    // let it pass.
    if (!(sampleRate > 0.0f) || blockSize <= 0) {
        std::ostringstream text;
        text << "BridgeSession illegal audio setup: sr(" << sampleRate << ") "
             << "bs(" << blockSize << ")";
        TARSEL_THROW(IllegalArgumentException, text.str());
    }
    // The areas are sized once, from the counts and the block size of this moment. A block that
    // does not fit them later is refused in processBlock.
    const auto sizes = ps::channelASizes(impl.numInputs(), impl.numOutputs(), blockSize);
    auto host = std::make_shared<PluginSessionHost>(delegate, "ps-" + SessionManager::createId(), sizes);
    // Started only when the object is complete: the worker calls handle, which needs the delegate
    // and the buffers set up by the constructor.
    host->startWorker();
    return host;
}

PluginSessionHost::PluginSessionHost(std::shared_ptr<BridgePluginDelegate> delegateIn, const std::string& name,
                                     Session::Sizes channelA)
    : Session(name, channelA, ps::channelBSizes), delegate(std::move(delegateIn)) {
    setMode(pollSpinThenSleep);
    // Nothing to do between requests, which wake the worker: it rests long.
    setRestingWake(std::chrono::milliseconds(500));
    APluginImpl& impl = *delegate->getImpl();
    // Negative counts become zero here, since the casts to size_t below would turn them into huge
    // sizes.
    const std::int32_t outs = std::max(impl.numOutputs(), 0);
    const std::int32_t ins = std::max(impl.numInputs(), 0);
    // The most frames whose outputs end before the place of the latency in the result area. It is
    // the bound for the scratch buffer, so a block that fits the area normally fits the buffer
    // too.
    const auto maxFrames = ps::framesThatFit(ps::BlockLayout{channelA.request, channelA.result}.delayAt(),
                                             ps::BlockLayout::outputsAt, outs);
    // Allocated once, so that processBlock has no need to allocate it while audio runs. Without
    // outputs the frame bound is 2^40, cut to 2^24 and multiplied by zero, so the buffer is empty.
    outputScratch.assign(
        static_cast<std::size_t>(outs) * static_cast<std::size_t>(std::min<std::int64_t>(maxFrames, 1 << 24)), 0.0f);
    // The length of these two arrays is also the limit that processBlock tests the plug-in's
    // current channel counts against.
    inputPointers.assign(static_cast<std::size_t>(ins), nullptr);
    outputPointers.assign(static_cast<std::size_t>(outs), nullptr);
    // The listener captures this bare pointer, so the connection must be cut before the object
    // goes.
    propertyConnection = delegate->addEventListener(
        [this](void* sender, const tarsel::com::events::PropertyChanged& event) { onPropertyChanged(sender, event); });
}

PluginSessionHost::~PluginSessionHost() {
    // The handler uses the delegate: the worker ends before anything goes.
    stopWorker();
    // The delegate is shared and may live on; a listener left connected would be called on a
    // destroyed object.
    propertyConnection.disconnect();
}

// Runs on the session's worker, one case for each request of the plug-in side. Questions are read
// from the request area and answers written to the result area; chunks and MIDI, whose size
// varies, go through the data transfer instead. Failures leave by exception.
void PluginSessionHost::handle(std::int32_t opcode, std::uint8_t* request, std::uint8_t* result) {
    APluginImpl& impl = *delegate->getImpl();
    auto& parameters = delegate->getParameters();
    // The index comes from the other process, so it is tested against the list before use; an
    // empty entry is refused like an index out of range.
    auto parameterAt = [&](std::int32_t index) -> ::processing::parameter::Parameter& {
        if (index < 0 || static_cast<std::size_t>(index) >= parameters.size() ||
            !parameters[static_cast<std::size_t>(index)])
            TARSEL_THROW(IllegalArgumentException, "parameter index out of range");
        return *parameters[static_cast<std::size_t>(index)];
    };
    auto answer = [&](const auto& message) { answerIn(message, result, getIncomingResultSize()); };
    switch (opcode) {
        case ps::open: impl.open(); break;
        case ps::close: impl.close(); break;
        case ps::pluginInfo: writePluginInfo(result); break;
        case ps::resume: impl.resume(); break;
        case ps::suspend: impl.suspend(); break;
        case ps::numInputs: answer(ps::Count{impl.numInputs()}); break;
        case ps::numOutputs: answer(ps::Count{impl.numOutputs()}); break;
        case ps::parameterCount: answer(ps::Count{static_cast<std::int32_t>(parameters.size())}); break;
        case ps::parameterInfo: {
            auto& parameter = parameterAt(questionIn<ps::ParameterIndex>(request, getIncomingRequestSize()).index);
            answer(ps::ParameterInfo{parameter.getName(), parameter.getDisplay(), parameter.getUnit(),
                                     parameter.getValue()});
            break;
        }
        case ps::setParameter: {
            const auto change = questionIn<ps::ParameterValue>(request, getIncomingRequestSize());
            auto& parameter = parameterAt(change.index);
            parameter.setValue(change.value);
            // Read after the value is set: the client shows the text that belongs to the new
            // value.
            answer(ps::TextAnswer{parameter.getDisplay()});
            break;
        }
        case ps::process: processBlock(request, result); break;
        case ps::windowSessionName: {
            // Empty for a plug-in without editor (no session is made then), and in a bridge that
            // offers no window sessions.
            std::string name;
            if (impl.hasEditor())
                if (auto windows = delegate->getWindowSessionHost()) name = windows->getSessionName();
            answer(ps::TextAnswer{name});
            break;
        }
        case ps::hasEditor: answer(ps::YesNo{impl.hasEditor()}); break;
        case ps::openEditor: delegate->openEditor(); break;
        case ps::closeEditor: delegate->closeEditor(); break;
        case ps::getChunk: {
            const auto chunk = impl.getChunk();
            // A null pointer counts as an empty chunk, whatever length came with it.
            const std::uint64_t length = chunk.second ? chunk.first : 0;
            if (length > static_cast<std::uint64_t>(maxTransferBytes))
                TARSEL_THROW(IllegalStateException, "chunk too large");
            // Sent back while the plug-in side still waits for this request, under its channel.
            transferData(ps::getChunk, chunk.second, static_cast<std::int32_t>(length),
                         beginDataTransfer(ps::timeoutMs));
            break;
        }
        case ps::setChunk: {
            // The client has transferred the bytes before sending this request, so they are ready
            // here. Size 0 leaves the plug-in's state as it is.
            const std::int32_t size = getDataSize(ps::setChunk);
            if (size == 0) break;
            auto data = getData(ps::setChunk);
            if (!data) break;
            // The plug-in gets a copy that it may write to, and it lasts only until this call
            // returns.
            std::vector<std::uint8_t> copy(data.get(), data.get() + size);
            impl.setChunk(copy.size(), copy.data());
            break;
        }
        case ps::canReceiveMidi: answer(ps::YesNo{impl.canReceiveMidi()}); break;
        case ps::initialDelay:
            // A negative delay is answered as 0 and a very long one as 2^30, so the cast to 32
            // bits keeps the value.
            answer(ps::Count{static_cast<std::int32_t>(std::clamp<std::int64_t>(impl.getInitialDelay(), 0, 1 << 30))});
            break;
        case ps::processMidi: {
            const std::int32_t size = getDataSize(ps::processMidi);
            if (size == 0) break;
            auto data = getData(ps::processMidi);
            if (!data) break;
            // Kept in a member and not in a local: the events stay alive after the call, until the
            // next batch replaces them, for a plug-in that still looks at them while it processes
            // the following block.
            lastMidi = tarsel::dsp::unpackMidiEvents(data.get(), size);
            impl.processMidi(lastMidi.get());
            break;
        }
        default: TARSEL_THROW(IllegalStateException, "unsupported opc");
    }
}

// Serves one audio block: tests its size, applies the parameter changes that came with it, lets
// the plug-in process from the request area into the scratch buffer, and copies the outputs and
// the latency to the result area. The order matters, as the plug-in must see the new parameter
// values and the time info during the block.
void PluginSessionHost::processBlock(std::uint8_t* request, std::uint8_t* result) {
    APluginImpl& impl = *delegate->getImpl();
    const ps::BlockLayout layout{getIncomingRequestSize(), getIncomingResultSize()};
    const std::int32_t frames = questionIn<ps::BlockHeader>(request, layout.requestSize).frames;
    // Asked anew for each block: the plug-in may have other channel counts than when the pointer
    // arrays were sized, and the test below then refuses the block.
    const std::int32_t ins = impl.numInputs();
    const std::int32_t outs = impl.numOutputs();
    // The frame count comes from the other process: it must fit both areas and our own room.
    if (!layout.fits(frames, ins, outs) || static_cast<std::size_t>(ins) > inputPointers.size() ||
        static_cast<std::size_t>(outs) > outputPointers.size() ||
        static_cast<std::size_t>(outs) * static_cast<std::size_t>(frames) > outputScratch.size()) {
        TARSEL_THROW(IllegalArgumentException, "process: block does not fit");
    }
    applyParameterChanges(request + layout.changesAt(), result + layout.displaysAt());
    ps::BlockTime time;
    (void)wire::read(time, request + layout.timeAt(), ps::BlockTime::bytes);  // sound: checked by fits
    // Declared after `time` and therefore undone before it, so the marked pointer does not outlive
    // the time info. A null pointer makes getTimeInfo ask the plug-in side.
    const ServingBlock serving(this, time.carried ? &time.info : nullptr);
    // The bytes of one channel, for example 2048 for 512 frames. Channels lie next to each other
    // by this block's length, not by the largest one.
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
    // The inputs lie on 4-byte boundaries: the plug-in reads them in place.
    static_assert(ps::BlockLayout::inputsAt % alignof(float) == 0);
    for (std::int32_t c = 0; c < ins; ++c) {
        inputPointers[static_cast<std::size_t>(c)] =
            reinterpret_cast<float*>(request + ps::BlockLayout::inputsAt + static_cast<std::size_t>(c) * bytes);
    }
    for (std::int32_t c = 0; c < outs; ++c) {
        // With 256 frames the second channel starts at float 256 of the scratch buffer, even if
        // there is room for longer blocks.
        float* out = outputScratch.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(frames);
        // Cleared first, so a plug-in that leaves a channel unwritten yields silence and one that
        // adds to its output does not add to the last block.
        std::fill(out, out + frames, 0.0f);
        outputPointers[static_cast<std::size_t>(c)] = out;
    }
    try {
        impl.process(inputPointers.data(), outputPointers.data(), frames);
    } catch (...) {
        // The plug-in side reads the result area as this block's output: silence, not the last one.
        std::memset(result + ps::BlockLayout::outputsAt, 0, static_cast<std::size_t>(outs) * bytes);
        // Passed on after the silence is written, so the failure is still reported as one.
        throw;
    }
    // The outputs are not aligned for floats: copied as bytes.
    for (std::int32_t c = 0; c < outs; ++c) {
        std::memcpy(result + ps::BlockLayout::outputsAt + static_cast<std::size_t>(c) * bytes,
                    outputPointers[static_cast<std::size_t>(c)], bytes);
    }
    // The latency as it is after the block: a plug-in may change it while processing.
    const ps::Count delay{static_cast<std::int32_t>(std::clamp<std::int64_t>(impl.getInitialDelay(), 0, 1 << 30))};
    answerIn(delay, result + layout.delayAt(), ps::BlockLayout::delayBytes);
}

// Applies the changes that came with a block and writes back one display entry for each. `request`
// and `result` already point to the places of the changes and the displays, not to the start of
// the areas.
void PluginSessionHost::applyParameterChanges(const std::uint8_t* request, std::uint8_t* result) {
    ps::ParameterChanges changes;
    (void)wire::read(changes, request, ps::ParameterChanges::bytes);
    // The count comes from the other process and indexes two arrays of fixed size below, so it is
    // tested first. A bad count fails the whole block.
    if (changes.count < 0 || changes.count > static_cast<std::int32_t>(ps::changesPerBlock))
        TARSEL_THROW(IllegalArgumentException, "process: damaged parameter changes");
    auto& parameters = delegate->getParameters();
    ps::ParameterDisplays shown;
    shown.count = changes.count;
    // Set before the block, so that the plug-in processes it with them.
    for (std::int32_t i = 0; i < changes.count; ++i) {
        const ps::ParameterValue& change = changes.changes[static_cast<std::size_t>(i)];
        auto& display = shown.displays[static_cast<std::size_t>(i)];
        // Filled in even when the change is skipped below, so that entry i of the answer belongs
        // to entry i of the request.
        display.index = change.index;
        // An unknown index costs only this one change; the others are still applied and the block
        // is processed.
        if (change.index < 0 || static_cast<std::size_t>(change.index) >= parameters.size()) continue;
        const auto& parameter = parameters[static_cast<std::size_t>(change.index)];
        if (!parameter) continue;
        parameter->setValue(change.value);
        const std::string text = parameter->getDisplay();
        // One byte stays free for the closing zero, so a longer text is cut.
        const std::size_t n = std::min(text.size(), display.text.size() - 1);
        std::memcpy(display.text.data(), text.data(), n);
        display.text[n] = 0;
    }
    (void)wire::write(shown, result, ps::ParameterDisplays::bytes);
}

void PluginSessionHost::writePluginInfo(std::uint8_t* result) {
    const ::processing::PluginInfo& info = delegate->getPluginInfo();
    // Texts too long for the result area raise an exception here; they are not cut.
    answerIn(ps::Identity{info.location, info.name, info.vendor, info.is_synth != 0, info.uid, info.plugin_type},
             result, getIncomingResultSize());
}

void PluginSessionHost::onPropertyChanged(void*, const tarsel::com::events::PropertyChanged& event) {
    // The delegate sends other property changes through the same connection; only the editor's
    // size concerns the other process.
    if (event.name != editorSizeEvent) return;
    std::pair<std::pair<int, int>, std::pair<int, int>> sizes{{0, 0}, {0, 0}};
    tarsel::com::getValue(event.value, sizes);
    // The event holds two sizes, and only the second one is sent on, as width and height.
    notifyEditorSize(sizes.second.first, sizes.second.second);
}

// Waits for the plug-in side to answer, on whatever thread raised the event. The client therefore
// only starts a timer for it and answers at once.
void PluginSessionHost::notifyEditorSize(std::int32_t width, std::int32_t height) {
    auto guard = getRequestMemory(ps::timeoutMs);
    if (!wire::write(ps::EditorSize{width, height}, guard->getRequest(), guard->getRequestSize()))
        TARSEL_THROW(IllegalStateException, "request does not fit");
    request(ps::editorSize, guard, ps::timeoutMs);
}

// Answers from the block in progress when this thread is serving one for this session that brought
// the time info. Otherwise, as on an editor's thread, it asks the plug-in side and waits for the
// answer.
tarsel::dsp::TimeInfo PluginSessionHost::getTimeInfo(std::uint32_t filter) {
    // Asked by the plug-in while it processes a block that brought the time info along.
    if (servingBlock.host == this && servingBlock.time) return *servingBlock.time;
    auto guard = getRequestMemory(ps::timeoutMs);
    if (!wire::write(ps::HostTimeFilter{static_cast<std::int32_t>(filter)}, guard->getRequest(),
                     guard->getRequestSize()))
        TARSEL_THROW(IllegalStateException, "request does not fit");
    request(ps::timeInfo, guard, ps::timeoutMs);
    // Read while `guard` is still held, since another request could overwrite the result area
    // afterwards.
    ps::HostTime answer;
    if (!wire::read(answer, guard->getResult(), guard->getResultSize()))
        TARSEL_THROW(IllegalStateException, "damaged answer");
    return answer.info;
}

// --- the plug-in side --------------------------------------------------------------------------

std::shared_ptr<PluginSessionClient> PluginSessionClient::create(const std::string& name) {
    auto client = std::make_shared<PluginSessionClient>(name);
    // Set before the worker starts, because the worker hands this weak pointer to the timer in
    // onEditorSize.
    client->self = client;
    client->startWorker();
    return client;
}

// sendMidi clears this buffer without giving its memory back, so packed events of up to 4096 bytes
// need no allocation there.
PluginSessionClient::PluginSessionClient(const std::string& name) : Session(name) { midiBytes.reserve(4096); }

// The worker calls handle and onIdle of this class, so it must end before the members they use are
// destroyed.
PluginSessionClient::~PluginSessionClient() { stopWorker(); }

// The lock is shared with onTimeInfo, which reads the pointer on the worker.
void PluginSessionClient::setHostInfo(const std::shared_ptr<IHostInfo>& info) {
    std::lock_guard guard(hostLock);
    host = info;
}

// Takes the channel for a request. If an earlier request has gone unanswered for ps::hungAfter or
// longer, the wait is cut to ps::busyGraceMs, so that calls to a hung bridge do not each wait
// their full time; a shorter timeout is kept. When the wait fails, the exception leaves before
// noteAnswered, and the old request stays noted.
std::shared_ptr<Session::MemoryGuard> PluginSessionClient::takeChannel(int timeoutMs) {
    if (unansweredRequest() >= 0 && unansweredFor() >= ps::hungAfter) timeoutMs = std::min(timeoutMs, ps::busyGraceMs);
    auto guard = getRequestMemory(timeoutMs);
    noteAnswered();
    return guard;
}

// Only a timeout is noted as unanswered. Other exceptions pass through without a note.
void PluginSessionClient::send(std::int32_t opcode, const std::shared_ptr<MemoryGuard>& guard, int timeoutMs) {
    try {
        request(opcode, guard, timeoutMs);
    } catch (const TimeOut&) {
        noteUnanswered(opcode);
        throw;
    }
}

void PluginSessionClient::noteUnanswered(std::int32_t opcode) noexcept {
    // The time is stored before the opcode, so a thread that sees the new opcode also finds the
    // time that belongs to it.
    unansweredAt.store(std::chrono::steady_clock::now().time_since_epoch().count());
    unanswered.store(opcode);
}

void PluginSessionClient::noteAnswered() noexcept {
    // Called with the channel taken, and so idle: whatever was unanswered before has been served.
    unanswered.store(-1);
}

// Gives the opcode still waiting for its answer, or -1. The bridge may have served a request after
// its caller gave up: the channel is then idle again, and the request no longer counts although
// nobody has cleared the note.
std::int32_t PluginSessionClient::unansweredRequest() const noexcept {
    const std::int32_t opcode = unanswered.load();
    if (opcode < 0 || outgoingOpcode() == opIdle) return -1;
    return opcode;
}

// Zero when nothing is unanswered. The time is kept as a plain tick count, which fits an atomic,
// and is turned back into a time point here.
std::chrono::steady_clock::duration PluginSessionClient::unansweredFor() const noexcept {
    if (unansweredRequest() < 0) return {};
    const auto at = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(unansweredAt.load()));
    return std::chrono::steady_clock::now() - at;
}

void PluginSessionClient::setBridgeExit(std::shared_future<int> exit) { bridgeExit = std::move(exit); }

// Does not block: the wait of zero seconds only asks whether the exit code is there. Gives -1
// while the bridge runs and when no future was set.
int PluginSessionClient::bridgeExitCode() const {
    if (!bridgeExit.valid() || bridgeExit.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return -1;
    return bridgeExit.get();
}

// For requests without a question. The returned guard still holds the channel; a caller that
// ignores it lets the channel go at the end of the statement.
std::shared_ptr<Session::MemoryGuard> PluginSessionClient::simpleRequest(std::int32_t opcode) {
    const int timeout = requestTimeout.load();
    auto guard = takeChannel(timeout);
    send(opcode, guard, timeout);
    return guard;
}

// The ordinary request timeout, but no more than ps::hostWaitMs, for calls such as open and the
// chunk requests.
int PluginSessionClient::hostTimeout() const { return std::min(requestTimeout.load(), ps::hostWaitMs); }

void PluginSessionClient::open() {
    const int timeout = hostTimeout();
    send(ps::open, takeChannel(timeout), timeout);
}
void PluginSessionClient::close() { simpleRequest(ps::close); }

// Keeps the wait for the channel and the wait for the answer within one limit. With waitMs 500 and
// 120 ms spent on the channel, 380 ms remain for the answer. At least 1 ms is always left, so the
// request is sent even when the time is used up.
void PluginSessionClient::close(int waitMs) {
    const auto start = std::chrono::steady_clock::now();
    auto guard = takeChannel(std::min(waitMs, requestTimeout.load()));
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    send(ps::close, guard, std::max(waitMs - static_cast<int>(spent.count()), 1));
}
void PluginSessionClient::resume() { simpleRequest(ps::resume); }
void PluginSessionClient::suspend() { simpleRequest(ps::suspend); }
void PluginSessionClient::openEditor() { simpleRequest(ps::openEditor); }
void PluginSessionClient::closeEditor() { simpleRequest(ps::closeEditor); }

// One round trip whose question and answer types follow from the opcode through ps::Exchange, so a
// request cannot be read with another's answer type. The channel is held from the writing of the
// question until the answer has been copied out, which keeps calls from several threads apart.
template <std::int32_t R>
typename ps::Exchange<R>::Answer PluginSessionClient::ask(const typename ps::Exchange<R>::Question& question) {
    const int timeout = requestTimeout.load();
    auto guard = takeChannel(timeout);
    // A question that cannot be written (a path too long, say) fails before anything is sent.
    if (!wire::write(question, guard->getRequest(), guard->getRequestSize()))
        TARSEL_THROW(IllegalStateException, "request does not fit");
    send(R, guard, timeout);
    typename ps::Exchange<R>::Answer answer;
    if (!wire::read(answer, guard->getResult(), guard->getResultSize()))
        TARSEL_THROW(IllegalStateException, "damaged answer");
    return answer;
}

// Fills in what the plug-in says of itself. The location also arrives but is not taken over:
// `info` keeps the caller's path.
void PluginSessionClient::getPluginInfo(::processing::PluginInfo& info) {
    const ps::Identity identity = ask<ps::pluginInfo>();
    info.name = identity.name;
    info.vendor = identity.vendor;
    info.is_synth = identity.synth ? 1 : 0;
    info.uid = identity.uid;
    info.plugin_type = identity.type;
}

std::int32_t PluginSessionClient::numInputs() {
    const std::int32_t n = ask<ps::numInputs>().value;
    // Stored for process and processBlock, which use it for each block without asking the bridge.
    // If the plug-in changes its inputs, this must be called again.
    inputs.store(n);
    return n;
}

std::int32_t PluginSessionClient::numOutputs() {
    const std::int32_t n = ask<ps::numOutputs>().value;
    // Kept for the blocks in the same way as the number of inputs.
    outputs.store(n);
    return n;
}

std::int32_t PluginSessionClient::getParameterCount() { return ask<ps::parameterCount>().value; }

ps::ParameterInfo PluginSessionClient::describeParameter(std::int32_t index) { return ask<ps::parameterInfo>({index}); }

void PluginSessionClient::getParameterInfo(const std::shared_ptr<Parameter>& parameter, std::int32_t index) {
    const ps::ParameterInfo info = describeParameter(index);
    // Tested after the question, so a bridge that fails raises its exception even when there is
    // nothing to fill.
    if (!parameter) return;
    parameter->setName(info.name);
    parameter->setDisplay(info.display);
    parameter->setUnit(info.label);
    parameter->setValue(info.value);
}

void PluginSessionClient::setParameter(const std::shared_ptr<Parameter>& parameter, std::int32_t index) {
    if (!parameter) return;
    // Sends the parameter's current value and takes back the text the plug-in shows for it.
    parameter->setDisplay(sendParameter(index, parameter->getValue()));
}

std::string PluginSessionClient::sendParameter(std::int32_t index, float value) {
    return ask<ps::setParameter>({index, value}).text;
}

// The waiting form of a block: it takes the channel with the request timeout and reports failures
// by exception. It allocates and may wait long, unlike processBlock, which works against a
// deadline and does not throw.
void PluginSessionClient::process(float** in, float** out, std::int32_t frames) {
    const std::int32_t ins = inputs.load();
    const std::int32_t outs = outputs.load();
    // A negative count means that the counts have not been stored yet.
    if (ins < 0 || outs < 0) TARSEL_THROW(IllegalArgumentException, "PluginSessionClient numIO not set.");
    if (frames < 0) TARSEL_THROW(IllegalArgumentException, "PluginSessionClient negative frame count.");
    const int timeout = requestTimeout.load();
    auto guard = takeChannel(timeout);
    const ps::BlockLayout layout{guard->getRequestSize(), guard->getResultSize()};
    std::vector<std::uint8_t*> inAreas, outAreas;
    placeChannels(guard->getRequest(), layout.requestSize, ps::BlockLayout::inputsAt, ins, frames, inAreas);
    // The limit is the place of the latency and not the end of the result area, so outputs cannot
    // run into it.
    placeChannels(guard->getResult(), layout.delayAt(), ps::BlockLayout::outputsAt, outs, frames, outAreas);
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
    for (std::int32_t c = 0; c < ins; ++c) std::memcpy(inAreas[static_cast<std::size_t>(c)], in[c], bytes);
    if (!wire::write(ps::BlockHeader{frames}, guard->getRequest(), layout.requestSize))
        TARSEL_THROW(IllegalStateException, "PlacementAlloc out of bounds.");
    send(ps::process, guard, timeout);
    // Copied while the guard is still held; afterwards the next request may overwrite the area.
    for (std::int32_t c = 0; c < outs; ++c) std::memcpy(out[c], outAreas[static_cast<std::size_t>(c)], bytes);
}

// The audio thread's form of a block. It returns false when the block does not fit, the channel is
// not free or the bridge does not answer by the deadline, and `out` is then left untouched, so the
// caller must fill it. What needs listeners or printing is only noted here and left to the worker
// in onIdle.
bool PluginSessionClient::processBlock(float** in, float** out, std::int32_t frames, shm::Clock::time_point deadline,
                                       const tarsel::dsp::TimeInfo* time) noexcept {
    const std::int32_t ins = inputs.load(std::memory_order_relaxed);
    const std::int32_t outs = outputs.load(std::memory_order_relaxed);
    const ps::BlockLayout layout{getRequestSize(), getResultSize()};
    // Tested before the channel is locked, so this way out has nothing to unlock.
    if (!layout.fits(frames, ins, outs)) return false;
    // Behind an unanswered block the channel is only looked at once: a bridge that hangs costs
    // the audio thread one block's wait, not one per block.
    if (!tryLockChannel(behind ? shm::Clock::now() : deadline)) {
        // The next block will then only look at the channel once, without waiting.
        behind = true;
        return false;
    }
    std::uint8_t* request = outgoingRequest();
    std::uint8_t* result = outgoingResult();
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
    for (std::int32_t c = 0; c < ins; ++c)
        std::memcpy(request + ps::BlockLayout::inputsAt + static_cast<std::size_t>(c) * bytes, in[c], bytes);
    (void)wire::write(ps::BlockHeader{frames}, request, layout.requestSize);  // fits: checked above
    // The parameters changed since the last block ride with this one.
    ps::ParameterChanges changes;
    queuedChanges.take([&](std::size_t index, float value) {
        // Stops at the number of changes one block can hold, which is also the limit the host
        // tests.
        if (changes.count == static_cast<std::int32_t>(ps::changesPerBlock)) return false;
        changes.changes[static_cast<std::size_t>(changes.count++)] = {static_cast<std::int32_t>(index), value};
        return true;
    });
    (void)wire::write(changes, request + layout.changesAt(), ps::ParameterChanges::bytes);
    // Sent with each block, also without a time info: the entry left by the block before must not
    // pass for this one's.
    ps::BlockTime blockTime;
    if (time) {
        blockTime.carried = true;
        blockTime.info = *time;
    }
    (void)wire::write(blockTime, request + layout.timeAt(), ps::BlockTime::bytes);
    // Tells sendStrandedChanges that blocks are coming. It is a lone time stamp, with nothing else
    // ordered by it, so relaxed access is enough.
    lastBlockAt.store(shm::Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    // Clears the old note before the request is tried; if it fails, noteUnanswered below sets a
    // fresh one.
    noteAnswered();
    const bool answered = tryRequest(ps::process, deadline);
    // An answered block ends the state of being behind, and the next one may wait until its
    // deadline again.
    behind = !answered;
    if (!answered) {
        noteUnanswered(ps::process);
        // Not known to have arrived: they go again with a later block.
        for (std::int32_t i = 0; i < changes.count; ++i)
            queuedChanges.restore(static_cast<std::size_t>(changes.changes[static_cast<std::size_t>(i)].index));
    }
    if (answered) {
        // Done before unlockChannel, as the result area belongs to this block only while the
        // channel is held.
        for (std::int32_t c = 0; c < outs; ++c)
            std::memcpy(out[c], result + ps::BlockLayout::outputsAt + static_cast<std::size_t>(c) * bytes, bytes);
        ps::Count after;
        (void)wire::read(after, result + layout.delayAt(), ps::BlockLayout::delayBytes);
        const std::int32_t delay = after.value;
        // Told off the audio thread, by the worker.
        if (delay != seenDelay.exchange(delay)) delayToReport.store(true);
        // Without changes in this block no texts are expected, and the result need not be read for
        // them.
        if (changes.count > 0) {
            ps::ParameterDisplays shown;
            (void)wire::read(shown, result + layout.displaysAt(), ps::ParameterDisplays::bytes);
            // The count comes from the other process. Held to the number of changes sent, it
            // cannot lead the loop beyond the array.
            const std::int32_t count = std::clamp<std::int32_t>(shown.count, 0, changes.count);
            for (std::int32_t i = 0; i < count; ++i) {
                // A ring with one writer and one reader. Both counters only go up, and the slot is
                // the counter modulo displayRing; with 10 written and 7 read, 3 texts are waiting.
                // Only the code holding the channel here advances displaysWritten, so it may read
                // it relaxed.
                const std::size_t written = displaysWritten.load(std::memory_order_relaxed);
                const auto& display = shown.displays[static_cast<std::size_t>(i)];
                if (written - displaysRead.load(std::memory_order_acquire) >= displayRing) {
                    // No room until the worker has caught up: the change goes again, and its text
                    // comes back with it.
                    queuedChanges.restore(static_cast<std::size_t>(std::max(display.index, 0)));
                    continue;
                }
                // The entry is stored before the counter is raised with release order, so a worker
                // that sees the new count also sees the whole text.
                displays[written % displayRing] = display;
                displaysWritten.store(written + 1, std::memory_order_release);
            }
        }
    }
    unlockChannel();
    return answered;
}

void PluginSessionClient::reserveParameters(std::size_t count) { queuedChanges.reserve(count); }

bool PluginSessionClient::queueParameter(std::int32_t index, float value) noexcept {
    // Negative indexes are refused before the cast, which would make them huge. False tells the
    // caller that the change is not queued.
    return index >= 0 && queuedChanges.mark(static_cast<std::size_t>(index), value);
}

void PluginSessionClient::updateQueuedParameter(std::int32_t index, float value) noexcept {
    if (index >= 0) queuedChanges.update(static_cast<std::size_t>(index), value);
}

// Shares its lock with tellDisplay, so once this returns the former listener is no longer running
// and is not called again.
void PluginSessionClient::setDisplayListener(DisplayListener listener) {
    std::lock_guard guard(listenerLock);
    displayListener = std::move(listener);
}

// Calls the listener with the lock held, which keeps it from being replaced during the call. A
// slow listener holds up setDisplayListener for as long.
void PluginSessionClient::tellDisplay(std::int32_t index, const std::string& display) {
    std::lock_guard guard(listenerLock);
    if (displayListener) displayListener(index, display);
}

void PluginSessionClient::deliverDisplays() noexcept {
    std::size_t read = displaysRead.load(std::memory_order_relaxed);
    // Read once: texts that arrive during the loop wait for the next idle call, so the loop has an
    // end. Acquire order matches the release in processBlock.
    const std::size_t written = displaysWritten.load(std::memory_order_acquire);
    for (; read != written; ++read) {
        const auto& display = displays[read % displayRing];
        try {
            tellDisplay(display.index, std::string(display.text.data()));
        } catch (...) {
            // A listener that fails misses this text; the next change brings another.
        }
        // The slot is given back only after the listener is done with it; earlier, the audio
        // thread could overwrite the text being read.
        displaysRead.store(read + 1, std::memory_order_release);
    }
}

// Sends the queued changes one after another and waits for each answer, without a block to carry
// them. If the third of five fails, the third to fifth go back to the queue and the exception is
// passed on; the first two are already set.
void PluginSessionClient::flushParameters() {
    std::vector<ps::ParameterValue> changes;
    queuedChanges.take([&](std::size_t index, float value) {
        changes.push_back({static_cast<std::int32_t>(index), value});
        return true;
    });
    for (std::size_t i = 0; i < changes.size(); ++i) {
        try {
            tellDisplay(changes[i].index, ask<ps::setParameter>(changes[i]).text);
        } catch (...) {
            // Starts at the failed change itself, since it is not known whether it arrived. It may
            // so be set twice, to the same value unless a newer one was queued.
            for (std::size_t k = i; k < changes.size(); ++k)
                queuedChanges.restore(static_cast<std::size_t>(changes[k].index));
            throw;
        }
    }
}

// Sends changes for which no block comes, as when playback is stopped. It does nothing while a
// request is unanswered or the session has failed, so that a hung bridge does not hold the worker.
void PluginSessionClient::sendStrandedChanges() noexcept {
    if (!queuedChanges.any() || unansweredRequest() >= 0 || isFailed()) return;
    const auto last = shm::Clock::time_point(shm::Clock::duration(lastBlockAt.load(std::memory_order_relaxed)));
    // While blocks come, they carry the changes.
    if (shm::Clock::now() - last < std::chrono::milliseconds(idleSendAfter.load())) return;
    queuedChanges.take([&](std::size_t index, float value) {
        // Bounded: this worker also serves the bridge, which must never wait for it long.
        const auto deadline = shm::Clock::now() + ps::strandedWait;
        if (!tryLockChannel(deadline)) {
            // The change was already taken from the queue, so it has to be put back or it would be
            // lost.
            queuedChanges.restore(index);
            return false;
        }
        bool sent = wire::write(ps::ParameterValue{static_cast<std::int32_t>(index), value}, outgoingRequest(),
                                getRequestSize());
        // As in processBlock, the old note goes while the channel is held and before the new
        // request is tried.
        noteAnswered();
        sent = sent && tryRequest(ps::setParameter, deadline);
        ps::TextAnswer answer;
        // This function must not throw, so a failing listener is ignored. `sent` stays true then:
        // the value has arrived and is not sent again.
        try {
            if (sent && wire::read(answer, outgoingResult(), getResultSize()))
                tellDisplay(static_cast<std::int32_t>(index), answer.text);
        } catch (...) {
        }
        if (!sent) noteUnanswered(ps::setParameter);
        unlockChannel();
        // Goes back to the queue for a later idle call or the next block.
        if (!sent) queuedChanges.restore(index);
        return sent;
    });
}

std::int32_t PluginSessionClient::getInitialDelay() { return std::max(ask<ps::initialDelay>().value, 0); }

// Only the step from 0 to 1 asks for a report, so a row of late blocks does not fill the log. It
// only touches atomics, and the printing is left to onIdle.
void PluginSessionClient::noteLateBlock() noexcept {
    if (late.fetch_add(1) == 0) lateToReport.store(true);
}

// Runs on the worker between requests and does what processBlock left behind: display texts,
// changes without a block, the latency and the late block message. Each part catches its own
// exceptions, so a failing listener does not stop the rest.
void PluginSessionClient::onIdle() noexcept {
    deliverDisplays();
    sendStrandedChanges();
    // The flag is cleared before the value is read. A latency that arrives in between sets the
    // flag again and is reported at the next call; the other order could lose it.
    if (delayToReport.exchange(false)) {
        try {
            const auto delay = static_cast<std::uint64_t>(std::max(seenDelay.load(), 0));
            // The event has room for an old and a new value; both carry the current latency, so
            // listeners cannot learn the former one from it.
            notifyListeners(this, tarsel::com::events::PropertyChanged(processDelayEvent, delay, delay));
        } catch (...) {
        }
    }
    if (!lateToReport.exchange(false)) return;
    try {
        std::cerr << "bridged plug-in " << getBlockName()
                  << ": the bridge did not answer in time; blocks it misses are silent" << std::endl;
    } catch (...) {
    }
}

std::string PluginSessionClient::getWindowSessionName() { return ask<ps::windowSessionName>().text; }

bool PluginSessionClient::hasEditor() { return ask<ps::hasEditor>().yes; }

bool PluginSessionClient::canReceiveMidi() { return ask<ps::canReceiveMidi>().yes; }

std::vector<std::uint8_t> PluginSessionClient::getChunk() {
    // The channel stays ours until the bytes are copied: no other chunk request comes between.
    const int timeout = hostTimeout();
    auto guard = takeChannel(timeout);
    // Once this returns, the bridge has transferred the bytes, since it does so before it answers
    // the request.
    send(ps::getChunk, guard, timeout);
    const std::int32_t size = getDataSize(ps::getChunk);
    auto data = getData(ps::getChunk);
    // An empty vector stands for a plug-in without a chunk; it is not an error.
    if (size <= 0 || !data) return {};
    return std::vector<std::uint8_t>(data.get(), data.get() + size);
}

void PluginSessionClient::setChunk(std::uint64_t length, const void* bytes) {
    // Tested before the cast to 32 bits below, which could otherwise cut the length to a wrong
    // one.
    if (length > static_cast<std::uint64_t>(maxTransferBytes))
        TARSEL_THROW(IllegalArgumentException, "PluginSessionClient chunk too large.");
    // The transfer lock is held until the bridge has used the bytes: no other transfer between.
    auto transfer = beginDataTransfer(ps::timeoutMs);
    // The bytes go first and the request after them, because the bridge looks for the data as soon
    // as it handles the request.
    transferData(ps::setChunk, bytes, static_cast<std::int32_t>(length), transfer);
    const int timeout = hostTimeout();
    send(ps::setChunk, takeChannel(timeout), timeout);
}

void PluginSessionClient::sendMidiEvents(const tarsel::dsp::IMidiEvents* events) {
    if (!events) return;
    std::vector<unsigned char> packed;
    tarsel::dsp::packMidiEvents(*events, packed);
    // With nothing packed there is no transfer and no request, so an empty list costs no round
    // trip.
    if (packed.empty()) return;
    auto transfer = beginDataTransfer(ps::timeoutMs);
    transferData(ps::processMidi, packed.data(), static_cast<std::int32_t>(packed.size()), transfer);
    // `transfer` is still in scope here, so the events cannot be replaced before the bridge has
    // read them.
    simpleRequest(ps::processMidi);
}

// The audio thread's form of sendMidiEvents: no exceptions, and one deadline shared by all steps,
// so time lost on the transfer lock shortens the rest. True also when there was nothing to send.
// The transfer lock is taken before the channel, in the same order as in setChunk and
// sendMidiEvents.
bool PluginSessionClient::sendMidi(const tarsel::dsp::IMidiEvents* events, shm::Clock::time_point deadline) noexcept {
    if (!events) return true;
    try {
        midiBytes.clear();
        // Packing may have to allocate when the buffer is too small; a failure there becomes false
        // and does not leave this noexcept function.
        tarsel::dsp::packMidiEvents(*events, midiBytes);
    } catch (...) {
        return false;
    }
    if (midiBytes.empty()) return true;
    if (midiBytes.size() > static_cast<std::size_t>(maxTransferBytes)) return false;
    if (!tryLockTransfer(deadline)) return false;
    bool delivered =
        trySendData(ps::processMidi, midiBytes.data(), static_cast<std::int32_t>(midiBytes.size()), deadline);
    if (delivered && tryLockChannel(deadline)) {
        delivered = tryRequest(ps::processMidi, deadline);
        unlockChannel();
    } else {
        // Also reached when the bytes were transferred but the channel was not free: without the
        // request the bridge does not pass them to the plug-in.
        delivered = false;
    }
    // Released last on each path after the lock was taken, so the bytes stay in place while the
    // request is served.
    unlockTransfer();
    return delivered;
}

// Serves the bridge's own requests on this client's worker. The bridge waits meanwhile, perhaps in
// the middle of the plug-in's work, so these cases must be short.
void PluginSessionClient::handle(std::int32_t opcode, std::uint8_t* request, std::uint8_t* result) {
    switch (opcode) {
        case ps::editorSize: onEditorSize(request); break;
        case ps::timeInfo: onTimeInfo(request, result); break;
        default: TARSEL_THROW(IllegalStateException, "unsupported opc");
    }
}

void PluginSessionClient::onEditorSize(const std::uint8_t* request) {
    const auto size = questionIn<ps::EditorSize>(request, getIncomingRequestSize());
    const std::int32_t width = size.width;
    const std::int32_t height = size.height;
    // A weak pointer, so a waiting timer does not keep the client alive; if the client is gone
    // when it fires, nothing is told.
    std::weak_ptr<PluginSessionClient> weak = self;
    // Told a little later, on the timer thread (never on this worker, which must answer at once),
    // and only while the client lives.
    auto timer = tarsel::com::AsyncTimer::create(50);
    timer->addEventListener([weak, width, height](void*, const tarsel::com::BoostTimerIIEvent&) {
        if (auto client = weak.lock()) {
            client->notifyListeners(client.get(),
                                    tarsel::com::events::PropertyChanged(editorSizeEvent, std::pair<int, int>{0, 0},
                                                                         std::pair<int, int>{width, height}));
        }
    });
    timer->start();
}

void PluginSessionClient::onTimeInfo(const std::uint8_t* request, std::uint8_t* result) {
    // The pointer is copied under the lock and used after it. The host info stays alive during the
    // call even if setHostInfo replaces it, and a slow host does not hold the lock.
    std::shared_ptr<IHostInfo> info;
    {
        std::lock_guard guard(hostLock);
        info = host;
    }
    if (!info) return;
    const auto filter = questionIn<ps::HostTimeFilter>(request, getIncomingRequestSize()).filter;
    const tarsel::dsp::TimeInfo* time = info->getTimeInfo(static_cast<std::uint32_t>(filter));
    // The time info is copied into the answer at once, so the host's pointer is not kept beyond
    // this call.
    if (time) answerIn(ps::HostTime{*time}, result, getIncomingResultSize());
}

}  // namespace gwl::processing::interprocess
