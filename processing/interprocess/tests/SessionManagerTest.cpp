// ctest-label: subsystem-7
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <list>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "processing/interprocess/SessionManager.h"
#include "processing/interprocess/SharedBlock.h"
#include "processing/testing/PeerProcess.h"
#include "processing/testing/TestNames.h"
#include "tarsel/com/PlacementAlloc.h"

using namespace gwl::processing::interprocess;
using namespace ::processing::testkit;
using namespace std::chrono_literals;
using Info = SessionManager::SessionInfo;

namespace {

// Byte offsets into the shared table, for reading and setting words behind the manager's back. 128
// entries of 300 bytes each follow the two leading words, so the count lies at 8 + 128 * 300 =
// 38408. These must change together with the table's layout.
constexpr std::size_t lastChangeAt = 0, lockAt = 4, entriesAt = 8, countAt = 38'408, heartbeatAt = 38'412,
                      usersAt = 38'416, ownerAt = 38'420;

// Copies the four bytes out, so the access needs no typed pointer into the block. It does not take
// the table's lock: what comes back is whatever stands there at that moment.
std::uint32_t word(const SharedBlock& block, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, block.data() + at, 4);
    return v;
}
// The counterpart of word(), also without the lock. Tests use it to plant states that a manager
// would not write itself, such as an old heartbeat.
void setWord(SharedBlock& block, std::size_t at, std::uint32_t v) { std::memcpy(block.data() + at, &v, 4); }

// Linux shows POSIX shared memory as files under /dev/shm, so the name can be checked without
// opening the block and without counting as a user.
bool shmExists(const std::string& name) {
    struct stat info {};
    return stat(("/dev/shm/" + name).c_str(), &info) == 0;
}

}  // namespace

// Fields are laid one behind the other in a range of 64 bytes, and each refusal has to leave the
// position where it was.
TEST(PlacementAlloc, PlacesFieldsWithoutGapsAndRefusesOverruns) {
    // Aligned so that the 32-bit fields placed at offsets 0 and 16 may be used through their typed
    // pointers.
    alignas(8) std::uint8_t range[64] = {};
    tarsel::com::PlacementAlloc alloc(range, sizeof range);
    auto* a = alloc.alloc<std::uint32_t>();
    auto* bytes = alloc.alloc<std::uint8_t>(12);
    auto* b = alloc.alloc<std::uint32_t>(2);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(a), range);
    EXPECT_EQ(bytes, range + 4);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(b), range + 16);
    // 4 + 12 + 2 * 4 = 24 bytes are taken, which leaves 64 - 24 = 40.
    EXPECT_EQ(alloc.position().left, 40u);
    auto* none = alloc.alloc<std::uint8_t>(0);  // an empty field still gets a real address
    EXPECT_EQ(none, range + 24);
    try {
        // 11 * 4 = 44 bytes, one element more than the 40 bytes left can hold.
        alloc.alloc<std::uint32_t>(11);
        FAIL();
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "PlacementAlloc out of bounds.");
    }
    EXPECT_EQ(alloc.position().left, 40u) << "a refused field moves nothing";
    // The size alone would allow one byte here, so it is the null start that has to be refused,
    // with a message of its own.
    tarsel::com::PlacementAlloc empty(nullptr, 10);
    try {
        empty.alloc<std::uint8_t>();
        FAIL();
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "PointerIterator==NULL");
    }
    // A count whose byte size wraps around is refused, not placed.
    tarsel::com::PlacementAlloc wrap(range, sizeof range);
    // 2^62 * 4 = 2^64, which is 0 in 64 bits: a check on the wrapped product would take this for
    // an empty field that fits.
    EXPECT_THROW(wrap.alloc<std::uint32_t>(std::uint64_t{1} << 62), tarsel::com::exceptions::IllegalStateException);
}

