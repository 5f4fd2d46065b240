// ctest-label: subsystem-25
// Parameter objects on the shared circuit's free knob and on a processor's parameters: values in
// the parameter's range, output parameters, names and text form, and listeners: when and where
// they run, how often, what ends them, and what a lock not had does to them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/ParameterAdapter.h"
#include "processing/parameter/Parameter.h"
#include "scripts/objects/tests/ObjectTestPrelude.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/testing/LockTimeouts.h"

namespace gwl::scripts::objects {
namespace parameterObjectTest {

using namespace std::chrono_literals;
using ParameterTest = testing::ScriptObjectTest;

// Leads from a knob to the parameter behind it, so that a test can read or change the value
// without going through Lua. Gives null when the model object is no parameter.
std::shared_ptr<processing::IParameter> parameterOf(testkit::ScriptObjectRig& rig,
                                                    const std::shared_ptr<gui::components::GwlComponent>& knob) {
    return std::dynamic_pointer_cast<processing::IParameter>(rig.map()->getModelObject(knob));
}

// Values beyond the range go to its nearer end: 2 becomes 1 and -3 becomes 0. 1e39 is not clamped
// to 1, because it does not fit single precision at all, and is stored as 0; the 0.5 set just
// before makes that 0 visible as a change.
TEST_F(ParameterTest, ValuesAreClampedAndAnUnrepresentableOneIsStoredAsZero) {
    lua(R"lua(
        knob:setValue(0.1)  same(knob:getValue(), 0.10000000149011612)
        knob:setValue(2)    same(knob:getValue(), 1)
        knob:setValue(-3)   same(knob:getValue(), 0)
        knob:setValue(0.5)  knob:setValue(1e39)  same(knob:getValue(), 0)
        knob:setValue("0.25") same(knob:getValue(), 0.25)
        fails("function arguments mismatch", knob.setValue, knob)
        same(select("#", knob:getValue(1, 2, 3)), 1, "extra arguments are ignored")
    )lua");
    // The last value the snippet stored, read from the model to show that the script changed the
    // parameter itself.
    EXPECT_FLOAT_EQ(parameterOf(rig, rig.knob)->getValue(), 0.25f);
}

// A script's setValue on a read-only parameter raises no error and simply has no effect.
TEST_F(ParameterTest, AnOutputParameterKeepsItsValue) {
    const auto adapter = std::dynamic_pointer_cast<processing::ParameterAdapter>(parameterOf(rig, rig.knob));
    ASSERT_TRUE(adapter);
    // The value is set first, since the parameter keeps it once it is read-only.
    adapter->setValue(0.75f);
    adapter->getParameter()->setReadOnly(true);
    lua("knob:setValue(0.2) same(knob:getValue(), 0.75)");
}

// The text form is the name and the value with up to six significant digits: 1 is written without
// decimals and 0.1234567 as 0.123457. A parameter without a knob is found by its getViewId raising
// an error. It still has a name, but its text form needs the knob and raises; find must give 1, so
// the message has to begin with that text.
TEST_F(ParameterTest, NamesComeFromTheKnobOrElseFromTheParameter) {
    lua(R"lua(
        knob:setName("Depth")
        same(knob:getName(), "Depth")
        knob:setValue(0.5)
        same(tostring(knob), "Depth 0.5")
        knob:setValue(1)
        same(tostring(knob), "Depth 1")
        knob:setValue(0.1234567)
        same(tostring(knob), "Depth 0.123457")
    )lua");
    // A parameter without a knob of its own: one of the parameter connection's.
    lua(R"lua(
        local parameters = link:getParameters()
        local bare
        for _, p in ipairs(parameters) do
            if not pcall(p.getViewId, p) then bare = p end
        end
        assert(bare, "a parameter without a knob")
        assert(#bare:getName() > 0)
        local ok, message = pcall(tostring, bare)
        assert(not ok and message:find("view object is not available: ", 1, true) == 1, tostring(message))
    )lua");
}

// Adding the same text twice gives two listeners, so the first change counts 2. The 7 is accepted
// as the text "7", which is no valid Lua chunk. Like the two failing listeners added later, it
// neither stops the others nor reaches the caller, so the second change counts 2 more and gives 4.
TEST_F(ParameterTest, AListenerRunsBeforeSetValueReturnsOncePerCopy) {
    lua(R"lua(
        count = 0
        knob:addListener("count = count + 1")
        knob:addListener("count = count + 1")
        knob:addListener(7)                      -- a number is a text too
        knob:setValue(0.3)
        same(count, 2)
        knob:addListener("this is not lua")
        knob:addListener("error('a failing listener')")
        knob:setValue(0.4)
        same(count, 4, "failing listeners change nothing")
        fails("function arguments mismatch", knob.addListener, knob, {})
    )lua");
    // A change made by the program runs them too, on this thread.
    parameterOf(rig, rig.knob)->setValue(0.6f);
    // 4 from before plus one run of each working copy. No pump is needed, because the change was
    // made outside an audio scope.
    lua("same(count, 6)");
}

// A listener lives as long as the object table it was added to, not as long as the parameter. The
// program can still change the parameter after the script has dropped its knob, but then nothing
// runs.
TEST_F(ParameterTest, ListenersEndWhenTheirObjectIsCollected) {
    lua(R"lua(
        count = 0
        local other = volume1:getParameters()[1]
        other:addListener("count = count + 100")
        other = nil
        knob:addListener("count = count + 1")
    )lua");
    // The global knob still refers to its object, so its listener survives this collection and
    // counts the next change.
    rig.collect();
    parameterOf(rig, rig.knob)->setValue(0.2f);
    EXPECT_EQ(rig.global("count"), "1");
    rig.run("knob = nil");
    rig.collect();
    parameterOf(rig, rig.knob)->setValue(0.3f);
    EXPECT_EQ(rig.global("count"), "1") << "the knob object has gone, with its listener";
}

// The listeners add 1 and 10, so the total shows which of them ran: 11 is one run of each, and a
// second round would give 22.
TEST_F(ParameterTest, ChangesOnTheAudioThreadRunTheListenersOnTheGuiThreadOnce) {
    lua("count = 0 knob:addListener('count = count + 1') knob:addListener('count = count + 10')");
    const auto parameter = parameterOf(rig, rig.knob);
    std::thread audio([&] {
        tarsel::com::audioHandoff::AudioScope scope;
        for (int i = 0; i < 50; ++i) parameter->setValue(static_cast<float>(i) / 50.0f);
    });
    audio.join();
    EXPECT_EQ(rig.global("count"), "0") << "nothing ran on the audio thread";
    rig.circuit.screen.pump().advance(50ms);
    EXPECT_EQ(rig.global("count"), "11") << "each listener once for all fifty changes";
    // A second advance without a new change must run nothing, which shows that no further run was
    // left waiting.
    rig.circuit.screen.pump().advance(50ms);
    EXPECT_EQ(rig.global("count"), "11");
}

// setValue runs listeners on the calling thread and needs the script lock for them. When another
// thread keeps the lock past the timeout, the listener is left out, setValue does not throw, and
// the new value stays.
TEST_F(ParameterTest, AListenerThatCannotHaveTheLockIsSkippedAndTheChangeStands) {
    lua("count = 0 knob:addListener('count = count + 1')");
    const auto parameter = parameterOf(rig, rig.knob);
    // Shortens the wait for the lock, which the change below has to sit out in full.
    tarsel::com::testing::ShortLockTimeouts shortly(30ms);
    std::promise<void> held, done;
    std::thread owner([&] {
        const std::shared_ptr<void> lock = rig.context().lockProvider();
        held.set_value();
        done.get_future().wait();
    });
    // Waits until the owner really has the lock; otherwise the listener could still run.
    held.get_future().wait();
    EXPECT_NO_THROW(parameter->setValue(0.9f));
    EXPECT_FLOAT_EQ(parameter->getValue(), 0.9f);
    done.set_value();
    // The owner's lock is released when its function ends, so after the join the next change can
    // get it.
    owner.join();
    // The skipped run is not made up for later: the count stays 0 here, and the next change brings
    // it to 1, not 2.
    EXPECT_EQ(rig.global("count"), "0");
    parameter->setValue(0.8f);
    EXPECT_EQ(rig.global("count"), "1") << "the next change runs it again";
}

}  // namespace parameterObjectTest
}  // namespace gwl::scripts::objects
