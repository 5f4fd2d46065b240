// ctest-label: subsystem-2
// The value-changed sender: listeners in connection order; sending takes nothing from the heap
// and frees nothing (values change on the audio thread); once `disconnect` returns no send calls
// the listener, and none on another thread is still inside it; a tracked owner lives while its
// listener runs, and a listener whose owner went is dropped off the sending audio thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "com/events/ValueChangedSender.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/testing/AllocationCounter.h"
#include "tarsel/com/testing/HandoffPause.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace {

namespace counter = tarsel::com::testing::allocationCounter;
using Sender = com::events::ValueChangedSender<float>;
using com::events::ScopedValueChangedConnection;
using com::events::ValueChangedConnection;
using tarsel::com::testing::HandoffPause;
using namespace std::chrono_literals;

/// Held by a listener: records the thread that freed the listener.
struct Witness {
    std::atomic<std::thread::id>* freedOn;
    ~Witness() { freedOn->store(std::this_thread::get_id()); }
};

TEST(ValueChangedSender, ListenersAreCalledInConnectionOrderWithSenderAndValue) {
    Sender sender;
    std::vector<int> calls;
    std::vector<ValueChangedConnection> connections;
    for (int i = 0; i < 5; ++i)
        connections.push_back(sender.addValueChangedListener([&calls, &sender, i](void* from, const float& v) {
            EXPECT_EQ(from, &sender);
            calls.push_back(i * 10 + static_cast<int>(v));
        }));
    sender.notifyValueChanged(&sender, 1.0f);
    connections[1].disconnect();
    connections[3].disconnect();
    connections[3].disconnect();  // twice does nothing more
    sender.addValueChangedListener([&calls](void*, const float& v) { calls.push_back(50 + static_cast<int>(v)); });
    sender.notifyValueChanged(&sender, 2.0f);
    EXPECT_EQ(calls, (std::vector<int>{1, 11, 21, 31, 41, 2, 22, 42, 52}));
    EXPECT_TRUE(connections[0].connected());
    EXPECT_FALSE(connections[1].connected());
}

TEST(ValueChangedSender, ConnectionsEndAsTheirHandlesSay) {
    struct Case {
        const char* what;
        void (*act)(Sender&, ScopedValueChangedConnection&, ValueChangedConnection&);
        bool stillCalled;
    };
    const Case cases[] = {
        {"scoped goes",
         [](Sender&, ScopedValueChangedConnection& s, ValueChangedConnection&) { s = ScopedValueChangedConnection(); },
         false},
        {"scoped moved away and gone",
         [](Sender&, ScopedValueChangedConnection& s, ValueChangedConnection&) {
             ScopedValueChangedConnection other(std::move(s));
         },
         false},
        {"scoped given another",
         [](Sender& sender, ScopedValueChangedConnection& s, ValueChangedConnection&) {
             s = sender.addValueChangedListener([](void*, const float&) {});
         },
         false},
        {"scoped released",
         [](Sender&, ScopedValueChangedConnection& s, ValueChangedConnection& kept) { kept = s.release(); }, true},
        {"plain copy dropped",
         [](Sender&, ScopedValueChangedConnection& s, ValueChangedConnection&) {
             ValueChangedConnection copy = s.release();
         },
         true},
        {"a copy disconnects",
         [](Sender&, ScopedValueChangedConnection& s, ValueChangedConnection&) {
             ValueChangedConnection copy = s.release();
             ValueChangedConnection(copy).disconnect();
         },
         false},
    };
    for (const Case& c : cases) {
        Sender sender;
        int calls = 0;
        ValueChangedConnection kept;
        ScopedValueChangedConnection scoped =
            sender.addValueChangedListener([&calls](void*, const float&) { ++calls; });
        EXPECT_TRUE(scoped.connected()) << c.what;
        c.act(sender, scoped, kept);
        sender.notifyValueChanged(&sender, 0.5f);
        EXPECT_EQ(calls, c.stillCalled ? 1 : 0) << c.what;
    }
}

TEST(ValueChangedSender, AHandleOutlivingItsSenderIsHarmless) {
    ValueChangedConnection kept;
    {
        ScopedValueChangedConnection scoped;
        {
            Sender sender;
            kept = sender.addValueChangedListener([](void*, const float&) {});
            scoped = sender.addValueChangedListener([](void*, const float&) {});
            EXPECT_TRUE(kept.connected());
        }
        EXPECT_FALSE(kept.connected());
        EXPECT_FALSE(scoped.connected());
    }  // the scoped one ends a connection whose sender is gone
    kept.disconnect();
    EXPECT_FALSE(ValueChangedConnection().connected());
    ValueChangedConnection().disconnect();
}

