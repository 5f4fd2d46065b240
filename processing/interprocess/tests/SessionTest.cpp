// ctest-label: subsystem-7
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "processing/interprocess/SharedBlock.h"
#include "processing/testing/EchoSession.h"
#include "processing/testing/PeerProcess.h"
#include "processing/testing/TestNames.h"

using namespace gwl::processing::interprocess;
using namespace ::processing::testkit;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

/// Where the block of the echo sizes keeps when channel A's request was posted: after the
/// buffers, at the next multiple of 4, the pids, the sleepers and the schedules.
constexpr std::size_t postedAtA = 448 + 4 * 64 + 8 + 8 + 16;

// The bytes are copied with memcpy, so an offset need not be aligned for T. Nothing checks the
// offset against the block's size, so the caller must know that offset + sizeof(T) lies inside it.
// The read is not atomic.
template <class T>
T readAt(const SharedBlock& block, std::size_t offset) {
    T value;
    std::memcpy(&value, block.data() + offset, sizeof(T));
    return value;
}

// The counterpart of readAt, with the same demand on the offset. Tests use it to change fields
// behind the sessions' backs, without taking any lock.
template <class T>
void writeAt(SharedBlock& block, std::size_t offset, T value) {
    std::memcpy(block.data() + offset, &value, sizeof(T));
}

/// A session made by this process and served by the peer program.
struct PeerServed {
    // Declared first because the constructor passes it to both sides. Members are destroyed in
    // reverse order, so the peer object goes before the host, and both go after the destructor's
    // quit request.
    std::string name = uniqueName("session");
    std::unique_ptr<EchoSession> host;
    std::unique_ptr<PeerProcess> peer;

    // The order matters: the host makes the block, sets the poll mode and starts its worker before
    // the peer is launched, since the peer finds the block by its name.
    explicit PeerServed(int mode = 1) {
        host = std::make_unique<EchoSession>(name, echoSizesA, echoSizesB);
        host->setMode(mode);
        host->startWorker();
        peer = std::make_unique<PeerProcess>(std::vector<std::string>{"serve", name});
    }
    /// Waits until the peer has attached (users 2).
    bool attached() {
        // The block is opened anew on each look and its first word, the user count, is read: 1
        // after the host alone, 2 once the peer has joined.
        return eventually([&] {
            auto raw = SharedBlock::openExisting(name);
            return readAt<std::int32_t>(*raw, 0) == 2;
        });
    }
    // Asks the peer to quit while the host can still send. A failed session is skipped because its
    // requests throw, and other exceptions are swallowed because one leaving a destructor would
    // end the test program.
    ~PeerServed() {
        if (host && !host->isFailed()) {
            try {
                call(*host, opQuit, 0, 20000);
            } catch (...) {
            }
        }
    }
};

}  // namespace

