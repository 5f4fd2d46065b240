// ctest-label: subsystem-3
// The switches, steps and the ADSR trigger take nothing from the heap on the audio path once
// their first block has run, also on a change of step. The heap is counted at malloc, on this
// thread only, while a test asks for it (operator new of this program ends there as well, and is
// counted once). Under
// a sanitizer, which owns malloc, the count is not taken and the test is skipped. It lives in the
// audio path's own test program, away from the sanitizer checks of the other programs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "processing/concreteAdapter/ADSRTrigger.h"
#include "processing/concreteAdapter/InputStep.h"
#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/concreteAdapter/OutputStep.h"
#include "processing/concreteAdapter/OutputSwitch.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/com/testing/AllocationCounter.h"

TARSEL_COUNT_MALLOC();

namespace {

using namespace processing;
using testkit::TimedHostInfo;

using tarsel::com::testing::allocationCounter::countOnThisThread;

/// Feeds every active input pin, runs the processor and takes what every active output pin got,
/// as the graph would.
struct Runner {
    std::shared_ptr<ProcessAdapter> adapter;
    std::vector<Frames> inputs;

    explicit Runner(std::shared_ptr<ProcessAdapter> a) : adapter(std::move(a)), inputs(adapter->getNumInputNodes()) {
        for (auto& frames : inputs) {
            frames.setLength(512);
            for (std::uint32_t i = 0; i < 512; ++i) frames.getChannel(0)[i] = frames.getChannel(1)[i] = 0.5f;
        }
        testkit::activate(*adapter->getNode(), adapter->getNumOutputNodes());
        for (auto& pin : adapter->getInputNodes()) testkit::activate(*pin, 1);
        for (auto& pin : adapter->getOutputNodes()) testkit::activate(*pin, 1);
    }
    void block(std::uint32_t n) {
        for (std::size_t k = 0; k < inputs.size(); ++k) adapter->getInputNode(k)->PushAndCopy(&inputs[k], n);
        adapter->process(n);
        for (auto& pin : adapter->getOutputNodes()) pin->popFrames();
    }
};

TEST(SwitchStepAllocation, NothingAllocatesAfterTheFirstBlock) {
    if (!tarsel::com::testing::mallocIsCounted) GTEST_SKIP() << "the sanitizer owns malloc";
    auto host = std::make_shared<TimedHostInfo>();
    host->blockSize = 512;
    host->setPlaying(true, 2.0);
    auto inputStep = makePObject<InputStep>(host, 16);
    auto outputStep = makePObject<OutputStep>(host, 16);
    for (auto* parameters : {static_cast<parameter::HasParameter*>(inputStep.get()),
                             static_cast<parameter::HasParameter*>(outputStep.get())}) {
        parameters->getParameter(0)->setValue(1.0f);  // note lengths at the host's tempo
        for (std::uint64_t i = 0; i < 16; ++i) parameters->getParameter(1 + 5 * i)->setValue(0.0f);  // 1/128: 689
    }
    const std::pair<const char*, std::shared_ptr<ProcessAdapter>> processors[] = {
        {"InputSwitch", makePObject<InputSwitch>(host, 16)},
        {"OutputSwitch", makePObject<OutputSwitch>(host, 16)},
        {"InputStep", inputStep},
        {"OutputStep", outputStep},
        {"ADSRTrigger", makePObject<ADSRTrigger>(host)},
    };
    for (const auto& [name, processor] : processors) {
        SCOPED_TRACE(name);
        // A listener that looks at every state change, as the editor does.
        int changes = 0;
        processor->ProcessAdapter::PropertySender::addEventListener(
            [&changes](void*, const tarsel::com::events::PropertyChanged& e) {
                std::pair<std::pair<bool, std::size_t>, std::pair<bool, std::size_t>> value;
                tarsel::com::getValue(e.value, value);
                ++changes;
            });
        Runner runner(processor);
        // The first blocks may size what they need (and make the first state change's box).
        runner.block(512);
        runner.block(512);
        auto* selectable = dynamic_cast<com::IHasState*>(processor.get());
        long made = 0;
        for (int b = 0; b < 64; ++b) {
            if (selectable && b % 8 == 0) selectable->setState(static_cast<std::size_t>(b / 8));  // not the audio path
            made += countOnThisThread([&] { runner.block(b % 3 ? 512 : 100); });
        }
        EXPECT_EQ(made, 0);
        if (std::string(name).find("Step") != std::string::npos) {
            EXPECT_GT(changes, 30);
        }
    }
}

}  // namespace