TEST(ValueChangedSender, ACopiedSenderStartsWithoutListeners) {
    Sender sender;
    int calls = 0;
    auto connection = sender.addValueChangedListener([&calls](void*, const float&) { ++calls; });
    Sender copy(sender);
    copy.notifyValueChanged(&copy, 1.0f);
    copy = sender;
    copy.notifyValueChanged(&copy, 1.0f);
    EXPECT_EQ(calls, 0);
    sender.notifyValueChanged(&sender, 1.0f);
    EXPECT_EQ(calls, 1);
}

TEST(ValueChangedSender, ABlockSkipsItsListenerWhileItLives) {
    Sender sender;
    std::vector<char> calls;
    sender.addValueChangedListener([&calls](void*, const float&) { calls.push_back('a'); });
    auto blocked = sender.addValueChangedListener([&calls](void*, const float&) { calls.push_back('b'); });
    {
        const com::events::ValueChangedBlock block(blocked);
        const com::events::ValueChangedBlock again(blocked);  // blocks nest
        sender.notifyValueChanged(&sender, 0.0f);
    }
    sender.notifyValueChanged(&sender, 0.0f);
    EXPECT_EQ(calls, (std::vector<char>{'a', 'a', 'b'}));
    EXPECT_TRUE(blocked.connected());
}

// A listener may end connections of the sender that calls it: its own call goes on, the ended
// ones are not called later in that send nor after; one connected meanwhile hears the next send.
TEST(ValueChangedSender, ListenersMayConnectAndDisconnectDuringASend) {
    std::atomic<std::thread::id> freedOn{};
    Sender sender;
    std::vector<char> calls;
    ValueChangedConnection self, later, added;
    auto witness = std::shared_ptr<Witness>(new Witness{&freedOn});
    self = sender.addValueChangedListener([&, witness](void*, const float&) {
        calls.push_back('s');
        self.disconnect();
        later.disconnect();
        if (!added.connected())
            added = sender.addValueChangedListener([&calls](void*, const float&) { calls.push_back('n'); });
        calls.push_back(freedOn.load() == std::thread::id() ? 'S' : '?');  // its own call goes on
    });
    witness.reset();
    later = sender.addValueChangedListener([&calls](void*, const float&) { calls.push_back('l'); });
    sender.notifyValueChanged(&sender, 0.0f);
    EXPECT_EQ(freedOn.load(), std::thread::id());  // a send frees nothing
    const std::size_t first = calls.size();
    sender.notifyValueChanged(&sender, 0.0f);
    added.disconnect();  // outside a send: frees what the send ended
    EXPECT_EQ(freedOn.load(), std::this_thread::get_id());
    ASSERT_GE(first, 2u);
    EXPECT_EQ((std::vector<char>(calls.begin(), calls.begin() + 2)), (std::vector<char>{'s', 'S'}));
    EXPECT_TRUE(first == 2 || (first == 3 && calls[2] == 'n'));  // the new one may or may not be called
    EXPECT_EQ((std::vector<char>(calls.begin() + static_cast<long>(first), calls.end())), (std::vector<char>{'n'}));
}

TEST(ValueChangedSender, SendingTakesNothingFromTheHeapOnAnyKindOfListener) {
    Sender sender;
    int calls = 0;
    std::vector<std::shared_ptr<int>> owners;
    std::vector<ScopedValueChangedConnection> connections;
    for (int i = 0; i < 12; ++i) {
        owners.push_back(std::make_shared<int>(i));
        connections.emplace_back(sender.addTrackedValueChangedListener([&calls](void*, const float&) { ++calls; },
                                                                       std::weak_ptr<int>(owners.back())));
        connections.emplace_back(sender.addValueChangedListener([&calls](void*, const float&) { ++calls; }));
    }
    auto blocked = sender.addValueChangedListener([&calls](void*, const float&) { ++calls; });
    const com::events::ValueChangedBlock block(blocked);
    owners[3].reset();  // one owner gone: skipped; dropped after the send by the handoff thread
    Sender silent;
    long allocations = 0;
    std::thread audio([&] {
        const tarsel::com::audioHandoff::AudioScope scope;  // no handoff thread: the drop waits
        allocations = counter::countOnThisThread([&] {
            for (int i = 0; i < 1000; ++i) {
                sender.notifyValueChanged(&sender, static_cast<float>(i));
                silent.notifyValueChanged(&silent, 0.0f);
            }
        });
    });
    audio.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(calls, 23 * 1000);
}

