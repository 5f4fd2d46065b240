// ctest-label: subsystem-1
// Listeners tracked by an owner: a send takes nothing from the heap (signals are sent on the audio
// thread), the owner lives while its listener runs, and a listener whose owner is gone is dropped.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tarsel/com/events/EventSender.h"
#include "tarsel/com/testing/AllocationCounter.h"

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

}  // namespace