TEST(SessionManager, CreateIdIsARandomVersion4Uuid) {
    // The third group starts with the version digit 4, and the fourth with 8, 9, a or b, the two
    // variant bits of a random UUID. Only lower-case digits are accepted.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string id = SessionManager::createId();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(SessionManager, LayoutOfANewTable) {
    const std::string name = uniqueName("table");
    {
        // The managers live in this inner scope so that both have left the table before the name
        // is looked up below.
        SessionManager manager;
        manager.initManager(name);
        auto raw = SharedBlock::openExisting(name);
        EXPECT_EQ(raw->size(), 44'800u);
        EXPECT_EQ(word(*raw, usersAt), 1u);
        // The heartbeat counts whole seconds, so the clock may turn once between the stamp and
        // this check.
        EXPECT_LE(SessionManager::nowSeconds() - word(*raw, heartbeatAt), 1u);
        EXPECT_EQ(word(*raw, lockAt), 0u);
        manager.addSession("id-1", {"stream-1", "Shown"});
        EXPECT_EQ(std::string(reinterpret_cast<char*>(raw->data() + entriesAt)), "id-1");
        // An entry is three fields of 100 bytes: the id at 0, the stream name at 100 and the
        // display name at 200. Reading them as C strings also relies on their terminating zeros.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(raw->data() + entriesAt + 100)), "stream-1");
        EXPECT_EQ(std::string(reinterpret_cast<char*>(raw->data() + entriesAt + 200)), "Shown");
        EXPECT_EQ(word(*raw, countAt), 1u);
        EXPECT_LE(SessionManager::nowSeconds() - word(*raw, lastChangeAt), 1u);
        struct stat info {};
        ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &info), 0);
        // The mask drops the file type bits. What remains lets the owning user read and write and
        // gives nothing to group or others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        SessionManager second;
        second.initManager(name);
        EXPECT_EQ(word(*raw, usersAt), 2u);
        EXPECT_EQ(second.getDisplayName("id-1"), "Shown") << "a second user sees the sessions";
    }
    EXPECT_FALSE(shmExists(name)) << "the name goes with the last user";
}

TEST(SessionManager, AddFindRemoveAndClear) {
    const std::string name = uniqueName("ops");
    SessionManager manager;
    manager.initManager(name);
    auto raw = SharedBlock::openExisting(name);
    manager.addSession("a", {"sa", "A"});
    manager.addSession("b", {"sb", "B"});
    manager.addSession("c", {"sc", "C"});
    // The result is the entry's index: a, b and c took 0, 1 and 2 in the order they were added.
    EXPECT_EQ(manager.findSession("b"), 1);
    EXPECT_EQ(manager.findSession("x"), -1);
    EXPECT_EQ(manager.findSession(""), -1) << "an empty id never matches a free entry";
    manager.removeSession("a");
    manager.addSession("d", {"sd", "D"});
    EXPECT_EQ(manager.findSession("d"), 0) << "the lowest free entry is reused";
    std::vector<std::string> ids;
    manager.getSessionIds(ids);
    // Ids come in entry order, not in the order of adding: d took over entry 0 from a, so it
    // stands before b and c.
    EXPECT_EQ(ids, (std::vector<std::string>{"d", "b", "c"}));
    std::list<std::string> listed{"before"};
    manager.getSessionIds(listed);
    // Ids are appended to the container, and what it held before stays in front.
    EXPECT_EQ(listed, (std::list<std::string>{"before", "d", "b", "c"}));
    const Info info = manager.getSession("c");
    EXPECT_EQ(info.streamName, "sc");
    EXPECT_EQ(info.displayName, "C");
    // An unknown id gives an empty info instead of an exception.
    EXPECT_TRUE(manager.getSession("zzz").streamName.empty());
    EXPECT_EQ(manager.numSessions(), 3u);

    // 5 is a marker far from the current time, so any new stamp shows as a change.
    setWord(*raw, lastChangeAt, 5);
    manager.removeSession("nobody");
    EXPECT_NE(manager.getLastChange(), 5u) << "removing an unknown id still stamps lastChange";
    EXPECT_EQ(manager.numSessions(), 3u);
    setWord(*raw, lastChangeAt, 5);
    manager.clearSessions();
    EXPECT_EQ(manager.getLastChange(), 5u) << "clearing leaves lastChange";
    EXPECT_EQ(manager.numSessions(), 0u);

    const std::string id = manager.createSession({"stream", "display"});
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(manager.getDisplayName(id), "display");
}