TEST(ValueChangedSender, TheOwnerLivesWhileItsListenerRunsAndItsListenerEndsWithIt) {
    struct Owner {
        bool* gone;
        ~Owner() { *gone = true; }
    };
    std::atomic<std::thread::id> freedOn{};
    Sender sender;
    bool gone = false;
    std::shared_ptr<Owner> owner(new Owner{&gone});
    bool aliveDuringCall = false;
    int calls = 0;
    auto witness = std::shared_ptr<Witness>(new Witness{&freedOn});
    auto connection = sender.addTrackedValueChangedListener(
        [&, witness](void*, const float&) {
            ++calls;
            owner.reset();  // the last strong reference outside the send
            aliveDuringCall = !gone;
        },
        std::weak_ptr<Owner>(owner));
    witness.reset();
    sender.notifyValueChanged(&sender, 0.0f);
    EXPECT_TRUE(aliveDuringCall);
    EXPECT_TRUE(gone);  // released once the listener returned
    EXPECT_FALSE(connection.connected());
    sender.notifyValueChanged(&sender, 0.0f);
    EXPECT_EQ(calls, 1);
    // Without a handoff thread the listener is dropped by the next edit that waits for senders.
    EXPECT_EQ(freedOn.load(), std::thread::id());
    sender.addValueChangedListener([](void*, const float&) {}).disconnect();
    EXPECT_EQ(freedOn.load(), std::this_thread::get_id());
}

TEST(ValueChangedSender, OnTheAudioThreadTheHandoffThreadDropsAListenerWhoseOwnerWent) {
    std::atomic<std::thread::id> freedOn{};
    Sender sender;
    int calls = 0;
    auto owner = std::make_shared<int>(0);
    auto witness = std::shared_ptr<Witness>(new Witness{&freedOn});
    sender.addTrackedValueChangedListener([witness, &calls](void*, const float&) { ++calls; },
                                          std::weak_ptr<int>(owner));
    witness.reset();
    owner.reset();

    HandoffPause pause;  // the handoff thread runs nothing until released
    std::thread audio([&] {
        const tarsel::com::audioHandoff::AudioScope scope;
        for (int i = 0; i < 3; ++i) sender.notifyValueChanged(&sender, 0.0f);
    });
    const std::thread::id audioId = audio.get_id();
    audio.join();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(freedOn.load(), std::thread::id());
    pause.release();
    EXPECT_TRUE(HandoffPause::waitFor([&] { return freedOn.load() != std::thread::id(); }));
    EXPECT_NE(freedOn.load(), audioId);
}

