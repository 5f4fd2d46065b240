#include "processing/GraphIdleHandler.h"

#include <exception>
#include <iostream>

#include "tarsel/com/TimedLock.h"

namespace processing {

Graph::IdleHandler::IdleHandler() {
    tokens.max_load_factor(1.0f);
    timer = tarsel::com::AsyncTimer::create(100);
    timer->setRepetitions(-1);
}

std::shared_ptr<Graph::IdleHandler> Graph::IdleHandler::create() {
    return std::shared_ptr<IdleHandler>(new IdleHandler());
}

Graph::IdleHandler::~IdleHandler() {
    // Pending listeners lapse with their tokens; the timer stops at its next empty expiry.
    if (timer) timer->stop();
}

void Graph::IdleHandler::post(const Task& task) {
    TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    auto token = std::make_shared<char>(0);
    tokens.insert(token);
    std::weak_ptr<char> weakToken = token;
    std::weak_ptr<IdleHandler> handler = weak_from_this();
    // The listener holds the handler weakly too: a graph destroyed while its task is being
    // called keeps its handler until the call returns.
    timer->addTrackedEventListener(
        [handler, task, weakToken](void*, const tarsel::com::BoostTimerIIEvent&) {
            if (auto self = handler.lock()) self->run(task, weakToken);
        },
        weakToken);
    if (tokens.size() == 1) timer->start();
}

void Graph::IdleHandler::run(const Task& task, const std::weak_ptr<char>& weakToken) {
    {
        TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
        auto token = weakToken.lock();
        if (!token || !tokens.erase(token)) return;  // ran already
        if (tokens.empty()) timer->stop();
    }
    // Outside the lock: a task may wait for the graph's locks (the rebuild does) while an edit
    // that holds them posts to this handler.
    try {
        task();
    } catch (const std::exception& e) {
        std::cerr << "graph task failed: " << e.what() << std::endl;
    } catch (const char* text) {
        std::cerr << "graph task failed: " << text << std::endl;
    } catch (...) {
        std::cerr << "graph task failed: unknown exception" << std::endl;
    }
}

std::size_t Graph::IdleHandler::getPendingCount() {
    TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    return tokens.size();
}

}  // namespace processing
