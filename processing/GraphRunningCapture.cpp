#include "processing/GraphRunningCapture.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_set>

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
    std::unordered_set<const void*> seen;
    auto addOnce = [&](parameter::Parameter* p) {
        if (p && seen.insert(p).second) addParameter(p);
    };
    auto addRunningOnce = [&](RunningState* running) {
        if (running && seen.insert(running).second) addRunning(running);
    };
    for (const auto& object : graph.objects) {
        if (auto* p = dynamic_cast<parameter::Parameter*>(object.get())) addOnce(p);
        eachOfferedParameter(object.get(), addOnce);
        addRunningOnce(dynamic_cast<RunningState*>(object.get()));
    }
    const auto connections = graph.connections ? graph.connections->getConnections()
                                               : std::vector<std::shared_ptr<parameter::ParameterConnection>>{};
    for (const auto& connection : connections) {
        if (!connection) continue;
        addOnce(connection->getSource().get());
        addOnce(connection->getTarget().get());
        for (std::uint64_t i = 0, n = connection->numParameters(); i < n; ++i)
            addOnce(connection->getParameter(i).get());
        const auto chain = connection->getOperators();
        if (!chain) continue;
        for (const auto& op : *chain) {
            if (auto* taking = dynamic_cast<parameter::HasParameter*>(op.get()))
                for (std::uint64_t i = 0, n = taking->numParameters(); i < n; ++i)
                    addOnce(taking->getParameter(i).get());
            addRunningOnce(dynamic_cast<RunningState*>(op.get()));
        }
    }
    values.assign(parameters.size(), 0.0f);
}

void Graph::RunningCapture::addParameter(parameter::Parameter* parameter) { parameters.push_back(parameter); }

void Graph::RunningCapture::addRunning(RunningState* object) {
    object->reserveRunning();
    objects.push_back(object);
}

Graph::RunningCapture::~RunningCapture() {
    for (RunningState* object : objects) object->releaseRunning();
}

void Graph::RunningCapture::take() noexcept {
    // The values go into one array: the reads are independent of each other and the writes
    // sequential, so a circuit of a thousand processors is copied within a few microseconds.
    const std::size_t n = parameters.size();
    for (std::size_t i = 0; i < n; ++i) values[i] = parameters[i]->getValue();
    for (RunningState* object : objects)
        if (!object->captureRunning()) complete = false;
    taken.store(true, std::memory_order_release);
}

void Graph::RunningCapture::readAhead() noexcept {
    float sum = 0.0f;
    for (const parameter::Parameter* p : parameters) sum += p->getValue();
    readAheadSum = sum;
}

void Graph::RunningCapture::indexValues() {
    byParameter.reserve(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) byParameter.emplace(parameters[i], values[i]);
}

const float* Graph::RunningCapture::find(const void* owner) const noexcept {
    const auto found = byParameter.find(owner);
    return found == byParameter.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------------------------------------
// The hand-over, as an edit's commit is handed over: the audio thread takes it at its next
// block's start and never waits for the saving thread.

std::unique_ptr<Graph::RunningCapture> Graph::captureRunningState(bool processingHeld) {
    auto capture = std::make_unique<RunningCapture>(*this);
    if (processingHeld) {
        capture->take();
    } else if (audioRunning()) {
        capture->readAhead();
        pendingCapture.store(capture.get(), std::memory_order_release);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!capture->isTaken() && audioRunning() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (!capture->isTaken()) {
        // No block runs (or none took it): copied here, between two blocks.
        std::lock_guard<ProcessingMutex> hold(processingMutex);
        pendingCapture.exchange(nullptr, std::memory_order_acq_rel);
        if (!capture->isTaken()) capture->take();
    }
    if (!capture->isComplete()) return nullptr;
    capture->indexValues();
    return capture;
}

void Graph::takePendingCapture() noexcept {
    if (pendingCapture.load(std::memory_order_relaxed) == nullptr) return;
    RunningCapture* capture = pendingCapture.exchange(nullptr, std::memory_order_acq_rel);
    if (!capture) return;
    const auto begin = std::chrono::steady_clock::now();
    capture->take();
    lastBlockCaptureNanoseconds.store(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin).count(),
        std::memory_order_relaxed);
    blockCaptures.fetch_add(1, std::memory_order_release);
}

}  // namespace processing
