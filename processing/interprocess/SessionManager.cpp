#include "processing/interprocess/SessionManager.h"

#include <chrono>
#include <cstring>
#include <ctime>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "processing/interprocess/SharedBlock.h"
#include "processing/interprocess/ShmCom.h"
#include "processing/interprocess/ShmSync.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/PlacementAlloc.h"

namespace gwl::processing::interprocess {

namespace {
/// How long a table operation waits for the table lock (it is held only for short copies).
constexpr auto tableLockTimeout = std::chrono::seconds(2);
}  // namespace

/// The table lock for the length of a scope; a holder that died is replaced, and a wait that
/// reaches its bound throws DeadLockException "deadlock exception".
class SessionManager::TableLock {
public:
    explicit TableLock(SessionManager& manager) : manager(manager) {
        if (!shm::lockSpinWord(*manager.lock, *manager.lockOwner, shm::Clock::now() + tableLockTimeout)) {
            TARSEL_THROW(tarsel::com::DeadLockException, "deadlock exception");
        }
    }
    ~TableLock() { shm::unlockSpinWord(*manager.lock, *manager.lockOwner); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    SessionManager& manager;
};

SessionManager::SessionManager() = default;

SessionManager::~SessionManager() {
    if (isBound()) {
        bool last = false;
        try {
            TableLock guard(*this);
            const std::uint32_t before = shm::loadAcquire(*users);
            const std::uint32_t after = before == 0 ? 0 : before - 1;
            shm::storeRelease(*users, after);
            last = after == 0;
        } catch (...) {
            // A table nobody can lock any more is left to the heartbeat check of the next opener.
        }
        resetManager();
        if (last) SharedBlock::remove(name);
    }
    dummy.reset();
    if (heartbeatTimer) heartbeatTimer->stop();
    heartbeatTimer.reset();
}

std::uint32_t SessionManager::nowSeconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

std::string SessionManager::createId() {
    boost::uuids::random_generator generator;
    return boost::uuids::to_string(generator());
}

void SessionManager::resetManager() {
    lastChange = heartbeat = users = nullptr;
    lock = lockOwner = nullptr;
    sessions = nullptr;
    block.reset();
}

void SessionManager::initialiseTable() {
    for (Entry& entry : sessions->entries) {
        std::memset(&entry, 0, sizeof(Entry));
    }
    shm::storeRelease(sessions->count, 0u);
    shm::storeRelease(*heartbeat, nowSeconds());
    shm::storeRelease(*users, 0u);
}

void SessionManager::initManager(const std::string& tableName, int attempt) {
    (void)attempt;  // a left-behind table is set up again in place, so one pass is enough
    resetManager();
    name = tableName;
    block = SharedBlock::createOrOpen(name, tableBytes);
    tarsel::com::PlacementAlloc alloc(block->data(), tableBytes);
    lastChange = alloc.alloc<std::uint32_t>();
    lock = alloc.alloc<std::uint32_t>();
    sessions = alloc.alloc<SessionArray>();
    heartbeat = alloc.alloc<std::uint32_t>();
    users = alloc.alloc<std::uint32_t>();
    lockOwner = alloc.alloc<std::uint32_t>();

    auto stale = [&] {
        const auto age = static_cast<std::int32_t>(nowSeconds() - shm::loadAcquire(*heartbeat));
        return age > staleSeconds || age < -staleSeconds;
    };
    const bool leftBehind = shm::loadAcquire(*users) != 0 && stale();
    if (leftBehind) {
        // Nobody has kept the heartbeat: whoever holds the lock is gone as well.
        shm::unlockSpinWord(*lock, *lockOwner);
    }
    {
        TableLock guard(*this);
        if (shm::loadAcquire(*users) == 0 || stale()) initialiseTable();
        shm::storeRelease(*users, shm::loadAcquire(*users) + 1);
        shm::storeRelease(*heartbeat, nowSeconds());
    }
    startHeartbeat();
}

void SessionManager::startHeartbeat() {
    if (heartbeatTimer) return;
    dummy = std::make_shared<Dummy>();
    heartbeatTimer = tarsel::com::AsyncTimer::create(heartbeatIntervalMs);
    heartbeatTimer->setRepetitions(-1);
    heartbeatTimer->addTrackedEventListener(
        [this](void*, const tarsel::com::BoostTimerIIEvent&) {
            try {
                updateHeartbeat();
            } catch (...) {
                // The next tick tries again.
            }
        },
        std::weak_ptr<Dummy>(dummy));
    heartbeatTimer->start();
}

void SessionManager::updateHeartbeat() {
    if (!isBound()) return;
    TableLock guard(*this);
    shm::storeRelease(*heartbeat, nowSeconds());
}

std::string SessionManager::createSession(const SessionInfo& info) {
    std::string id = createId();
    addSession(id, info);
    return id;
}

void SessionManager::setSession(Entry& entry, const std::string& id, const SessionInfo& info) {
    if (id.size() >= textBytes || info.streamName.size() >= textBytes || info.displayName.size() >= textBytes) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "SessionManager: setSession out of bounds");
    }
    std::memcpy(entry.id, id.c_str(), id.size() + 1);
    std::memcpy(entry.streamName, info.streamName.c_str(), info.streamName.size() + 1);
    std::memcpy(entry.displayName, info.displayName.c_str(), info.displayName.size() + 1);
}