TEST(SessionManager, TextBoundsAndAFullTable) {
    const std::string name = uniqueName("bounds");
    SessionManager manager;
    manager.initManager(name);
    // A text field has 100 bytes including its zero: 99 characters are the longest text that fits,
    // and 100 are one too many.
    const std::string t99(99, 'x'), t100(100, 'y');
    manager.addSession(t99, {t99, t99});
    EXPECT_EQ(manager.getSession(t99).streamName, t99);
    // Paired by index with badIds, so that each row breaks one text only: the id, then the stream
    // name, then the display name.
    const Info bad[] = {{"s", "d"}, {t100, "d"}, {"s", t100}};
    const std::string badIds[] = {t100, "ok1", "ok2"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        try {
            manager.addSession(badIds[i], bad[i]);
            FAIL();
        } catch (const tarsel::com::exceptions::IllegalStateException& e) {
            EXPECT_STREQ(e.what(), "SessionManager: setSession out of bounds");
        }
        // Only the 99-character session counts: a refused add must not leave a half-written entry
        // behind.
        EXPECT_EQ(manager.numSessions(), 1u);
    }
    // Entry 0 is taken already, so s1 to s127 land at the index in their name and fill the table
    // to 128.
    for (int i = 1; i < 128; ++i) manager.addSession("s" + std::to_string(i), {"x", "y"});
    EXPECT_EQ(manager.numSessions(), 128u);
    try {
        manager.addSession("one-too-many", {"x", "y"});
        FAIL();
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "SessionManager: no sessions left");
    }
    EXPECT_EQ(manager.numSessions(), 128u);
    EXPECT_EQ(manager.findSession("s127"), 127);
    // The lock was given back: the table is still usable.
    manager.removeSession("s5");
    manager.addSession("again", {"x", "y"});
    EXPECT_EQ(manager.findSession("again"), 5);
}

TEST(SessionManager, TwoProcessesSeeEachOthersSessions) {
    const std::string name = uniqueName("shared");
    SessionManager manager;
    manager.initManager(name);
    PeerProcess peer({"table-add", name, "from-peer", "peer-stream", "Peer"});
    // The peer starts on its own time, so its session is polled for rather than expected at once.
    ASSERT_TRUE(eventually([&] { return manager.findSession("from-peer") >= 0; }));
    EXPECT_EQ(manager.getSession("from-peer").streamName, "peer-stream");
    auto raw = SharedBlock::openExisting(name);
    EXPECT_EQ(word(*raw, usersAt), 2u);
    // Killing the process keeps its manager from leaving the table in the regular way.
    peer.killNow();
    // The killed peer never left: its count stays, the table keeps working while we beat.
    manager.addSession("mine", {"s", "d"});
    EXPECT_EQ(manager.numSessions(), 2u);
}

TEST(SessionManager, StaleTableLeftByAKilledProcessIsSetUpAgain) {
    const std::string name = uniqueName("stale");
    PeerProcess peer({"table-add", name, "ghost", "g", "G"});
    {
        // Opening throws as long as the peer has not created the table, which counts as not yet. A
        // count of 1 shows that the ghost session is in, so the kill cannot come too early.
        auto probe = [&] {
            try {
                auto raw = SharedBlock::openExisting(name);
                return word(*raw, countAt) == 1;
            } catch (...) {
                return false;
            }
        };
        ASSERT_TRUE(eventually(probe));
    }
    peer.killNow();
    // This mapping is kept to the end. The later checks read through it, which shows that the
    // table is renewed in the same memory and not replaced by a new block.
    auto raw = SharedBlock::openExisting(name);
    ASSERT_EQ(word(*raw, usersAt), 1u);

    // Exactly 4 s without a heartbeat is not left behind. The heartbeat counts whole seconds: the
    // check starts as a second begins, so that the clock cannot turn to 5 s before the manager
    // looks (a slow machine, or a sanitizer's, takes a good part of a second to get there).
    const std::uint32_t second = SessionManager::nowSeconds();
    while (SessionManager::nowSeconds() == second) std::this_thread::sleep_for(1ms);
    setWord(*raw, heartbeatAt, SessionManager::nowSeconds() - 4);
    {
        SessionManager manager;
        manager.initManager(name);
        EXPECT_EQ(manager.findSession("ghost"), 0);
        // The dead peer's count and this manager's. The ghost session survives as well, since the
        // table was joined and not set up again.
        EXPECT_EQ(word(*raw, usersAt), 2u);
    }
    EXPECT_EQ(word(*raw, usersAt), 1u);
    // More than 4 s (the killed process stopped beating): set up again in place.
    setWord(*raw, heartbeatAt, SessionManager::nowSeconds() - 10);
    SessionManager manager;
    manager.initManager(name);
    EXPECT_EQ(manager.numSessions(), 0u);
    EXPECT_EQ(manager.findSession("ghost"), -1);
    // Counting starts afresh: had the manager merely joined, the dead peer's count would have made
    // it 2.
    EXPECT_EQ(word(*raw, usersAt), 1u);
    EXPECT_LE(SessionManager::nowSeconds() - word(*raw, heartbeatAt), 1u);
    manager.addSession("alive", {"s", "d"});
    EXPECT_EQ(manager.findSession("alive"), 0);
}

