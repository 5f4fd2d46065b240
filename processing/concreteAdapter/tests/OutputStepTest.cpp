// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "com/kexError/KEXError.h"
#include "processing/concreteAdapter/OutputStep.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/StepRig.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace processing;
using testkit::curveAt;
using testkit::TimedHostInfo;
using OutputStepRig = testkit::StepRig<OutputStep>;
using OutputStepChange = OutputStepRig::Change;

TEST(OutputStep, Names) {
    OutputStepRig rig(3);
    OutputStep& s = *rig.step;
    EXPECT_EQ(s.getName(), "StepOutputAdapter");
    EXPECT_EQ(s.getInputNode(0)->getName(), "StepOutputAdapter InputNode");
    // Output labels count from 1 while getOutputNode counts from 0, so the node at index 2 carries
    // [3].
    EXPECT_EQ(s.getOutputNode(2)->getName(), "StepOutputode[3]");
}

// Three outputs, all connected, the transport playing from an integral position: output 1 carries
// the input fading in, outputs 2 and 3 silence; after the first step's length output 2 takes over.
TEST(OutputStep, OutputsTakeTurns) {
    OutputStepRig rig(3);
    rig.activate({true, true, true});
    rig.host->setPlaying(true, 16.0);
    auto out = rig.run(15721 + 15722);
    const std::size_t second = 15721;
    for (std::size_t i = 0; i < out[0].size(); ++i) {
        // g0 is assigned in both branches below; g1 keeps 0 until the second step begins.
        float g0, g1 = 0.0f;
        if (i < second) {
            g0 = i < 441 ? curveAt(0, 0.0f, 441.0f, 1.0f, float(i)) : 1.0f;
        } else {
            // Both fades start counting at the changeover: at i = 15721 the offset is 0, so output
            // 1 leaves from full gain while output 2 rises from silence. At i = 16162, 441 samples
            // later, they have settled at 0 and 1.
            g0 = i - second < 441 ? curveAt(0, 1.0f, 441.0f, -1.0f, float(i - second)) : 0.0f;
            g1 = i - second < 441 ? curveAt(0, 0.0f, 441.0f, 1.0f, float(i - second)) : 1.0f;
        }
        ASSERT_EQ(out[0][i], g0) << i;
        ASSERT_EQ(out[1][i], g1) << i;
        ASSERT_EQ(out[2][i], 0.0f) << i;
    }
    EXPECT_EQ(rig.changes, (std::vector<OutputStepChange>{{{false, 0}, {false, 1}}}));
    rig.run(15722);
    EXPECT_EQ(rig.changes.back(), (OutputStepChange{{false, 1}, {false, 2}}));
    rig.run(15722);
    // After the last of the three outputs the turn wraps round to index 0.
    EXPECT_EQ(rig.changes.back(), (OutputStepChange{{false, 2}, {false, 0}}));
    EXPECT_EQ(rig.untidyBlocks, 0u);
}

// The step's host is gone before the round trip, so the restored step has none. Reading it back
// must still succeed; the missing host surfaces only when process runs.
TEST(OutputStep, LoadingWithoutHostSucceedsAndTheFirstBlockThrows) {
    OutputStepRig rig(2);
    std::shared_ptr<TimedHostInfo> hostBack;
    auto orphanHost = std::make_shared<TimedHostInfo>();
    auto orphan = makePObject<OutputStep>(orphanHost, 2);
    orphanHost.reset();
    auto objects = testkit::roundTrip(rig.host, {orphan}, hostBack);
    auto back = std::dynamic_pointer_cast<OutputStep>(objects.at(0));
    ASSERT_TRUE(back);
    try {
        back->process(64);
        // Reached only if process returns. FAIL leaves the test without throwing, so the handler
        // below cannot swallow it.
        FAIL();
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Hostinfo == NULL");
    }
}

}  // namespace