void SessionManager::recount() {
    std::uint32_t used = 0;
    for (const Entry& entry : sessions->entries) {
        if (entry.id[0] != 0) ++used;
    }
    shm::storeRelease(sessions->count, used);
}

void SessionManager::addSession(const std::string& id, const SessionInfo& info) {
    if (!isBound()) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "SessionManager: not bound");
    TableLock guard(*this);
    Entry* freeEntry = nullptr;
    for (Entry& entry : sessions->entries) {
        if (entry.id[0] == 0) {
            freeEntry = &entry;
            break;
        }
    }
    if (!freeEntry) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "SessionManager: no sessions left");
    setSession(*freeEntry, id, info);
    recount();
    shm::storeRelease(*lastChange, nowSeconds());
}

void SessionManager::removeSession(const std::string& id) {
    if (!isBound()) return;
    TableLock guard(*this);
    const int index = findLocked(id);
    if (index >= 0) {
        sessions->entries[index].id[0] = 0;
        recount();
    }
    shm::storeRelease(*lastChange, nowSeconds());
}

void SessionManager::clearSessions() {
    if (!isBound()) return;
    TableLock guard(*this);
    for (Entry& entry : sessions->entries) entry.id[0] = 0;
    shm::storeRelease(sessions->count, 0u);
}

int SessionManager::findLocked(const std::string& id) const {
    if (id.empty() || id.size() >= textBytes) return -1;  // an empty id would match a free entry
    for (std::uint32_t i = 0; i < maxSessions; ++i) {
        const Entry& entry = sessions->entries[i];
        if (entry.id[0] != 0 && readField(entry.id, textBytes) == id) return static_cast<int>(i);
    }
    return -1;
}

int SessionManager::findSession(const std::string& id) {
    if (!isBound()) return -1;
    TableLock guard(*this);
    return findLocked(id);
}

SessionManager::SessionInfo SessionManager::getSession(const std::string& id) {
    SessionInfo info;
    if (!isBound()) return info;
    TableLock guard(*this);
    const int index = findLocked(id);
    if (index >= 0) {
        const Entry& entry = sessions->entries[index];
        info.streamName = readField(entry.streamName, textBytes);
        info.displayName = readField(entry.displayName, textBytes);
    }
    return info;
}

std::string SessionManager::getDisplayName(const std::string& id) { return getSession(id).displayName; }

void SessionManager::getSessionIds(std::vector<std::string>& ids) {
    if (!isBound()) return;
    TableLock guard(*this);
    for (const Entry& entry : sessions->entries) {
        if (entry.id[0] != 0) ids.push_back(readField(entry.id, textBytes));
    }
}

void SessionManager::getSessionIds(std::list<std::string>& ids) {
    std::vector<std::string> found;
    getSessionIds(found);
    ids.insert(ids.end(), found.begin(), found.end());
}

std::uint32_t SessionManager::numSessions() {
    if (!isBound()) return 0;
    const std::uint32_t count = shm::loadAcquire(sessions->count);
    return count > maxSessions ? maxSessions : count;
}

std::uint32_t SessionManager::getLastChange() const { return lastChange ? shm::loadAcquire(*lastChange) : 0; }

}  // namespace gwl::processing::interprocess
