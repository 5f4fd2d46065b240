// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/OutputStep.h"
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

/// An output step whose input and node take part in the processing order, with the outputs
/// that `activate` names active. The input carries 2 on the left and -2 on the right.
struct Rig {
    std::shared_ptr<TimedHostInfo> host = std::make_shared<TimedHostInfo>();
    std::shared_ptr<OutputStep> step;
    Frames input{512};
    std::vector<Change> changes;

    explicit Rig(int n) {
        host->blockSize = 512;
        step = makePObject<OutputStep>(host, n);
        listen();
    }
    void listen() {
        step->ProcessAdapter::PropertySender::addEventListener(
            [this](void*, const tarsel::com::events::PropertyChanged& e) {
                Change c{{true, 99}, {true, 99}};
                tarsel::com::getValue(e.value, c);
                if (e.name == "switch state") changes.push_back(c);
            });
    }
    void activate(const std::vector<bool>& active) {
        std::uint64_t count = 0;
        for (std::size_t k = 0; k < active.size(); ++k) {
            step->getOutputNode(k)->setActive(active[k]);
            step->getOutputNode(k)->setOutCount(1);
            count += active[k] ? 1 : 0;
        }
        testkit::activate(*step->getInputNode(0), 1);
        testkit::activate(*step->getNode(), count);
    }
    /// `samples` samples in blocks of 512; each output's left channel (empty for inactive ones).
    std::vector<std::vector<float>> run(std::size_t samples) {
        std::vector<std::vector<float>> out(step->getNumOutputNodes());
        while (samples > 0) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(samples, 512));
            testkit::fill(input, n, 2.0f);
            step->getInputNode(0)->PushAndCopy(&input, n);
            step->process(n);
            for (std::size_t k = 0; k < out.size(); ++k) {
                auto pin = step->getOutputNode(k);
                if (!pin->isActive()) continue;
                Frames* f = pin->popFrames();
                for (std::uint32_t i = 0; i < n; ++i) {
                    out[k].push_back(f->getChannel(0)[i]);
                    EXPECT_EQ(f->getChannel(1)[i], -f->getChannel(0)[i]);
                }
            }
            EXPECT_EQ(step->getNode()->getFrameStackSize(), 0);
            samples -= n;
        }
        return out;
    }
};

TEST(OutputStep, ParametersAndPins) {
    Rig rig(3);
    OutputStep& s = *rig.step;
    EXPECT_EQ(s.getName(), "StepOutputAdapter");
    EXPECT_EQ(s.getInputNode(0)->getName(), "StepOutputAdapter InputNode");
    EXPECT_EQ(s.getOutputNode(2)->getName(), "StepOutputode[3]");
    ASSERT_EQ(s.numParameters(), 16u);
    EXPECT_EQ(s.getParameter(0)->getDisplay(), "fix");
    EXPECT_EQ(s.getParameter(11)->getName(), "Step 3 duration.");
    EXPECT_THROW(s.getParameter(16), std::out_of_range);
    s.getNode()->setActive(false);
    EXPECT_EQ(s.getState(), 4294967295u);
    for (int n : {0, -1, 5000})
        EXPECT_THROW(OutputStep(rig.host, n), tarsel::com::exceptions::IllegalArgumentException);
}

// Three outputs, all connected, the transport playing from an integral position: output 1 carries
// the input fading in, outputs 2 and 3 silence; after the first step's length output 2 takes over.
TEST(OutputStep, OutputsTakeTurns) {
    Rig rig(3);
    rig.activate({true, true, true});
    rig.host->setPlaying(true, 16.0);
    auto out = rig.run(15721 + 15722);
    const std::size_t second = 15721;
    for (std::size_t i = 0; i < out[0].size(); ++i) {
        float g0, g1 = 0.0f;
        if (i < second) {
            g0 = i < 441 ? curveAt(0, 0.0f, 441.0f, 1.0f, float(i)) : 1.0f;
        } else {
            g0 = i - second < 441 ? curveAt(0, 1.0f, 441.0f, -1.0f, float(i - second)) : 0.0f;
            g1 = i - second < 441 ? curveAt(0, 0.0f, 441.0f, 1.0f, float(i - second)) : 1.0f;
        }
        ASSERT_EQ(out[0][i], g0 * 2.0f) << i;
        ASSERT_EQ(out[1][i], g1 * 2.0f) << i;
        ASSERT_EQ(out[2][i], 0.0f) << i;
    }
    EXPECT_EQ(rig.changes, (std::vector<Change>{{{false, 0}, {false, 1}}}));
    rig.run(15722);
    EXPECT_EQ(rig.changes.back(), (Change{{false, 1}, {false, 2}}));
    rig.run(15722);
    EXPECT_EQ(rig.changes.back(), (Change{{false, 2}, {false, 0}}));
}

TEST(OutputStep, UnconnectedOutputKeepsItsSlot) {
    Rig rig(2);
    rig.activate({true, false});
    auto out = rig.run(15721 + 15722);
    EXPECT_TRUE(out[1].empty());
    for (std::size_t i = 15721 + 441; i < out[0].size(); ++i) ASSERT_EQ(out[0][i], 0.0f) << i;
    EXPECT_EQ(rig.step->getState(), 1u);
}

TEST(OutputStep, AddOutputRestartsTheSequence) {
    Rig rig(2);
    rig.activate({true, true});
    rig.run(16000);
    auto pin = rig.step->addOutput();
    EXPECT_EQ(pin->getName(), "StepOutput outputNode(4)");
    EXPECT_EQ(rig.step->numParameters(), 16u);
    EXPECT_EQ(rig.step->getState(), 0u);
    EXPECT_EQ(rig.changes.back(), (Change{{false, 1}, {false, 0}}));
    rig.activate({true, true, true});
    auto out = rig.run(15721 * 3);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(rig.step->getState(), 2u);
}

TEST(OutputStep, ArchiveContinuesWithTheSameOutput) {
    Rig rig(3);
    rig.step->getStepType()->setValue(1.0f);
    rig.step->getParameter(2)->setValue(0.05f);
    rig.activate({true, true, true});
    rig.run(3000);

    std::shared_ptr<TimedHostInfo> hostBack;
    auto objects = testkit::roundTrip(rig.host, {rig.step}, hostBack);
    Rig other(1);
    other.host = hostBack;
    other.step = std::dynamic_pointer_cast<OutputStep>(objects.at(0));
    ASSERT_TRUE(other.step);
    other.listen();
    other.activate({true, true, true});
    EXPECT_EQ(other.step->getStep().getTranslator(), other.step->getSync());
    rig.changes.clear();
    EXPECT_EQ(other.run(20000), rig.run(20000));
    EXPECT_EQ(other.changes, rig.changes);
    EXPECT_FALSE(rig.changes.empty());
}

TEST(OutputStep, LoadingWithoutHostSucceedsAndTheFirstBlockThrows) {
    Rig rig(2);
    std::shared_ptr<TimedHostInfo> hostBack;
    auto orphanHost = std::make_shared<TimedHostInfo>();
    auto orphan = makePObject<OutputStep>(orphanHost, 2);
    orphanHost.reset();
    auto objects = testkit::roundTrip(rig.host, {orphan}, hostBack);
    auto back = std::dynamic_pointer_cast<OutputStep>(objects.at(0));
    ASSERT_TRUE(back);
    try {
        back->process(64);
        FAIL();
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Hostinfo == NULL");
    }
}

}  // namespace
