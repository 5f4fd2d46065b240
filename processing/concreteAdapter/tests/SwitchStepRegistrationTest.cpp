// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/ADSRTrigger.h"
#include "processing/concreteAdapter/InputStep.h"
#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/concreteAdapter/OutputStep.h"
#include "processing/concreteAdapter/OutputSwitch.h"
#include "processing/concreteAdapter/SwitchStepRegistration.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace processing;
using gwl::processing::ModelFactory;
using testkit::TimedHostInfo;

// Builds the switch, step and trigger processors from their type names through the one shared
// ModelFactory and checks what comes back. Each test calls registerSwitchStepProcessors first,
// because the factory must know the names before it can create anything. The tests cover the pin
// counts a name asks for, the refusal of counts out of range, and a round trip through an archive
// that relies on the registrars the factory holds.
TEST(SwitchStepRegistration, TypeNamesGiveTheirPinCounts) {
    registerSwitchStepProcessors();
    registerSwitchStepProcessors();  // once is enough; again does nothing
    auto host = std::make_shared<TimedHostInfo>();
    struct Case {
        const char* typeName;
        std::uint64_t inputs, outputs;
    };
    // Input kinds take their count from the first number in the brackets, output kinds from the
    // second, and the other number has no effect: "OutputSwitch(4, 3)" gives 1 input and 3
    // outputs. A bare name gives two ways.
    for (Case c :
         {Case{"gwl.processing.internal.InputSwitch", 2, 1}, Case{"gwl.processing.internal.InputSwitch(5, 0)", 5, 1},
          Case{"gwl.processing.internal.OutputSwitch", 1, 2}, Case{"gwl.processing.internal.OutputSwitch(4, 3)", 1, 3},
          Case{"gwl.processing.internal.InputStep", 2, 1}, Case{"gwl.processing.internal.InputStep(3, 0)", 3, 1},
          Case{"gwl.processing.internal.OutputStep", 1, 2}, Case{"gwl.processing.internal.OutputStep(5, 3)", 1, 3},
          Case{"gwl.processing.internal.ADSRTrigger", 1, 1}}) {
        SCOPED_TRACE(c.typeName);
        auto made = ModelFactory::instance().create(c.typeName, host);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->getNumInputNodes(), c.inputs);
        EXPECT_EQ(made->getNumOutputNodes(), c.outputs);
        EXPECT_EQ(made->getSelf().lock(), made);  // under its shared pointer, self pointer set
        EXPECT_EQ(made->getHostInfo(), host);
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<VariableInputAdapter>(
        ModelFactory::instance().create("gwl.processing.internal.InputStep", host)));
    EXPECT_TRUE(std::dynamic_pointer_cast<VariableOutputAdapter>(
        ModelFactory::instance().create("gwl.processing.internal.OutputSwitch", host)));
}

TEST(SwitchStepRegistration, ZeroOrHugeCountsAreRefused) {
    registerSwitchStepProcessors();
    auto host = std::make_shared<TimedHostInfo>();
    // "OutputStep(2, 0)" is refused although its first number is in range, since the second one
    // counts its outputs. The last name tests the upper bound, as 2000000000 is far above 1024.
    for (const char* name : {"gwl.processing.internal.InputSwitch(0, 0)", "gwl.processing.internal.OutputSwitch(0, 0)",
                             "gwl.processing.internal.InputStep(0, 0)", "gwl.processing.internal.OutputStep(2, 0)",
                             "gwl.processing.internal.InputSwitch(2000000000, 0)"}) {
        SCOPED_TRACE(name);
        try {
            ModelFactory::instance().create(name, host);
            FAIL();
        } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
            // The text is checked so that an IllegalArgumentException with some other cause does
            // not pass for a refused count.
            EXPECT_NE(std::string(e.what()).find("takes 1 to 1024"), std::string::npos) << e.what();
        }
    }
}

// The registrars the factory replays on every archive carry these processors through a saved state.
TEST(SwitchStepRegistration, ArchiveRegistrarsCarryEveryProcessor) {
    registerSwitchStepProcessors();
    auto host = std::make_shared<TimedHostInfo>();
    std::vector<std::shared_ptr<PObject>> objects;
    for (const char* name : {"gwl.processing.internal.ADSRTrigger", "gwl.processing.internal.InputSwitch(3, 0)",
                             "gwl.processing.internal.OutputSwitch(0, 3)", "gwl.processing.internal.InputStep(3, 0)",
                             "gwl.processing.internal.OutputStep(0, 3)"})
        objects.push_back(ModelFactory::instance().create(name, host));
    std::shared_ptr<TimedHostInfo> hostBack;
    auto back = testkit::roundTrip(host, objects, hostBack);
    // Stops the test here on a wrong size, since the lines below index back[0] to back[4] in the
    // order of the names above.
    ASSERT_EQ(back.size(), objects.size());
    EXPECT_TRUE(std::dynamic_pointer_cast<ADSRTrigger>(back[0]));
    // Three inputs with four fade parameters each, plus the selector: 3 * 4 + 1 = 13.
    EXPECT_EQ(std::dynamic_pointer_cast<InputSwitch>(back[1])->numParameters(), 13u);
    EXPECT_EQ(std::dynamic_pointer_cast<OutputSwitch>(back[2])->getNumOutputNodes(), 3u);
    EXPECT_EQ(std::dynamic_pointer_cast<InputStep>(back[3])->numParameters(), 16u);
    EXPECT_EQ(std::dynamic_pointer_cast<OutputStep>(back[4])->getStep().getStepCount(), 3);
}

}  // namespace
