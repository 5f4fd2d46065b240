// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace {

using namespace processing;
using testkit::curveAt;
using testkit::TimedHostInfo;
using Side = std::pair<bool, std::size_t>;
using Change = std::pair<Side, Side>;

/// The "switch state" events a processor sends.
struct StateLog {
    std::vector<Change> changes;
    explicit StateLog(ProcessAdapter& adapter) {
        adapter.ProcessAdapter::PropertySender::addEventListener(
            [this](void*, const tarsel::com::events::PropertyChanged& e) {
                if (e.name != "switch state") return;
                Change c{{false, 99}, {false, 99}};
                tarsel::com::getValue(e.value, c);
                changes.push_back(c);
            });
    }
};

/// A switch whose node, output and inputs take part in the processing order.
struct InputSwitchRig {
    std::shared_ptr<TimedHostInfo> host = std::make_shared<TimedHostInfo>();
    std::shared_ptr<InputSwitch> sw;
    std::vector<Frames> blocks;

    explicit InputSwitchRig(int n, std::int32_t blockSize = 64) {
        host->blockSize = blockSize;
        sw = makePObject<InputSwitch>(host, n);
        blocks.resize(static_cast<std::size_t>(n));
        testkit::activate(*sw->getNode(), 1);
        testkit::activate(*sw->getOutputNode(0), 1);
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) testkit::activate(*sw->getInputNode(k), 1);
    }
    /// One block in which every active input k holds left[k] and right[k] (0 beyond the lists);
    /// returns the output's channels.
    std::pair<std::vector<float>, std::vector<float>> block(std::uint32_t n, const std::vector<float>& left,
                                                            const std::vector<float>& right) {
        if (blocks.size() < sw->getCount()) blocks.resize(sw->getCount());
        for (std::size_t k = 0; k < sw->getCount(); ++k) {
            auto pin = sw->getInputNode(k);
            if (!pin->isActive()) continue;
            blocks[k].setLength(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                blocks[k].getChannel(0)[i] = k < left.size() ? left[k] : 0.0f;
                blocks[k].getChannel(1)[i] = k < right.size() ? right[k] : 0.0f;
            }
            pin->PushAndCopy(&blocks[k], n);
        }
        sw->process(n);
        Frames* out = sw->getOutputNode(0)->popFrames();
        return {std::vector<float>(out->getChannel(0), out->getChannel(0) + n),
                std::vector<float>(out->getChannel(1), out->getChannel(1) + n)};
    }
};

TEST(InputSwitch, SelectorBandsAndSetState) {
    struct Case {
        float value;
        std::size_t selected;
    };
    InputSwitchRig rig(3);
    InputSwitch& sw = *rig.sw;
    for (Case c : {Case{0.5f, 1}, Case{1.0f, 2}, Case{0.0f, 0}, Case{-1.0f, 0}, Case{0.34f, 1}, Case{0.33f, 0},
                   Case{0.67f, 2}}) {
        sw.getSelector()->setValue(c.value);
        EXPECT_EQ(sw.getCurrent(), c.selected) << c.value;
    }
    sw.setState(7);
    EXPECT_EQ(sw.getCurrent(), 1u);
    EXPECT_EQ(sw.getState(), 1u);
    sw.getNode()->setActive(false);
    EXPECT_EQ(sw.getState(), 4294967295u);
}

// Automation that sends the value in effect on every block (as hosts do while they play an
// automation lane) neither restarts nor slows the fade of the selected input.
TEST(InputSwitch, RepeatedSelectorValueLeavesTheFadeAlone) {
    InputSwitchRig rig(2);
    InputSwitch& sw = *rig.sw;
    sw.getParameter(6)->setValue(1.0f);  // input 1 fades in along the exponential curve
    for (int b = 0; b < 8; ++b) rig.block(64, {0.0f, 0.0f}, {0.0f, 1.0f});
    sw.getSelector()->setValue(1.0f);
    std::vector<float> g1;
    for (int b = 0; b < 8; ++b) {
        auto [l, r] = rig.block(64, {0.0f, 0.0f}, {0.0f, 1.0f});
        g1.insert(g1.end(), r.begin(), r.end());
        sw.getSelector()->setValue(1.0f);
        sw.setState(1);
    }
    for (std::size_t i = 0; i < g1.size(); ++i)
        ASSERT_EQ(g1[i], i < 441 ? curveAt(5, 0.0f, 441.0f, 1.0f, float(i)) : 1.0f) << i;
}