// A listener running on another thread holds `disconnect` until it returns.
TEST(ValueChangedSender, DisconnectWaitsForTheCallInFlight) {
    Sender sender;
    std::atomic<bool> entered{false}, release{false}, returned{false}, disconnected{false};
    bool disconnectedBeforeReturn = true;
    auto connection = sender.addValueChangedListener([&](void*, const float&) {
        entered.store(true);
        while (!release.load()) std::this_thread::sleep_for(1ms);
        disconnectedBeforeReturn = disconnected.load();
        returned.store(true);
    });
    std::thread sending([&] { sender.notifyValueChanged(&sender, 0.0f); });
    while (!entered.load()) std::this_thread::sleep_for(1ms);
    std::thread disconnecting([&] {
        connection.disconnect();
        disconnected.store(true);
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(disconnected.load());
    release.store(true);
    disconnecting.join();
    sending.join();
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(disconnectedBeforeReturn);
}

// One thread sends without pause while another connects listeners and disconnects them, destroying
// what they use at once: a call after `disconnect` would read freed memory (the sanitizers tell)
// and see the object marked dead. The fixed listeners keep their order in every send.
TEST(ValueChangedSender, ConnectingAndDisconnectingWhileAnotherThreadSends) {
    struct Used {
        std::atomic<bool> alive{true};
        std::atomic<long> calls{0};
    };
    Sender sender;
    std::atomic<long> lateCalls{0}, orderFaults{0}, sends{0};
    thread_local int position = 0;  // of the fixed listeners, in the send in flight on this thread
    for (int i = 0; i < 3; ++i)
        sender.addValueChangedListener([&orderFaults, i](void*, const float&) {
            if (position != i) orderFaults.fetch_add(1);
            position = i + 1;
        });
    std::atomic<bool> stop{false};
    std::thread sending([&] {
        const tarsel::com::audioHandoff::AudioScope scope;
        while (!stop.load(std::memory_order_relaxed)) {
            position = 0;
            sender.notifyValueChanged(&sender, 0.0f);
            sends.fetch_add(1, std::memory_order_relaxed);
        }
    });
    long heard = 0;
    const auto until = std::chrono::steady_clock::now() + 300ms;
    for (int round = 0; std::chrono::steady_clock::now() < until || round < 200; ++round) {
        auto used = std::make_unique<Used>();
        auto connection = sender.addValueChangedListener([u = used.get(), &lateCalls](void*, const float&) {
            if (!u->alive.load()) lateCalls.fetch_add(1);
            u->calls.fetch_add(1);
        });
        // Connected in the middle of the fixed ones' order? No: at the back, so that the fixed
        // ones' order is checked with others coming and going after them.
        const long before = sends.load();
        while (round % 8 == 0 && sends.load() < before + 2) std::this_thread::yield();
        connection.disconnect();
        used->alive.store(false);
        heard += used->calls.load();
        used.reset();
    }
    stop.store(true);
    sending.join();
    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_EQ(orderFaults.load(), 0);
    EXPECT_GT(heard, 0);  // the listeners were called while connected
}

// Owners go on one thread while the audio thread sends: no listener runs without its owner, and
// every dropped listener is freed, none on the audio thread.
TEST(ValueChangedSender, OwnersGoingWhileTheAudioThreadSends) {
    const tarsel::com::audioHandoff::Owner handoff;
    Sender sender;
    std::atomic<long> ownerless{0}, calls{0}, freedOnAudio{0}, freed{0};
    std::atomic<std::thread::id> audioId{};
    struct Counted {
        std::atomic<long>* freed;
        std::atomic<long>* freedOnAudio;
        std::atomic<std::thread::id>* audioId;
        ~Counted() {
            freed->fetch_add(1);
            if (std::this_thread::get_id() == audioId->load()) freedOnAudio->fetch_add(1);
        }
    };
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        const tarsel::com::audioHandoff::AudioScope scope;
        audioId.store(std::this_thread::get_id());
        while (!stop.load(std::memory_order_relaxed)) sender.notifyValueChanged(&sender, 0.0f);
    });
    while (audioId.load() == std::thread::id()) std::this_thread::yield();
    // On a loaded machine the audio thread may not be scheduled during the rounds; they go on until
    // it has called a listener at least once, so that the race is run and not only the rounds.
    constexpr int minRounds = 300;
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    int rounds = 0;
    for (; rounds < minRounds || (calls.load() == 0 && std::chrono::steady_clock::now() < giveUp); ++rounds) {
        const int round = rounds;
        auto owner = std::make_shared<int>(round);
        std::shared_ptr<Counted> counted(new Counted{&freed, &freedOnAudio, &audioId});
        sender.addTrackedValueChangedListener(
            [counted, weak = std::weak_ptr<int>(owner), &ownerless, &calls](void*, const float&) {
                if (weak.expired()) ownerless.fetch_add(1);
                calls.fetch_add(1);
            },
            std::weak_ptr<int>(owner));
        counted.reset();
        if (round % 4 == 0) std::this_thread::sleep_for(100us);
        owner.reset();
    }
    EXPECT_TRUE(HandoffPause::waitFor([&] { return freed.load() == rounds; }));
    stop.store(true);
    audio.join();
    EXPECT_EQ(ownerless.load(), 0);
    EXPECT_EQ(freedOnAudio.load(), 0);
    EXPECT_EQ(freed.load(), rounds);
    EXPECT_GT(calls.load(), 0);
}

// Two threads send while a listener of theirs ends connections of the same sender, and a third
// thread connects and disconnects with checks as above: a thread inside a send never waits (two
// of them would wait for each other), and what the third thread ended is never called after.
TEST(ValueChangedSender, DisconnectingFromInsideSendsOnSeveralThreads) {
    const tarsel::com::audioHandoff::Owner handoff;  // frees what the senders' thread ended
    Sender sender;
    std::atomic<bool> stop{false};
    std::atomic<long> lateCalls{0}, sends{0}, victimsCalled{0}, victimsEnded{0};
    std::mutex guard;  // the victims' handles
    std::vector<ValueChangedConnection> victims;
    auto ender = sender.addValueChangedListener([&](void*, const float&) {
        ValueChangedConnection victim;
        {
            std::lock_guard<std::mutex> lock(guard);
            if (victims.empty()) return;
            victim = victims.back();
            victims.pop_back();
        }
        victim.disconnect();
        victimsEnded.fetch_add(1);
    });
    const auto send = [&] {
        while (!stop.load()) {
            sender.notifyValueChanged(&sender, 0.0f);
            sends.fetch_add(1);
        }
    };
    std::thread a(send), b(send);
    const auto until = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < until) {
        {
            auto victim =
                sender.addValueChangedListener([&victimsCalled](void*, const float&) { victimsCalled.fetch_add(1); });
            std::lock_guard<std::mutex> lock(guard);
            victims.push_back(victim);
        }
        auto isEnded = std::make_shared<std::atomic<bool>>(false);
        auto checked = sender.addValueChangedListener([isEnded, &lateCalls](void*, const float&) {
            if (isEnded->load()) lateCalls.fetch_add(1);
        });
        std::this_thread::yield();
        checked.disconnect();
        isEnded->store(true);
    }
    stop.store(true);
    a.join();
    b.join();
    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_GT(sends.load(), 0);
    EXPECT_GT(victimsEnded.load(), 0);
}

}  // namespace
