#include "processing/GraphRunningCapture.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "processing/parameter/ConnectionOperator.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Parameter.h"
#include "processing/parameter/ParameterConnection.h"
#include "processing/parameter/ParameterConnectionSet.h"

namespace processing {

namespace {

// The parameters an owner offers and takes, whatever kind of object it is.
template <class Add>
void eachOfferedParameter(PObject* object, Add&& add) {
    if (auto* taking = dynamic_cast<parameter::HasParameter*>(object))
        for (std::uint64_t i = 0, n = taking->numParameters(); i < n; ++i) add(taking->getParameter(i).get());
    if (auto* giving = dynamic_cast<parameter::HasOutParameter*>(object))
        for (std::uint64_t i = 0, n = giving->numOutParameters(); i < n; ++i) add(giving->getOutParameter(i).get());
}

}  // namespace

Graph::RunningCapture::RunningCapture(Graph& graph) {
    auto addParameter = [&](parameter::Parameter* p) {
        if (p) parameters.push_back(p);
    };
    auto addRunning = [&](RunningState* running) {
        if (running) objects.push_back(running);
    };
    for (const auto& object : graph.objects) {
        if (auto* p = dynamic_cast<parameter::Parameter*>(object.get())) addParameter(p);
        eachOfferedParameter(object.get(), addParameter);
        addRunning(dynamic_cast<RunningState*>(object.get()));
    }
    const auto connections = graph.connections ? graph.connections->getConnections()
                                               : std::vector<std::shared_ptr<parameter::ParameterConnection>>{};
    for (const auto& connection : connections) {
        if (!connection) continue;
        addParameter(connection->getSource().get());
        addParameter(connection->getTarget().get());
        for (std::uint64_t i = 0, n = connection->numParameters(); i < n; ++i)
            addParameter(connection->getParameter(i).get());
        const auto chain = connection->getOperators();
        if (!chain) continue;
        for (const auto& op : *chain) {
            if (auto* taking = dynamic_cast<parameter::HasParameter*>(op.get()))
                for (std::uint64_t i = 0, n = taking->numParameters(); i < n; ++i)
                    addParameter(taking->getParameter(i).get());
            addRunning(dynamic_cast<RunningState*>(op.get()));
        }
    }
    // Each once, in the order of their addresses: the copy then reads the values in the order
    // they lie in memory, and `find` looks a parameter up in the list itself, which the save
    // reads anyway, instead of in a table of its own made at every save.
    std::sort(parameters.begin(), parameters.end());
    parameters.erase(std::unique(parameters.begin(), parameters.end()), parameters.end());
    std::sort(objects.begin(), objects.end());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    values.assign(parameters.size(), 0.0f);
    try {
        for (; reserved < objects.size(); ++reserved) objects[reserved]->reserveRunning();
    } catch (...) {
        // No destructor runs for a capture that was never made.
        releaseReserved();
        throw;
    }
}

Graph::RunningCapture::~RunningCapture() { releaseReserved(); }

void Graph::RunningCapture::releaseReserved() noexcept {
    for (std::size_t i = 0; i < reserved; ++i) objects[i]->releaseRunning();
    reserved = 0;
}

void Graph::RunningCapture::take() noexcept {
    // The values go into one array: the reads are independent of each other and the writes
    // sequential.
    const std::size_t n = parameters.size();
    for (std::size_t i = 0; i < n; ++i) values[i] = parameters[i]->getValue();
    copyObjects();
}

void Graph::RunningCapture::copyObjects() noexcept {
    for (RunningState* object : objects)
        if (!object->captureRunning()) complete = false;
    taken.store(true, std::memory_order_release);
}

void Graph::RunningCapture::copyValuesAhead() noexcept {
    watch.emplace();
    const std::size_t n = parameters.size();
    for (std::size_t i = 0; i < n; ++i) values[i] = parameters[i]->getValueInOrder();
}

void Graph::RunningCapture::takeAtBlockStart() noexcept {
    // Only the values set since the copy ahead are read here (none, unless something automates
    // or a block sets values): the block does not fetch a line of every parameter, which would
    // also push its own buffers out of its core's cache.
    const bool recorded = watch && watch->eachSince([this](const void* owner) {
        const std::size_t i = indexOf(owner);
        if (i < parameters.size()) values[i] = parameters[i]->getValue();
    });
    if (!recorded) {
        const std::size_t n = parameters.size();
        for (std::size_t i = 0; i < n; ++i) values[i] = parameters[i]->getValue();
    }
    copyObjects();
}

void Graph::RunningCapture::endWatch() noexcept {
    if (watch) watch->end();
}

std::size_t Graph::RunningCapture::indexOf(const void* owner) const noexcept {
    const auto found = std::lower_bound(
        parameters.begin(), parameters.end(), owner,
        [](const parameter::Parameter* p, const void* key) { return std::less<const void*>()(p, key); });
    if (found == parameters.end() || static_cast<const void*>(*found) != owner) return parameters.size();
    return static_cast<std::size_t>(found - parameters.begin());
}

const float* Graph::RunningCapture::find(const void* owner) const noexcept {
    const std::size_t i = indexOf(owner);
    return i < parameters.size() ? &values[i] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The hand-over, as an edit's commit is handed over: the audio thread takes it at its next
// block's start and never waits for the saving thread.

std::unique_ptr<Graph::RunningCapture> Graph::captureRunningState(bool processingHeld) {
    auto capture = std::make_unique<RunningCapture>(*this);
    if (processingHeld) {
        capture->take();
    } else if (audioRunning()) {
        capture->copyValuesAhead();
        pendingCapture.store(capture.get(), std::memory_order_release);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!capture->isTaken() && audioRunning() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (!capture->isTaken()) {
        // No block runs (or none took it): copied here, between two blocks.
        std::lock_guard<ProcessingMutex> hold(processingMutex);
        // The edits' commits that no block took come first: the copy is of the circuit as edited.
        takePendingCommit();
        pendingCapture.exchange(nullptr, std::memory_order_acq_rel);
        if (!capture->isTaken()) capture->take();
    }
    capture->endWatch();
    if (!capture->isComplete()) return nullptr;
    return capture;
}

void Graph::takePendingCapture() noexcept {
    if (pendingCapture.load(std::memory_order_relaxed) == nullptr) return;
    RunningCapture* capture = pendingCapture.exchange(nullptr, std::memory_order_acq_rel);
    if (!capture) return;
    const auto begin = std::chrono::steady_clock::now();
    capture->takeAtBlockStart();
    lastBlockCaptureNanoseconds.store(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin).count(),
        std::memory_order_relaxed);
    blockCaptures.fetch_add(1, std::memory_order_release);
}

}  // namespace processing