TEST(InputSwitch, InactiveInputsAndUnselectedInputs) {
    InputSwitchRig rig(3);
    InputSwitch& sw = *rig.sw;
    sw.getInputNode(1)->setActive(false);
    for (int b = 0; b < 8; ++b) rig.block(64, {1.0f, 2.0f, 4.0f}, {0, 0, 0});
    sw.setState(1);  // selected, but not part of the processing order: silence once faded
    std::vector<float> out;
    for (int b = 0; b < 8; ++b) {
        auto [l, r] = rig.block(64, {1.0f, 2.0f, 4.0f}, {0, 0, 0});
        out.insert(out.end(), l.begin(), l.end());
    }
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_EQ(sw.getFade(1).value, 1.0f);  // its fade advanced all the same
    // Once the input is back, it is heard at once at its gain.
    sw.getInputNode(1)->setActive(true);
    auto [l, r] = rig.block(64, {1.0f, 2.0f, 4.0f}, {0, 0, 0});
    EXPECT_EQ(l[0], 2.0f);
    EXPECT_EQ(l[63], 2.0f);
}

TEST(InputSwitch, AddInput) {
    InputSwitchRig rig(2);
    InputSwitch& sw = *rig.sw;
    sw.setState(1);
    auto pin = sw.addInput();
    EXPECT_EQ(pin->getName(), "Inputswitch InputNode(4)");
    EXPECT_EQ(sw.getInputNode(2), pin);
    EXPECT_EQ(sw.numParameters(), 13u);
    EXPECT_EQ(sw.getParameter(9)->getName(), "fade-in duration 3");
    EXPECT_EQ(sw.getCurrent(), 1u);
    testkit::activate(*pin, 1);
    auto [l, r] = rig.block(64, {0.0f, 0.0f, 9.0f}, {0, 0, 0});
    EXPECT_EQ(l[63], 0.0f);  // silent until selected
    sw.setState(2);
    for (int b = 0; b < 8; ++b) rig.block(64, {0.0f, 0.0f, 9.0f}, {0, 0, 0});
    EXPECT_EQ(rig.block(64, {0.0f, 0.0f, 9.0f}, {0, 0, 0}).first[0], 9.0f);
}

TEST(InputSwitch, BlockSizeChangeResizesTheOutput) {
    InputSwitchRig rig(2, 512);
    rig.block(512, {1, 1}, {1, 1});
    rig.host->blockSize = 1024;
    rig.sw->onAudioSetupChanged();
    rig.sw->getInputNode(0)->PushAndCopy(&rig.blocks[0], 0);
    rig.sw->getInputNode(1)->PushAndCopy(&rig.blocks[1], 0);
    rig.sw->process(0);
    EXPECT_EQ(rig.sw->getOutputNode(0)->popFrames()->getLength(), 1024u);
    // A new sample rate reaches the fades that start afterwards.
    rig.host->sampleRate = 48000.0f;
    rig.sw->onAudioSetupChanged();
    rig.sw->setState(1);
    EXPECT_FLOAT_EQ(rig.sw->getFade(1).duration, 480.0f);
}

TEST(InputSwitch, ChannelCountIsChecked) {
    auto host = std::make_shared<TimedHostInfo>();
    for (int n : {0, -3, 1025, 1 << 30})
        EXPECT_THROW(InputSwitch(host, n), tarsel::com::exceptions::IllegalArgumentException) << n;
    EXPECT_THROW(InputSwitch(nullptr, 2), tarsel::com::exceptions::IllegalStateException);
    InputSwitch one(host, 1);
    one.setState(5);
    EXPECT_EQ(one.getCurrent(), 0u);
}