TEST(Session, BlockLayoutOfTheBridgeSizes) {
    const std::string name = uniqueName("layout");
    // Odd sizes show that buffers are packed without padding: A's request at 448 (1 byte), A's
    // result at 449 (1), B's request at 450 (520), B's result at 970 (129), ending at 1099.
    EchoSession session(name, {1, 1}, {520, 129});
    auto raw = SharedBlock::openExisting(name);
    EXPECT_EQ(raw->size(), 26'723u);
    EXPECT_EQ(readAt<std::int32_t>(*raw, 0), 1);                                         // users
    EXPECT_EQ(readAt<std::int32_t>(*raw, 4), -1);                                        // A opcode
    EXPECT_EQ(readAt<std::int32_t>(*raw, 224), -1);                                      // B opcode
    EXPECT_EQ(readAt<std::uint32_t>(*raw, 4 + 4), 1u);                                   // A request size
    EXPECT_EQ(readAt<std::uint32_t>(*raw, 224 + 4), 520u);                               // B request size
    EXPECT_EQ(readAt<std::uint32_t>(*raw, 224 + 8), 129u);                               // B result size
    // Buffer offsets are stored relative to the field that holds them, not to the start of the
    // block. This field is at 4 + 44 = 48, and 48 + 400 = 448. Likewise B's result: 272 + 698 =
    // 970.
    EXPECT_EQ(readAt<std::uint32_t>(*raw, 4 + 44), 400u);                                // A request at 448
    EXPECT_EQ(readAt<std::uint32_t>(*raw, 4 + 48), 397u);                                // A result at 449
    EXPECT_EQ(readAt<std::uint32_t>(*raw, 224 + 44), 182u);                              // B request at 450
    EXPECT_EQ(readAt<std::uint32_t>(*raw, 224 + 48), 698u);                              // B result at 970
    EXPECT_EQ(readAt<std::int32_t>(*raw, 444), 0);                                       // pollMode
    // The buffers end at 1099, so the pids start at the next multiple of 4, which is 1100.
    EXPECT_EQ(readAt<std::uint32_t>(*raw, 1100), static_cast<std::uint32_t>(getpid()));  // creator, aligned
    EXPECT_EQ(session.getName(), "session-host " + name);
    // The creator sends on channel B and serves channel A, so its request size is B's 520 and its
    // incoming result size is A's 1.
    EXPECT_EQ(session.getRequestSize(), 520u);
    EXPECT_EQ(session.getIncomingResultSize(), 1u);

    // On Linux a named shared memory block appears as a file under /dev/shm. Its mode must give
    // access to the owner alone.
    struct stat info {};
    ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The worker learns the pace of its requests from when they were posted, not from when it saw
// them (a worker woken late sees every request late).
TEST(Session, ARequestCarriesWhenItWasPosted) {
    const std::string name = uniqueName("posted");
    EchoSession host(name, echoSizesA, echoSizesB);
    EchoSession client(name);
    host.startWorker();
    client.startWorker();
    auto raw = SharedBlock::openExisting(name);
    // The low 32 bits of a nanosecond count wrap about every 4.29 s. Unsigned subtraction stays
    // right across a wrap: with before 0xFFFFFFF0 and posted 0x10, the difference is 0x20.
    auto low32 = [] {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
        return static_cast<std::uint32_t>(ns.count());
    };
    struct Case {
        const char* what;
        EchoSession& from;
        std::size_t offset;
    };
    // The client's requests travel on channel A and the host's on channel B, whose posting time is
    // the next 4-byte word. Both workers must run, as each side serves one case.
    for (const Case& c : {Case{"channel A", client, postedAtA}, Case{"channel B", host, postedAtA + 4}}) {
        SCOPED_TRACE(c.what);
        // Cleared first, so that a time left by an earlier request cannot pass for this one's.
        writeAt<std::uint32_t>(*raw, c.offset, 0);
        const std::uint32_t before = low32();
        EXPECT_EQ(echo(c.from, 4, "posted", 20000), 5);
        const std::uint32_t after = low32();
        // Differences of the low 32 bits, as the worker takes them.
        EXPECT_LE(readAt<std::uint32_t>(*raw, c.offset) - before, after - before);
    }
}

TEST(Session, TheNameGoesWithTheLastSide) {
    const std::string name = uniqueName("unlink");
    {
        // Held by pointer so that the creator can be destroyed while the client lives on. The name
        // must survive that and vanish only when the client goes at the end of the scope.
        auto host = std::make_unique<EchoSession>(name, echoSizesA, echoSizesB);
        auto client = std::make_unique<EchoSession>(name);
        EXPECT_EQ(client->getName(), "session-client " + name);
        host.reset();
        struct stat info {};
        EXPECT_EQ(stat(("/dev/shm/" + name).c_str(), &info), 0) << "the client still uses it";
    }
    struct stat info {};
    EXPECT_NE(stat(("/dev/shm/" + name).c_str(), &info), 0);
}

TEST(Session, SetUpFailures) {
    const std::string name = uniqueName("setup");
    EchoSession host(name, echoSizesA, echoSizesB);
    try {
        // The first host is alive, so its block must not be taken over. Compare the test with a
        // killed creator, where the same constructor succeeds on a block that also counts one
        // user.
        EchoSession again(name, echoSizesA, echoSizesB);
        FAIL() << "a live block was created over";
    } catch (const Session::Exception& e) {
        EXPECT_STREQ(e.what(), "Session exist already");
    }
    EchoSession client(name);
    try {
        // Host and client already make two users, the most a block takes. The refused attempts
        // must leave that count and the pair untouched, which the echo at the end shows.
        EchoSession third(name);
        FAIL() << "a third side attached";
    } catch (const Session::Exception& e) {
        EXPECT_STREQ(e.what(), "session already established");
    }
    const std::string missing = uniqueName("missing");
    try {
        EchoSession nobody(missing);
        FAIL();
    } catch (const Session::Exception& e) {
        // rfind with position 0 can match only at the start, so this is a prefix test. The reason
        // after "failed: " is not fixed here.
        EXPECT_EQ(std::string(e.what()).rfind("create session 'session-? " + missing + "' failed: ", 0), 0u)
            << e.what();
    }
    // The live pair still talks.
    host.startWorker();
    client.startWorker();
    EXPECT_EQ(echo(client, 5, "still", 20000), 6);
}

TEST(Session, RequestAndAnswerWithinOneProcessBothWays) {
    const std::string name = uniqueName("local");
    for (int mode : {Session::pollSleeping, Session::pollSpinning, Session::pollSpinThenSleep}) {
        SCOPED_TRACE(mode);
        // The same name is used in each round. That works because both sessions are destroyed at
        // the end of the loop body, which removes the name before the next round creates it.
        EchoSession host(name, echoSizesA, echoSizesB);
        host.setMode(mode);
        EchoSession client(name);
        host.startWorker();
        client.startWorker();
        std::string text;
        EXPECT_EQ(echo(client, 10, "to the host", 20000, &text), 11);
        EXPECT_EQ(text, "to the host");
        EXPECT_EQ(echo(host, -7, "to the client", 20000, &text), -6);
        EXPECT_EQ(text, "to the client");
        // Each session counts the requests it served itself, so one echo in each direction leaves
        // 1 on both sides.
        EXPECT_EQ(host.served.load(), 1);
        EXPECT_EQ(client.served.load(), 1);
        // Both sides asleep past their polling: a request wakes the one that serves it.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(echo(client, 20, "after a rest", 20000, &text), 21);
        EXPECT_EQ(echo(host, 30, "and back", 20000, &text), 31);
        EXPECT_EQ(text, "and back");
    }
}

TEST(Session, TwoProcessesRequestAndAnswer) {
    PeerServed pair;
    ASSERT_TRUE(pair.peer->started());
    ASSERT_TRUE(pair.attached());
    // ASSERT stops at the first wrong answer. With EXPECT, a dead peer could cost up to 20 s in
    // each of the 200 rounds.
    for (int i = 0; i < 200; ++i) {
        std::string text;
        ASSERT_EQ(echo(*pair.host, i, "n" + std::to_string(i), 20000, &text), i + 1);
        ASSERT_EQ(text, "n" + std::to_string(i));
    }
    // The other direction: a second peer asks this process.
    const std::string name = uniqueName("ping");
    EchoSession host(name, echoSizesA, echoSizesB);
    host.setMode(1);
    host.startWorker();
    PeerProcess pinger({"ping", name, "100"});
    // The exit is awaited before the count is read, so all 100 requests have been made by then.
    EXPECT_EQ(pinger.wait(), 0);
    EXPECT_EQ(host.served.load(), 100);
}

TEST(Session, ChunkedTransfersBothWays) {
    PeerServed pair(0);
    ASSERT_TRUE(pair.attached());
    // The sizes surround the chunk limit: 128 bytes fit in one chunk and 129 do not. 300 bytes
    // take three chunks (128 + 128 + 44) and 5000 take 40.
    for (std::int32_t size : {0, 1, 127, 128, 129, 300, 5000}) {
        SCOPED_TRACE(size);
        const auto bytes = pattern(static_cast<std::size_t>(size));
        // A tag of its own for each size, so data left from an earlier round cannot satisfy this
        // one.
        const std::int32_t tag = 1000 + size;
        pair.host->transferData(tag, bytes.data(), size, pair.host->beginDataTransfer(20000));
        // The digest request carries the tag in its first 4 bytes. The peer answers with the size
        // it holds under that tag, followed by a 4-byte hash.
        auto guard = pair.host->getRequestMemory(20000);
        std::memcpy(guard->getRequest(), &tag, 4);
        pair.host->request(opDigest, guard, 20000);
        std::int32_t gotSize = -1;
        std::uint32_t gotHash = 0;
        std::memcpy(&gotSize, guard->getResult(), 4);
        std::memcpy(&gotHash, guard->getResult() + 4, 4);
        // The guard holds the outgoing channel, and the result is read through it. It is let go
        // only after both values are copied out, and before the next call needs the same channel.
        guard.reset();
        if (size == 0) {
            EXPECT_EQ(gotSize, 0);  // only the begin request: nothing to read under any tag
        } else {
            EXPECT_EQ(gotSize, size);
            EXPECT_EQ(gotHash, hashBytes(bytes.data(), bytes.size()));
        }

        // And back: the peer's handler sends a transfer while this side waits for its answer.
        call(*pair.host, opSendBack, size, 20000);
        if (size == 0) continue;
        ASSERT_EQ(pair.host->getDataSize(sendBackTag), size);
        auto data = pair.host->getData(sendBackTag);
        ASSERT_TRUE(data);
        EXPECT_EQ(std::memcmp(data.get(), bytes.data(), bytes.size()), 0);
        // The neighbouring tag was never sent, so it must report size 0 and no data. Received data
        // is kept apart by tag.
        EXPECT_EQ(pair.host->getDataSize(sendBackTag + 1), 0);
        EXPECT_FALSE(pair.host->getData(sendBackTag + 1));
    }
    // A transfer needs the guard that beginDataTransfer returns. Without one it is refused as a
    // wrong argument.
    EXPECT_THROW(pair.host->transferData(1, "x", 1, nullptr), tarsel::com::exceptions::IllegalArgumentException);
}

TEST(Session, TimeOutKeepsTheChannelBlockedUntilThePeerAnswers) {
    PeerServed pair(0);
    ASSERT_TRUE(pair.attached());
    const auto start = Clock::now();
    try {
        // The peer is kept busy far longer than the 100 ms allowed. The upper bound of 2500 ms
        // below shows that the caller gave up on its own time-out instead of waiting for the
        // answer.
        call(*pair.host, opSleep, 3000, 100);
        FAIL() << "no time-out";
    } catch (const Session::TimeOut& e) {
        EXPECT_EQ(std::string(e.what()), pair.host->getName() + " OPC(2) timed out");
    }
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 2500ms);
    // The peer still works on the old request: the channel is not handed out.
    EXPECT_THROW(pair.host->getRequestMemory(50), Session::TimeOut);
    EXPECT_THROW(call(*pair.host, opEcho, 1, 0), Session::TimeOut);
    // Once it has answered, the channel is free again.
    EXPECT_EQ(echo(*pair.host, 1, "after", 20000), 2);
    EXPECT_FALSE(pair.host->isFailed());
}

TEST(Session, TimeOutOfZeroLooksOnce) {
    const std::string name = uniqueName("zero");
    EchoSession host(name, echoSizesA, echoSizesB);
    EchoSession client(name);  // attached but never serving
    const auto start = Clock::now();
    // No worker runs on the client, so no answer can come. A time-out of 0 must give up at once
    // rather than wait without limit.
    EXPECT_THROW(call(host, opEcho, 1, 0), Session::TimeOut);
    EXPECT_LT(Clock::now() - start, 100ms);
}

TEST(Session, AThrowingHandlerStillAnswers) {
    PeerServed pair(1);
    ASSERT_TRUE(pair.attached());
    // The handler's exception stays in the peer, and the caller sees an ordinary return. The echo
    // at the end shows that the peer's worker survived both this and the unknown opcode.
    EXPECT_NO_THROW(call(*pair.host, opThrow, 0, 20000));
    EXPECT_NO_THROW(call(*pair.host, 777, 0, 20000));  // an opcode the peer does not know
    EXPECT_EQ(echo(*pair.host, 3, "", 20000), 4);
}

TEST(Session, PeerKilledMidRequestIsNoticedWithinTheTimeOut) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        PeerServed pair(mode);
        ASSERT_TRUE(pair.attached());
        // The thread uses pair by reference, so it must be joined before pair goes out of scope at
        // the end of the loop body.
        std::thread killer([&] {
            std::this_thread::sleep_for(100ms);
            pair.peer->killNow();
        });
        const auto start = Clock::now();
        try {
            // The peer would work for 60 s and the time-out is 20 s, so an end within 10 s can
            // come only from noticing the peer's death.
            call(*pair.host, opSleep, 60'000, 20'000);
            // ADD_FAILURE rather than FAIL: FAIL returns from the test, and destroying the killer
            // thread unjoined would terminate the program.
            ADD_FAILURE() << "the request came back";
        } catch (const Session::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("peer gone"), std::string::npos) << e.what();
        }
        killer.join();
        EXPECT_LT(Clock::now() - start, 10s) << "well within the time-out of 20 s";
        // The failure is lasting: later calls throw too, and the destructor of pair sends no quit
        // request. Recovery therefore takes a new session under a new name.
        EXPECT_TRUE(pair.host->isFailed());
        EXPECT_THROW(pair.host->getRequestMemory(1000), Session::Exception);

        // Recovery: a new session with a new peer works.
        PeerServed fresh(mode);
        ASSERT_TRUE(fresh.attached());
        EXPECT_EQ(echo(*fresh.host, 41, "again", 20000), 42);
    }
}