TEST(SessionManager, ALockLeftByADeadProcessIsTakenOver) {
    const std::string name = uniqueName("deadlock");
    SessionManager manager;
    manager.initManager(name);
    PeerProcess locker({"table-lock", name});
    auto raw = SharedBlock::openExisting(name);
    // Waits until the owner word holds the peer's process id. Otherwise the add below could get
    // the lock before the peer does.
    ASSERT_TRUE(eventually([&] { return word(*raw, ownerAt) == static_cast<std::uint32_t>(locker.getPid()); }));
    // Held by a live process: the wait is bounded.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(manager.addSession("x", {"s", "d"}), tarsel::com::DeadLockException);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    locker.killNow();
    const auto again = std::chrono::steady_clock::now();
    manager.addSession("y", {"s", "d"});
    // A dead owner is noticed early, without sitting out a long wait for the lock.
    EXPECT_LT(std::chrono::steady_clock::now() - again, 1s);
    // Entry 0 also shows that the add of x, which gave up on the lock, stored nothing.
    EXPECT_EQ(manager.findSession("y"), 0);
    EXPECT_EQ(word(*raw, lockAt), 0u);
}

namespace {
// One word of the table overwritten with a bad value; the text names the row when a check fails.
struct TableCorruption {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
};
}  // namespace

TEST(SessionManager, GarbageInTheTableIsRefusedWithoutACrash) {
    const TableCorruption rows[] = {
        {"count huge", countAt, 0xFFFFFFFFu},
        {"count beyond the entries", countAt, 129},
        {"users huge", usersAt, 0xFFFFFFFFu},
        {"heartbeat in the future", heartbeatAt, 0xFFFFFFF0u},
        {"lock owner no process", ownerAt, 0x7FFFFFF0u},
        {"lastChange garbage", lastChangeAt, 0xDEADBEEFu},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = uniqueName("garbage");
        SessionManager manager;
        manager.initManager(name);
        manager.addSession("kept", {"s", "d"});
        auto raw = SharedBlock::openExisting(name);
        setWord(*raw, row.offset, row.value);
        // A damaged count is limited to the number of entries even before an add has recomputed
        // it.
        EXPECT_LE(manager.numSessions(), 128u);
        manager.addSession("new", {"s2", "d2"});
        EXPECT_EQ(manager.numSessions(), 2u) << "the count is recomputed from the entries";
        EXPECT_EQ(manager.getSession("new").displayName, "d2");
        SessionManager other;
        other.initManager(name);  // opens (or sets up again) without a crash
        other.addSession("third", {"s3", "d3"});
        // Depending on the damaged word, this manager joins the table or sets it up again, so
        // neither the index nor the older sessions can be relied on here.
        EXPECT_GE(other.findSession("third"), 0);
    }
    // Entries without a terminating zero: every text stops at its field's end.
    const std::string name = uniqueName("garbage-texts");
    SessionManager manager;
    manager.initManager(name);
    manager.addSession("victim", {"s", "d"});
    auto raw = SharedBlock::openExisting(name);
    // 300 bytes are the whole first entry, so all three of its texts lose their zero at once.
    std::memset(raw->data() + entriesAt, 'A', 300);
    std::vector<std::string> ids;
    manager.getSessionIds(ids);
    ASSERT_EQ(ids.size(), 1u);
    // Without a bound at the field's end, the id would run on through the 200 bytes of the two
    // names behind it.
    EXPECT_EQ(ids[0], std::string(100, 'A'));
    EXPECT_EQ(manager.findSession(std::string(100, 'A')), -1) << "ids of 100 characters find nothing";
    EXPECT_EQ(manager.getSession(std::string(99, 'A')).streamName, "") << "no id of 99 characters is there";
}
