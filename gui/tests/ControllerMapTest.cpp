// ctest-label: subsystem-18
// The circuit controller's lookups: from a circuit view to its instance's model controller and
// view-model map, and from a component to the model object of the kind the caller expects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/ControllerMap.h"
#include "gui/components/GwlParameter.h"
#include "gui/testing/ControllerRig.h"
#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"

namespace gwl::gui {
namespace {

using components::GwlConcreteParameter;
using components::contollerTypes::StdKnob;

// Runs f and flattens a tarsel exception into "file:line text", so one string comparison checks
// both the place of the throw and its message, for example "gui/GwlControl:91 IModelController ==
// NULL". An exception of another type is not caught here and fails the test.
template <class F>
std::string thrownBy(F&& f) {
    try {
        f();
    } catch (const tarsel::com::Exception& e) {
        return e.file + ":" + e.line + " " + e.what();
    }
    return "nothing thrown";
}

TEST(ControllerMap, AViewOutsideTheRegistryHasNoControllerMap) {
    testkit::ControllerRig rig;
    auto map = getControllerMap(rig.view);
    EXPECT_EQ(map.first, rig.model());
    EXPECT_EQ(map.second, rig.map());

    rig.unregisterView();
    EXPECT_THROW(getControllerMap(rig.view), __ControllerMapEx);
    EXPECT_EQ(thrownBy([&] { getControllerMap(rig.view); }), "gui/GwlControl:91 IModelController == NULL");
    auto knob = GwlConcreteParameter<StdKnob>::create();
    // The same missing registration surfaces differently here: the component lookup reports its
    // own failure from 226, not the text from 91 that getControllerMap gives.
    EXPECT_EQ(thrownBy([&] { getModelObject<processing::IParameter>(rig.view, knob); }),
              "gui/GwlControl:226 access to IViewModelMap failed");
}

TEST(ControllerMap, AComponentGivesItsModelObjectOnlyAsTheKindItIs) {
    testkit::ControllerRig rig;
    auto knob = GwlConcreteParameter<StdKnob>::create();
    // The view is registered now, so the lookup gets past the map and stops at 231 because the
    // knob has no pair yet.
    EXPECT_EQ(thrownBy([&] { getModelObject<processing::IParameter>(rig.view, knob); }),
              "gui/GwlControl:231 related modelobject == NULL");

    auto parameter = rig.model()->createParameter();
    ASSERT_TRUE(rig.map()->registerPair(knob, parameter));
    EXPECT_EQ(getModelObject<processing::IParameter>(rig.view, knob), parameter);
    // The pair is found, so only the kind is left to fail: a parameter is no IProcessor.
    EXPECT_EQ(thrownBy([&] { getModelObject<processing::IProcessor>(rig.view, knob); }),
              "gui/GwlControl:237 accessing to model object failed.");
}

}  // namespace
}  // namespace gwl::gui