TEST(Session, StaleBlockOfAKilledCreatorIsSetUpAgain) {
    const std::string name = uniqueName("stale");
    {
        PeerProcess creator({"create", name, "0"});
        // The child needs time to make the block. Until the name exists openExisting throws, which
        // counts as "not yet" here.
        ASSERT_TRUE(eventually([&] {
            try {
                auto raw = SharedBlock::openExisting(name);
                // The size is tested first so that the user count is read only from a block that
                // has reached its full length.
                return raw->size() > 448 && readAt<std::int32_t>(*raw, 0) == 1;
            } catch (...) {
                return false;
            }
        }));
        // Killed rather than asked to quit, so no destructor runs in the child and the user count
        // stays at 1.
        creator.killNow();
    }
    // The block is still there with one user counted, but nobody is alive in it.
    auto leftover = SharedBlock::openExisting(name);
    EXPECT_EQ(readAt<std::int32_t>(*leftover, 0), 1);
    leftover.reset();
    // The count still says 1, yet creation succeeds because the counted creator is dead. The block
    // is set up anew, so the new peer can attach as the second user.
    EchoSession host(name, echoSizesA, echoSizesB);
    host.startWorker();
    PeerProcess peer({"serve", name});
    EXPECT_EQ(echo(host, 9, "fresh", 20000), 10);
    call(host, opQuit, 0, 20000);
    EXPECT_EQ(peer.wait(), 0);
}

