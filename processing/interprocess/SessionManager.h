// A table of up to 128 sessions in a named block of shared memory, shared by every process that
// opens the same name. A session is an id and two texts: the name of the shared block that
// carries its data and a name to show. Publishers add sessions and remove them when they stop;
// consumers look them up by id or list them.
//
// The table (44,800 bytes, little-endian):
//   0       lastChange  seconds since 1970 (low 32 bits) of the last add or remove
//   4       lock        spin-lock word, 0 free, 1 held
//   8       entries     128 entries of 300 bytes: id, stream name, display name, 100 bytes each
//   38,408  count       used entries
//   38,412  heartbeat   seconds at which a user last proved alive (every 3 s)
//   38,416  users       managers, in all processes, that have the table open
//   38,420  the pid of the lock's holder, so that a lock left by a dead process is taken over
//           (the rest of the block is unused)
//
// A table whose heartbeat is more than 4 s old while it still counts users was left behind by
// processes that died: the next opener sets it up again in place. The name is removed when the
// last user leaves. Every text read from the table is cut at its field's end, and the count is
// recomputed from the entries whenever the table changes.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/com/AsyncTimer.h"

namespace gwl::processing::interprocess {

class SharedBlock;

class SessionManager {
public:
    struct SessionInfo {
        std::string streamName;
        std::string displayName;
    };

    static constexpr std::uint32_t tableBytes = 44'800;
    static constexpr std::uint32_t maxSessions = 128;
    static constexpr std::uint32_t textBytes = 100;
    static constexpr int heartbeatIntervalMs = 3000;
    static constexpr std::int32_t staleSeconds = 4;

    SessionManager();
    virtual ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    /// Binds the manager to the table `name`, creating the block when no process has it.
    /// `attempt` is 0 for callers. Errors of the shared-memory layer pass through.
    void initManager(const std::string& name, int attempt = 0);

    /// A new random (version 4) UUID in its 36-character lowercase text form.
    static std::string createId();

    /// Adds the session under a new id and returns the id.
    std::string createSession(const SessionInfo& info);
    /// Stores the session in the lowest free entry; IllegalStateException "SessionManager: no
    /// sessions left" when all 128 are used, "SessionManager: setSession out of bounds" for a
    /// text of 100 characters or more. A refused session leaves the table as it was.
    void addSession(const std::string& id, const SessionInfo& info);
    /// Frees the entry of the id (if any) and stamps lastChange.
    void removeSession(const std::string& id);
    /// Frees every entry; lastChange stays.
    void clearSessions();
    /// Index of the entry with that id, or -1.
    int findSession(const std::string& id);
    /// Both texts of the session, or two empty texts.
    SessionInfo getSession(const std::string& id);
    std::string getDisplayName(const std::string& id);
    /// Appends the id of every used entry, in entry order.
    void getSessionIds(std::list<std::string>& ids);
    void getSessionIds(std::vector<std::string>& ids);
    std::uint32_t numSessions();
    /// The lastChange stamp (read without the lock); 0 while unbound.
    std::uint32_t getLastChange() const;
    /// Writes the current time into the heartbeat (the heartbeat timer calls it).
    void updateHeartbeat();
    bool isBound() const { return lastChange != nullptr; }
    const std::string& getTableName() const { return name; }

    /// Low 32 bits of the seconds since 1970, the time unit of the shared formats.
    static std::uint32_t nowSeconds();

private:
    struct Entry {
        char id[textBytes];
        char streamName[textBytes];
        char displayName[textBytes];
    };
    struct SessionArray {
        Entry entries[maxSessions];
        std::uint32_t count;
    };
    static_assert(sizeof(Entry) == 300);
    static_assert(sizeof(SessionArray) == 38'404);
    struct Dummy {};
    class TableLock;

    void resetManager();
    void setSession(Entry& entry, const std::string& id, const SessionInfo& info);
    int findLocked(const std::string& id) const;
    void recount();
    void initialiseTable();
    void startHeartbeat();

    std::uint32_t* lastChange = nullptr;
    std::uint32_t* heartbeat = nullptr;
    std::uint32_t* users = nullptr;
    std::string name;
    std::uint32_t* lock = nullptr;
    std::uint32_t* lockOwner = nullptr;
    SessionArray* sessions = nullptr;
    std::shared_ptr<SharedBlock> block;
    std::shared_ptr<tarsel::com::AsyncTimer> heartbeatTimer;
    std::shared_ptr<Dummy> dummy;
};

}  // namespace gwl::processing::interprocess
