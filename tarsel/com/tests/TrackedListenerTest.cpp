// ctest-label: subsystem-1
// Listeners tracked by an owner: a send takes nothing from the heap (signals are sent on the audio
// thread), the owner lives while its listener runs, and a listener whose owner is gone is dropped:
// at once off the audio thread, by the audio handoff thread when the send runs on the audio thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/com/testing/AllocationCounter.h"
#include "tarsel/com/testing/HandoffPause.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace {

namespace counter = tarsel::com::testing::allocationCounter;

struct TrackedPing {
    int n;
};

using TrackedSender = tarsel::com::events::EventSender<TrackedPing>;

TEST(TrackedListener, SendingToTrackedListenersTakesNothingFromTheHeap) {
    TrackedSender sender;
    int calls = 0;
    std::vector<std::shared_ptr<int>> owners;
    for (int i = 0; i < 12; ++i) {  // more than boost.signals2 keeps on the stack for tracked objects
        owners.push_back(std::make_shared<int>(i));
        sender.addTrackedEventListener([&calls](void*, const TrackedPing& p) { calls += p.n; },
                                       std::weak_ptr<int>(owners.back()));
    }
    sender.notifyListeners(&sender, TrackedPing{1});
    const long allocations = counter::countOnThisThread([&] {
        for (int i = 0; i < 1000; ++i) sender.notifyListeners(&sender, TrackedPing{1});
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(calls, 12 * 1001);
}

TEST(TrackedListener, TheOwnerLivesWhileItsListenerRuns) {
    struct Owner {
        bool* gone;
        ~Owner() { *gone = true; }
    };
    TrackedSender sender;
    bool gone = false;
    std::shared_ptr<Owner> owner(new Owner{&gone});
    bool aliveDuringCall = false;
    auto connection = sender.addTrackedEventListener(
        [&](void*, const TrackedPing&) {
            owner.reset();  // the last strong reference outside the send
            aliveDuringCall = !gone;
        },
        std::weak_ptr<Owner>(owner));
    sender.notifyListeners(&sender, TrackedPing{1});
    EXPECT_TRUE(aliveDuringCall);
    EXPECT_TRUE(gone);  // released once the listener returned
    EXPECT_TRUE(connection.connected());
    EXPECT_FALSE(sender.hasEventListeners());  // the owner is gone: nobody listens any longer
    EXPECT_FALSE(connection.connected());
}

TEST(TrackedListener, PlainAndTrackedListenersKeepTheirOrderAndOnlyTheTrackedOneGoes) {
    TrackedSender sender;
    std::vector<char> calls;
    auto owner = std::make_shared<int>(0);
    sender.addEventListener([&](void*, const TrackedPing&) { calls.push_back('a'); });
    auto tracked = sender.addTrackedEventListener([&](void*, const TrackedPing&) { calls.push_back('b'); },
                                                  std::weak_ptr<int>(owner));
    sender.addEventListener([&](void*, const TrackedPing&) { calls.push_back('c'); });
    sender.notifyListeners(&sender, TrackedPing{1});
    owner.reset();
    sender.notifyListeners(&sender, TrackedPing{2});
    EXPECT_EQ(calls, (std::vector<char>{'a', 'b', 'c', 'a', 'c'}));
    EXPECT_FALSE(tracked.connected());
    EXPECT_TRUE(sender.hasEventListeners());
}

// The audio thread must neither take the signal's lock nor free a listener: a listener whose owner
// went is ended by the handoff thread, and until then does nothing.
TEST(TrackedListener, OnTheAudioThreadTheHandoffThreadEndsAListenerWhoseOwnerWent) {
    struct Witness {  // held by the listener: it goes when the listener is freed
        std::atomic<std::thread::id>* freedOn;
        ~Witness() { freedOn->store(std::this_thread::get_id()); }
    };
    std::atomic<std::thread::id> freedOn{};
    TrackedSender sender;
    int calls = 0;
    auto owner = std::make_shared<int>(0);
    std::shared_ptr<Witness> witness(new Witness{&freedOn});
    auto connection = sender.addTrackedEventListener([witness, &calls](void*, const TrackedPing&) { ++calls; },
                                                     std::weak_ptr<int>(owner));
    witness.reset();
    sender.notifyListeners(&sender, TrackedPing{1});
    owner.reset();

    tarsel::com::testing::HandoffPause pause;  // the handoff thread runs nothing until released
    long allocations = 0;
    std::thread audio([&] {
        const tarsel::com::audioHandoff::AudioScope scope;
        allocations = counter::countOnThisThread([&] {
            for (int i = 0; i < 3; ++i) sender.notifyListeners(&sender, TrackedPing{1});
        });
    });
    const std::thread::id audioId = audio.get_id();
    audio.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(calls, 1);                  // the listener was not called after its owner went
    EXPECT_TRUE(connection.connected());  // nor ended on the audio thread
    EXPECT_EQ(freedOn.load(), std::thread::id());

    pause.release();
    EXPECT_TRUE(tarsel::com::testing::HandoffPause::waitFor([&] { return !connection.connected(); }));
    EXPECT_TRUE(tarsel::com::testing::HandoffPause::waitFor([&] { return freedOn.load() != std::thread::id(); }));
    EXPECT_NE(freedOn.load(), audioId);
    EXPECT_NE(freedOn.load(), std::this_thread::get_id());  // the handoff thread's
    sender.notifyListeners(&sender, TrackedPing{1});
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sender.hasEventListeners());
}

}  // namespace