// --- a peer that writes garbage -----------------------------------------------------------------

namespace {

// One 32-bit value written over a header field before a client attaches, and the text the client's
// refusal must contain.
struct OpenCorruption {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
    const char* message;  // a part of the refusal's text
};

}  // namespace

TEST(Session, CorruptBlocksAreRefusedWhenOpening) {
    // Sizes and offsets are checked separately. A request size of 8 is acceptable by itself, but
    // the packed buffers then no longer match the stored offsets, so that row expects the offsets
    // message. As a signed count, 0xFFFFFFF0 is -16.
    const OpenCorruption rows[] = {
        {"users counts two sides", 0, 2, "session already established"},
        {"users huge", 0, 0x7FFFFFFF, "session already established"},
        {"users zero", 0, 0, "session not established"},
        {"users negative", 0, 0xFFFFFFF0u, "session not established"},
        {"A request size huge", 4 + 4, 0xFFFFFFFFu, "corrupt: buffer sizes"},
        {"A result size beyond the mapping", 4 + 8, 27'000, "corrupt: buffer sizes"},
        {"B request size huge", 224 + 4, 0x80000000u, "corrupt: buffer sizes"},
        {"B result size huge", 224 + 8, 0xFFFFFFF0u, "corrupt: buffer sizes"},
        {"A request offset moved", 4 + 44, 12345, "corrupt: buffer offsets"},
        {"A result offset none", 4 + 48, 1, "corrupt: buffer offsets"},
        {"B request offset huge", 224 + 44, 0xFFFFFFFFu, "corrupt: buffer offsets"},
        {"B result offset zero", 224 + 48, 0, "corrupt: buffer offsets"},
        {"A request size smaller", 4 + 4, 8, "corrupt: buffer offsets"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets its own host and block, so one corruption cannot influence the next.
        const std::string name = uniqueName("corrupt-open");
        EchoSession host(name, echoSizesA, echoSizesB);
        auto raw = SharedBlock::openExisting(name);
        writeAt<std::uint32_t>(*raw, row.offset, row.value);
        try {
            EchoSession client(name);
            ADD_FAILURE() << "opened";
        } catch (const Session::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
        }
    }
    // A block too small for the header.
    const std::string tiny = uniqueName("corrupt-tiny");
    auto small = SharedBlock::createOrOpen(tiny, 100);
    // With one user counted, the count alone gives no reason to refuse, so the refusal must come
    // from the block being only 100 bytes long.
    writeAt<std::int32_t>(*small, 0, 1);
    EXPECT_THROW(EchoSession client(tiny), Session::Exception);
    // No session took charge of this block, so the test removes its name itself.
    SharedBlock::remove(tiny);
}

namespace {

// One 32-bit value written while both workers run. With a nonzero opcode, a forged request follows
// on channel A, which the host serves.
struct RunCorruption {
    const char* what;
    std::size_t offset;  // of the field in the block
    std::uint32_t value;
    std::int32_t opcode;  // then posted on the host's incoming channel (0: none)
};

}  // namespace

TEST(Session, GarbageWrittenWhileRunningIsRefusedWithoutACrash) {
    const std::uint32_t deadPid = 0x7FFFFFF0u;  // beyond any pid the system hands out
    // In channel A, 4 + 52 is the chunk length and 4 + 56 the transfer tag. The locks at 224 + 12
    // and 224 + 60 belong to channel B, the one the host sends on.
    const RunCorruption rows[] = {
        {"chunk longer than the field", 4 + 52, 129, Session::opChunk},
        {"chunk length negative", 4 + 52, 0xFFFFFFFFu, Session::opChunk},
        {"chunk length huge", 4 + 52, 0x7FFFFFFFu, Session::opChunk},
        {"unknown opcode", 4 + 56, 5, 123456},
        {"opcode far negative", 4 + 56, 5, -99},
        {"poll mode garbage", 444, 77, 0},
        {"request lock held by a dead process", 224 + 12, deadPid, 0},
        {"transfer lock held by a dead process", 224 + 60, deadPid, 0},
        {"transfer tag garbage", 4 + 56, 0xDEADBEEFu, 0},
        {"request sizes rewritten after attaching", 224 + 4, 0xFFFFFFFFu, 0},
        {"offsets rewritten after attaching", 224 + 44, 0xFFFFFFFFu, 0},
        {"posted time garbage", postedAtA, 0x12345678u, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string name = uniqueName("corrupt-run");
        EchoSession host(name, echoSizesA, echoSizesB);
        EchoSession client(name);
        host.startWorker();
        client.startWorker();
        auto raw = SharedBlock::openExisting(name);
        writeAt<std::uint32_t>(*raw, row.offset, row.value);
        if (row.opcode != 0) {
            writeAt<std::int32_t>(*raw, 4 + 56, 5);  // transfer tag of the chunk
            // The opcode is stored last and atomically, because it is what tells the worker that a
            // request is there. The length and tag written before it must be visible by then.
            std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(raw->data() + 4)).store(row.opcode);
            ASSERT_TRUE(eventually([&] {
                // An opcode of -1 means the channel is idle, as in a fresh block. Its return shows
                // that the worker dealt with the forged request.
                return std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(raw->data() + 4)).load() == -1;
            })) << "the worker did not serve it";
            // A refused chunk must leave nothing behind under its tag.
            EXPECT_EQ(host.getDataSize(5), 0);
            EXPECT_FALSE(host.getData(5));
        }
        // Both directions still work with the sizes each side fixed when it attached.
        EXPECT_EQ(echo(host, 1, "host", 20000), 2);
        EXPECT_EQ(echo(client, 2, "client", 20000), 3);
        const auto bytes = pattern(200);
        // This needs B's transfer lock, so it covers the row where a dead process holds it. 200
        // bytes are more than one chunk.
        host.transferData(8, bytes.data(), 200, host.beginDataTransfer(20000));
        EXPECT_EQ(client.getDataSize(8), 200);
    }
}

TEST(Session, ALockHeldByALiveStrangerTimesOut) {
    const std::string name = uniqueName("stranger");
    EchoSession host(name, echoSizesA, echoSizesB);
    EchoSession client(name);
    auto raw = SharedBlock::openExisting(name);
    // Unlike a dead holder's lock, a live holder's lock is not taken over: the caller waits its
    // full 100 ms and then times out.
    writeAt<std::uint32_t>(*raw, 224 + 12, 1u);  // pid 1 exists and never lets go
    const auto start = Clock::now();
    EXPECT_THROW(host.getRequestMemory(100), Session::TimeOut);
    EXPECT_GE(Clock::now() - start, 100ms);
}

TEST(Session, AThreadWaitingForAHeldChannelSleepsAndTakesItAsItIsLetGo) {
    const std::string name = uniqueName("sleeper");
    EchoSession host(name, echoSizesA, echoSizesB);
    EchoSession client(name);
    auto held = host.getRequestMemory(1000);
    // Atomic because this thread reads it while the waiter runs. cpuMs and takenAt are plain
    // because they are read only after the join.
    std::atomic<bool> taken{false};
    double cpuMs = 0.0;
    Clock::time_point takenAt{};
    std::thread waiter([&] {
        timespec before{}, after{};
        // This clock counts the CPU time of the calling thread, so it has to be read inside the
        // waiter, before and after the wait.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        auto guard = host.getRequestMemory(5000);
        takenAt = Clock::now();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        // The nanosecond part may be negative: 1 s and -500,000,000 ns give 1000 - 500 = 500 ms.
        cpuMs = 1e3 * double(after.tv_sec - before.tv_sec) + 1e-6 * double(after.tv_nsec - before.tv_nsec);
        taken.store(true);
    });
    // It sleeps on the lock: the lock's third word counts it (channel B's lock at 224 + 12).
    auto raw = SharedBlock::openExisting(name);
    // Waits until the waiter is really asleep before the 300 ms begin. The lock's words are at
    // 236, 240 and 244, and the last counts the sleepers.
    EXPECT_TRUE(eventually([&] { return readAt<std::uint32_t>(*raw, 224 + 12 + 8) == 1u; }, 2s));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(taken.load()) << "the channel is held";
    // Taken before the release, so the measured delay includes the release itself.
    const auto released = Clock::now();
    held.reset();
    waiter.join();
    EXPECT_TRUE(taken.load());
    // Woken by the release, not found by a later look (a look comes every 2 ms at the latest).
    EXPECT_LT(takenAt - released, 100ms);
    // 300 ms of waiting cost the waiter next to nothing: it slept (spinning with sched_yield
    // costs the whole wait).
    EXPECT_LT(cpuMs, 60.0);
    // The waiter takes itself off the sleepers' count once it has the lock. Its guard ended with
    // the thread.
    EXPECT_EQ(readAt<std::uint32_t>(*raw, 224 + 12 + 8), 0u);
}

TEST(Session, AnOpenerPidOfNoProcessFailsTheSession) {
    const std::string name = uniqueName("badpid");
    EchoSession host(name, echoSizesA, echoSizesB);
    EchoSession client(name);
    auto raw = SharedBlock::openExisting(name);
    // The buffers end at 448 + 256 = 704. The creator's pid is there and the opener's at 708, the
    // one overwritten here.
    const std::size_t pidsAt = 448 + 64 * 4;
    writeAt<std::uint32_t>(*raw, pidsAt + 4, 0x7FFFFFF0u);
    // No worker runs, so no answer comes, and while waiting the host finds that the opener's pid
    // belongs to no process. It throws and marks the session failed.
    EXPECT_THROW(call(host, opEcho, 1, 20000), Session::Exception);
    EXPECT_TRUE(host.isFailed());
}

namespace {

/// Answers every request with the scheduling policy and priority its worker served it at.
class ScheduleSession : public Session {
public:
    using Session::Session;
    // The worker calls handle on this object, so it must be stopped here, before the derived part
    // is gone and the base destructor runs.
    ~ScheduleSession() override { stopWorker(); }
    // Runs on the worker's thread, so pthread_self names the worker and not the requester. The
    // opcode is ignored, and the result buffer must hold 8 bytes.
    void handle(std::int32_t, std::uint8_t*, std::uint8_t* result) override {
        int policy = -1;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        const std::int32_t seen[2] = {policy, param.sched_priority};
        std::memcpy(result, seen, sizeof seen);
    }
};

/// Runs `work` on a thread of its own at SCHED_FIFO `priority`; false when the system refuses it.
bool onRealTimeThread(int priority, const std::function<void()>& work) {
    bool permitted = false;
    std::thread thread([&] {
        sched_param param{};
        param.sched_priority = priority;
        // pthread_setschedparam returns its error code directly, and 0 means success. Only then
        // does the work run. The join below makes the plain bool readable by the caller.
        permitted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        if (permitted) work();
    });
    thread.join();
    return permitted;
}

}  // namespace

TEST(Session, TheWorkerServesAtTheSchedulingOfWhoeverAsks) {
    const std::string name = uniqueName("schedule");
    ScheduleSession host(name, echoSizesA, echoSizesB);
    host.setMode(Session::pollSpinThenSleep);
    ScheduleSession client(name);
    host.startWorker();
    client.startWorker();
    std::int32_t seen[2] = {-1, -1};
    // The audio path of a real-time thread, twice (the second after the worker has slept).
    std::vector<std::array<std::int32_t, 2>> realTime;
    const bool permitted = onRealTimeThread(37, [&] {
        for (int round = 0; round < 2; ++round) {
            const auto deadline = Clock::now() + 5s;
            // Inside the lambda ASSERT leaves only the lambda. The check for three entries further
            // down catches a run cut short here.
            ASSERT_TRUE(client.tryLockChannel(deadline));
            const bool answered = client.tryRequest(7, deadline);
            // The result is copied before unlocking, since the next request may overwrite it. The
            // unlock comes before the ASSERT so that a missing answer does not leave the channel
            // locked.
            std::memcpy(seen, client.outgoingResult(), sizeof seen);
            client.unlockChannel();
            ASSERT_TRUE(answered);
            realTime.push_back({seen[0], seen[1]});
            std::this_thread::sleep_for(20ms);
        }
        // The other path: a real-time thread's plain request.
        auto guard = client.getRequestMemory(20000);
        client.request(8, guard, 20000);
        std::memcpy(seen, guard->getResult(), sizeof seen);
        realTime.push_back({seen[0], seen[1]});
    });
    if (!permitted) GTEST_SKIP() << "the system gives this process no real-time scheduling";
    // Two rounds through tryRequest and one plain request give three entries.
    ASSERT_EQ(realTime.size(), 3u);
    for (const auto& served : realTime) {
        EXPECT_EQ(served[0], SCHED_FIFO);
        EXPECT_EQ(served[1], 37);
    }
    // A request of a normal thread is served at normal scheduling again.
    auto guard = client.getRequestMemory(20000);
    client.request(9, guard, 20000);
    std::memcpy(seen, guard->getResult(), sizeof seen);
    // The asking thread has normal scheduling, so the worker must have dropped the earlier 37.
    // SCHED_OTHER has a priority of 0.
    EXPECT_EQ(seen[0], SCHED_OTHER);
    EXPECT_EQ(seen[1], 0);
}
