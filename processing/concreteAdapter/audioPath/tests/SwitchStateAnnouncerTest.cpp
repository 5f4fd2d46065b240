// ctest-label: subsystem-3
// The "switch state" announcer on the audio thread: it reuses value boxes made in advance, never
// writes a box that a listener still holds, gives overlapping announcements boxes of their own,
// and hands an announcement to the handoff thread when listeners hold every box. The heap is
// counted on this thread (malloc, see SwitchStepAllocationTest); under a sanitizer only the
// counts are left out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/concreteAdapter/SwitchState.h"
#include "processing/testing/HostFakes.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/com/testing/AllocationCounter.h"
#include "tarsel/com/testing/HandoffPause.h"

namespace {

using namespace processing;
using AnnouncedChange = SwitchStateAnnouncer::Change;

AnnouncedChange changeOf(std::size_t oldIndex, std::size_t newIndex) { return {{true, oldIndex}, {true, newIndex}}; }

AnnouncedChange valueOf(const tarsel::com::ArbitraryPtr& box) {
    AnnouncedChange c{{false, 999}, {false, 999}};
    tarsel::com::getValue(box, c);
    return c;
}

/// An adapter to announce on, and a listener that records what it hears and, while `keep` is
/// set, keeps every box it is given. Room is made in advance: the listener itself takes nothing
/// from the heap.
struct AnnouncerRig {
    std::shared_ptr<InputSwitch> adapter = makePObject<InputSwitch>(std::make_shared<testkit::TimedHostInfo>(), 2);
    SwitchStateAnnouncer announcer;
    std::mutex mutex;  // the listener may run on the handoff thread
    std::vector<AnnouncedChange> heard;
    std::vector<std::thread::id> heardOn;
    std::vector<tarsel::com::ArbitraryPtr> kept;
    bool keep = false;

    AnnouncerRig() {
        heard.reserve(1000);
        heardOn.reserve(1000);
        kept.reserve(100);
        adapter->ProcessAdapter::PropertySender::addEventListener(
            [this](void*, const tarsel::com::events::PropertyChanged& e) {
                if (e.name != "switch state") return;
                std::lock_guard<std::mutex> lock(mutex);
                heard.push_back(valueOf(e.value));
                heardOn.push_back(std::this_thread::get_id());
                if (keep) kept.push_back(e.value);
            });
    }
    std::size_t heardCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return heard.size();
    }
    /// Announces (k, k + 1) on this thread as the audio thread; the allocations it made.
    long announceOnAudioThread(std::size_t k) {
        const tarsel::com::audioHandoff::AudioScope audio;
        return tarsel::com::testing::allocationCounter::countOnThisThread(
            [&] { announcer.announce(*adapter, true, k, k + 1); });
    }
};

TEST(SwitchStateAnnouncer, ABoxAListenerKeepsIsNeverWrittenAgainAndTheAudioThreadNeverAllocates) {
    const bool counted = tarsel::com::testing::mallocIsCounted;
    AnnouncerRig rig;
    // Listeners that let go: the same boxes again and again.
    long made = 0;
    for (std::size_t k = 0; k < 100; ++k) made += rig.announceOnAudioThread(k);
    if (counted) {
        EXPECT_EQ(made, 0);
    }
    ASSERT_EQ(rig.heard.size(), 100u);
    for (std::size_t k = 0; k < 100; ++k) EXPECT_EQ(rig.heard[k], changeOf(k, k + 1)) << k;

    // A listener keeps every box: each announcement takes one that nobody holds.
    rig.keep = true;
    for (std::size_t k = 0; k < SwitchStateAnnouncer::boxCount; ++k) made += rig.announceOnAudioThread(200 + k);
    if (counted) {
        EXPECT_EQ(made, 0);
    }
    ASSERT_EQ(rig.kept.size(), SwitchStateAnnouncer::boxCount);
    for (std::size_t k = 0; k < SwitchStateAnnouncer::boxCount; ++k)
        EXPECT_EQ(valueOf(rig.kept[k]), changeOf(200 + k, 201 + k)) << k;

    {
        // Every box is held: the audio thread hands the announcement on instead of making a box.
        tarsel::com::testing::HandoffPause pause;
        made += rig.announceOnAudioThread(300);
        if (counted) {
            EXPECT_EQ(made, 0);
        }
        EXPECT_EQ(rig.heardCount(), 100 + SwitchStateAnnouncer::boxCount);
        pause.release();
        EXPECT_TRUE(tarsel::com::testing::HandoffPause::waitFor(
            [&] { return rig.heardCount() == 101 + SwitchStateAnnouncer::boxCount; }));
    }
    {
        std::lock_guard<std::mutex> lock(rig.mutex);
        ASSERT_EQ(rig.heard.size(), 101 + SwitchStateAnnouncer::boxCount);
        EXPECT_EQ(rig.heard.back(), changeOf(300, 301));
        EXPECT_NE(rig.heardOn.back(), std::this_thread::get_id());  // the handoff thread announced it
    }
    for (std::size_t k = 0; k < SwitchStateAnnouncer::boxCount; ++k)  // none was written again
        EXPECT_EQ(valueOf(rig.kept[k]), changeOf(200 + k, 201 + k)) << k;

    // Off the audio thread an announcement with every box held is made at once, in a box of its own.
    rig.announcer.announce(*rig.adapter, true, 400, 401);
    EXPECT_EQ(rig.heardCount(), 102 + SwitchStateAnnouncer::boxCount);
    EXPECT_EQ(valueOf(rig.kept.back()), changeOf(400, 401));
    EXPECT_EQ(valueOf(rig.kept.front()), changeOf(200, 201));

    // Once the listener lets go, the boxes serve again.
    rig.keep = false;
    rig.kept.clear();
    made = rig.announceOnAudioThread(500);
    if (counted) {
        EXPECT_EQ(made, 0);
    }
    EXPECT_EQ(rig.heard.back(), changeOf(500, 501));
}