TEST(InputSwitch, ArchiveContinuesWithTheSameOutput) {
    InputSwitchRig rig(3);
    InputSwitch& sw = *rig.sw;
    sw.getParameter(5)->setValue(0.05f);
    for (int b = 0; b < 3; ++b) rig.block(64, {1.0f, 2.0f, 4.0f}, {3, 5, 7});
    sw.setState(1);
    rig.block(64, {1.0f, 2.0f, 4.0f}, {3, 5, 7});  // in the middle of the cross-fade

    std::shared_ptr<TimedHostInfo> hostBack;
    auto objects = testkit::roundTrip(rig.host, {rig.sw}, hostBack);
    InputSwitchRig other(1);
    other.sw = std::dynamic_pointer_cast<InputSwitch>(objects.at(0));
    ASSERT_TRUE(other.sw);
    other.host = hostBack;
    EXPECT_EQ(other.sw->numParameters(), 13u);
    EXPECT_EQ(other.sw->getCurrent(), 1u);
    EXPECT_EQ(other.sw->getParameter(5)->getDisplay(), "50.000");
    for (std::size_t k = 0; k < 3; ++k) testkit::activate(*other.sw->getInputNode(k), 1);
    testkit::activate(*other.sw->getOutputNode(0), 1);
    for (int b = 0; b < 20; ++b) {
        if (b == 10) {
            rig.sw->getSelector()->setValue(1.0f);
            other.sw->getSelector()->setValue(1.0f);  // the selector drives the loaded switch too
        }
        ASSERT_EQ(other.block(64, {1.0f, 2.0f, 4.0f}, {3, 5, 7}), rig.block(64, {1.0f, 2.0f, 4.0f}, {3, 5, 7})) << b;
    }
    EXPECT_EQ(other.sw->getCurrent(), 2u);
}

TEST(InputSwitch, DamagedArchiveIsRefused) {
    auto host = std::make_shared<TimedHostInfo>();
    auto sw = makePObject<InputSwitch>(host, 2);
    sw->addInputNode("a pin without a channel");
    std::shared_ptr<TimedHostInfo> hostBack;
    EXPECT_THROW(testkit::roundTrip(host, {sw}, hostBack), com::kexError::SerializationError);
}

// The selector moved on another thread while blocks run: every sample's gains belong to one
// state of the cross-fade (each between 0 and 1), and the thread sanitizer sees no race.
TEST(InputSwitch, SelectorChangesFromAnotherThread) {
    InputSwitchRig rig(2);
    InputSwitch& sw = *rig.sw;
    sw.getParameter(1)->setValue(0.001f);
    sw.getParameter(3)->setValue(0.001f);
    StateLog log(sw);
    std::atomic<bool> stop{false};
    std::atomic<int> moves{0};
    std::thread mover([&] {
        for (int i = 0; !stop.load(); ++i) {
            sw.getSelector()->setValue(i % 2 ? 1.0f : 0.0f);
            moves.fetch_add(1);
            std::this_thread::yield();
        }
    });
    // Blocks run until the other thread has moved the selector often enough (on a busy machine
    // it may start late), and at least 2000 of them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int b = 0; b < 2000 || (moves.load() < 2000 && std::chrono::steady_clock::now() < deadline); ++b) {
        auto [l, r] = rig.block(64, {1.0f, 0.0f}, {0.0f, 1.0f});
        for (std::size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE(l[i] >= 0.0f && l[i] <= 1.0f && r[i] >= 0.0f && r[i] <= 1.0f);
    }
    stop = true;
    mover.join();
    EXPECT_GE(moves.load(), 2000);
    EXPECT_EQ(log.changes.size(), static_cast<std::size_t>(moves.load()) - 1);  // every move but the first changes
}

}  // namespace