// An announcement made by a listener of another one (here on one thread, as a switch that a
// listener turns) takes a box of its own: the outer listener still reads its own change after.
TEST(SwitchStateAnnouncer, AnAnnouncementInsideAnotherTakesAnotherBox) {
    auto adapter = makePObject<InputSwitch>(std::make_shared<testkit::TimedHostInfo>(), 2);
    SwitchStateAnnouncer announcer;
    std::vector<AnnouncedChange> before, after;
    before.reserve(8);
    after.reserve(8);
    int depth = 0;
    adapter->ProcessAdapter::PropertySender::addEventListener(
        [&](void*, const tarsel::com::events::PropertyChanged& e) {
            before.push_back(valueOf(e.value));
            if (depth++ < 2) {
                const std::size_t first = 10 * static_cast<std::size_t>(depth);
                announcer.announce(*adapter, false, first, first + 1);
            }
            after.push_back(valueOf(e.value));
        });
    long made = 0;
    {
        const tarsel::com::audioHandoff::AudioScope audio;
        made = tarsel::com::testing::allocationCounter::countOnThisThread(
            [&] { announcer.announce(*adapter, true, 1, 2); });
    }
    if (tarsel::com::testing::mallocIsCounted) {
        EXPECT_EQ(made, 0);
    }
    const std::vector<AnnouncedChange> outerFirst{
        {{true, 1}, {true, 2}}, {{false, 10}, {false, 11}}, {{false, 20}, {false, 21}}};
    EXPECT_EQ(before, outerFirst);
    const std::vector<AnnouncedChange> innerFirst{
        {{false, 20}, {false, 21}}, {{false, 10}, {false, 11}}, {{true, 1}, {true, 2}}};
    EXPECT_EQ(after, innerFirst);
}

// Threads that announce at once, with listeners that keep boxes for a while and let them go on
// another thread: every listener reads the change its own thread announced.
TEST(SwitchStateAnnouncer, AnnouncementsFromSeveralThreadsNeverShareABox) {
    auto adapter = makePObject<InputSwitch>(std::make_shared<testkit::TimedHostInfo>(), 2);
    SwitchStateAnnouncer announcer;
    static thread_local std::size_t announcing = 0;
    std::atomic<int> wrong{0}, heard{0};
    std::mutex lastMutex;
    tarsel::com::ArbitraryPtr last;  // one box kept until the next listener replaces it
    adapter->ProcessAdapter::PropertySender::addEventListener(
        [&](void*, const tarsel::com::events::PropertyChanged& e) {
            ++heard;
            const AnnouncedChange c = valueOf(e.value);
            if (c.first.second != announcing || c.second.second != announcing + 1) ++wrong;
            if (announcing % 3 == 0) {
                std::lock_guard<std::mutex> lock(lastMutex);
                last = e.value;
            }
            if (valueOf(e.value) != c) ++wrong;  // still the same while this listener runs
        });
    constexpr int threads = 4, each = 2000;
    std::vector<std::thread> announcers;
    for (int t = 0; t < threads; ++t)
        announcers.emplace_back([&, t] {
            const bool audio = t % 2 == 0;  // half of them play audio threads
            std::unique_ptr<tarsel::com::audioHandoff::AudioScope> scope;
            if (audio) scope = std::make_unique<tarsel::com::audioHandoff::AudioScope>();
            for (int i = 0; i < each; ++i) {
                announcing = static_cast<std::size_t>(t) * 100000 + static_cast<std::size_t>(i) * 2;
                announcer.announce(*adapter, audio, announcing, announcing + 1);
            }
        });
    for (auto& thread : announcers) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(heard.load(), threads * each);  // no handoff thread runs: nothing was left for one
}

}  // namespace
