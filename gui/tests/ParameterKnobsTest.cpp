// ctest-label: subsystem-18
// Knobs bound to parameters, on the manual pump's fake clock: the test's thread is the GUI thread,
// a knob bound at 0 has its 30 ms refresh armed at 10 and ticking at 40, 70, 100 ... Automation
// comes from another thread through the plug-in's own entry, as a host's audio thread sends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/ControllerMap.h"
#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/ParameterKnobs.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/ControllerRig.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/KnobControl.h"
#include "processing/Graph.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"
#include "processing/ParameterAdapter.h"
#include "processing/parameter/Parameter.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/testing/AllocationCounter.h"
#include "tarsel/glint/components/RefreshMark.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace knobsTest {

using namespace std::chrono_literals;
using namespace gwl::gui;
using components::GwlCircuidView;
using components::GwlComponent;
using components::GwlParameter;
using gwl::processing::IParameter;
using tarsel::glint::components::ManualGuiPump;
using Knob = components::GwlConcreteParameter<components::contollerTypes::StdKnob>;
using Volume = components::GwlConcreteProcessor<components::processorTypes::Volume>;

/// Counts a knob's refreshes: each one sets the lower flag text once.
struct RefreshCounter {
    std::shared_ptr<int> count = std::make_shared<int>(0);
    boost::signals2::scoped_connection connection;
    explicit RefreshCounter(const std::shared_ptr<GwlComponent>& knob) {
        connection = knob->propertyEvents().addEventListener(
            [count = count](void*, const tarsel::com::events::PropertyChanged& event) {
                if (event.name == GwlComponent::LOWER_FLAG_TEXT_PROPERTY) ++*count;
            });
    }
    int operator*() const { return *count; }
};

/// Counts the value events of a parameter.
struct ValueEvents {
    std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
    com::events::ScopedValueChangedConnection connection;
    explicit ValueEvents(const std::shared_ptr<IParameter>& parameter) {
        connection = parameter->getValueChangedSender()->addValueChangedListener(
            [count = count](void*, const float&) { ++*count; });
    }
    int operator*() const { return count->load(); }
};

struct KnobsTest : ::testing::Test {
    ManualGuiPump pump;  // first: the test's thread becomes the GUI thread
    testkit::InstalledKnobControl control;
    testkit::ControllerRig rig;
    std::shared_ptr<Volume> node = Volume::create();

    KnobsTest() { rig.view->addComponent(node, 4.0f, false); }

    long now() const { return static_cast<long>(pump.elapsed().count()); }

    std::shared_ptr<GwlParameter> knobOf(const std::shared_ptr<IParameter>& parameter) {
        return std::dynamic_pointer_cast<GwlParameter>(
            parameterKnobs::createKnobForParameter(rig.view, node, parameter));
    }
    std::shared_ptr<IParameter> hostParameter(int index) { return rig.model()->getHostParameter(index); }

    /// The host automates from a thread of its own (inside the plug-in's audio scope).
    void automate(const std::vector<std::pair<int, float>>& changes) {
        std::thread([&] {
            const tarsel::com::audioHandoff::AudioScope audio;
            for (const auto& [index, value] : changes) rig.host.setParameter(index, value);
        }).join();
    }

    bool onPane(const std::shared_ptr<GwlComponent>& component) const {
        return rig.view->getContentPane()->isChild(component);
    }
    std::size_t paneCount() const { return rig.view->getContentPane()->getComponents().size(); }
    static double valueOf(const std::shared_ptr<GwlParameter>& knob) { return knob->getRangeModel()->getValue(); }
};

TEST_F(KnobsTest, AutomationFromAnotherThreadIsShownAtTheNextTickAndManyChangesGiveOneRefresh) {
    auto knob = knobOf(hostParameter(3));
    ASSERT_TRUE(knob);
    RefreshCounter refreshes(knob);
    pump.advanceTo(45ms);  // past the first tick at 40
    automate({{3, 0.1f}, {3, 0.2f}, {3, 0.3f}, {3, 0.75f}});
    EXPECT_EQ(valueOf(knob), 0.0);  // nothing of the knob is touched off the GUI thread
    pump.advanceTo(69ms);
    EXPECT_EQ(*refreshes, 0);
    pump.advanceTo(70ms);
    EXPECT_EQ(*refreshes, 1);
    EXPECT_EQ(valueOf(knob), static_cast<double>(0.75f));
    EXPECT_EQ(knob->getLowerFlagText(), "0.750");
    EXPECT_FALSE(parameterKnobs::isKnobEditing(knob));
    pump.advanceTo(300ms);
    EXPECT_EQ(*refreshes, 1);  // no change, no refresh
    automate({{3, 0.75f}});    // the same value again: looked at, nothing changes
    pump.advanceTo(400ms);
    EXPECT_EQ(*refreshes, 0 + 1);
}

TEST_F(KnobsTest, EachAutomatedKnobIsRefreshedOncePerTickWithItsOwnLatestValue) {
    std::vector<std::shared_ptr<GwlParameter>> knobs;
    std::vector<std::unique_ptr<RefreshCounter>> refreshes;
    for (int i = 0; i < 6; ++i) {
        knobs.push_back(knobOf(hostParameter(i)));
        refreshes.push_back(std::make_unique<RefreshCounter>(knobs.back()));
    }
    pump.advanceTo(45ms);
    std::vector<std::pair<int, float>> changes;
    for (int round = 1; round <= 10; ++round)
        for (int i = 0; i < 6; i += 2) changes.emplace_back(i, static_cast<float>(round * (i + 1)) / 100.0f);
    automate(changes);
    pump.advanceTo(70ms);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const bool automated = i % 2 == 0;
        EXPECT_EQ(**refreshes[i], automated ? 1 : 0);
        EXPECT_EQ(valueOf(knobs[i]), automated ? static_cast<double>(static_cast<float>(10 * (i + 1)) / 100.0f) : 0.0);
    }
}

TEST_F(KnobsTest, AChangeOnTheGuiThreadIsShownAtOnce) {
    auto parameter = hostParameter(0);
    auto knob = knobOf(parameter);
    RefreshCounter refreshes(knob);
    parameter->setValue(0.25f);  // a script running on the GUI thread, say
    EXPECT_EQ(*refreshes, 1);
    EXPECT_EQ(valueOf(knob), 0.25);
    EXPECT_EQ(knob->getLowerFlagText(), "0.250");
    EXPECT_EQ(knob->getUpperFlagText(), parameter->getName());
    pump.advanceTo(200ms);
    EXPECT_EQ(*refreshes, 1);  // nothing left for the tick
}

// A hosted plug-in's display text is read after its value changed (off the audio thread), a
// bridged one's comes back from the bridge: the knob's text follows it all the same.
TEST_F(KnobsTest, ADisplayTextThatComesAfterItsValueIsShownWhenItComes) {
    auto knob = knobOf(hostParameter(2));
    ASSERT_TRUE(knob);
    auto parameter = rig.plug().getGraph()->getHostParameter(2);
    pump.advanceTo(45ms);
    automate({{2, 0.5f}});
    pump.advanceTo(100ms);
    EXPECT_EQ(knob->getLowerFlagText(), "0.500");
    RefreshCounter refreshes(knob);
    std::thread([&] { parameter->setDisplay("-6.0 dB"); }).join();
    EXPECT_EQ(knob->getLowerFlagText(), "0.500");  // nothing of the knob is touched off the GUI thread
    pump.advanceTo(200ms);
    EXPECT_EQ(knob->getLowerFlagText(), "-6.0 dB");
    EXPECT_EQ(*refreshes, 1);
    parameter->setDisplay("-7.5 dB");  // on the GUI thread: at once
    EXPECT_EQ(knob->getLowerFlagText(), "-7.5 dB");
    parameter->setDisplay("-7.5 dB");  // the same text again tells nobody
    pump.advanceTo(300ms);
    EXPECT_EQ(*refreshes, 2);
}

// A closed editor's knobs stay alive (the view-model map holds them) but must not keep the refresh
// timer ticking; shown again, a knob shows at once what its parameter became meanwhile. That a
// hidden knob no longer listens shows in a change on the GUI thread, which a listening knob shows
// at once. (Whether the shared timer stops cannot be told here: in the whole-program run, nodes of
// earlier tests may still hold marks of its period.)
TEST_F(KnobsTest, AHiddenKnobStopsListeningAndShowsThePresentValueWhenShownAgain) {
    using tarsel::glint::RefreshMark;
    const auto root = tarsel::glint::components::RootPane::create();  // always showing
    root->getContentPane()->add(rig.view);
    auto automated = knobOf(hostParameter(4));
    auto scripted = knobOf(hostParameter(6));
    ASSERT_TRUE(automated && scripted);
    ASSERT_TRUE(automated->isShowing());
    EXPECT_TRUE(RefreshMark::isTimerRunning(parameterKnobs::refreshPeriod));
    pump.advanceTo(45ms);

    root->getContentPane()->remove(rig.view);  // as the editor's close takes it out of its window
    RefreshCounter refreshes(automated);
    automate({{4, 0.6f}});
    hostParameter(6)->setValue(0.3f);  // on the GUI thread, while hidden
    pump.advanceTo(300ms);
    EXPECT_EQ(*refreshes, 0);
    EXPECT_EQ(valueOf(automated), 0.0);
    EXPECT_EQ(valueOf(scripted), 0.0);

    root->getContentPane()->add(rig.view);
    EXPECT_EQ(*refreshes, 1);  // at once, not at a tick
    EXPECT_EQ(valueOf(automated), static_cast<double>(0.6f));
    EXPECT_EQ(automated->getLowerFlagText(), "0.600");
    EXPECT_EQ(valueOf(scripted), static_cast<double>(0.3f));
    EXPECT_EQ(scripted->getLowerFlagText(), "0.300");
    EXPECT_TRUE(RefreshMark::isTimerRunning(parameterKnobs::refreshPeriod));
    // And it follows its parameter again.
    automate({{4, 0.8f}});
    hostParameter(6)->setValue(0.4f);
    EXPECT_EQ(valueOf(scripted), static_cast<double>(0.4f));
    pump.advanceTo(400ms);
    EXPECT_EQ(valueOf(automated), static_cast<double>(0.8f));
    EXPECT_EQ(*refreshes, 2);
    // A knob taken out of the shown view (by an edit) is hidden too.
    rig.view->remove(scripted);
    hostParameter(6)->setValue(0.5f);
    EXPECT_EQ(valueOf(scripted), static_cast<double>(0.4f));
    rig.view->remove(automated);
}

// The whole road through the real editor: a knob's value changed while the editor was closed (by
// the host's automation or on the GUI thread) is on the knob when the editor opens again.
TEST(KnobsOfAClosedEditor, AValueChangedWhileClosedIsOnTheKnobWhenTheEditorOpensAgain) {
    for (const bool fromAnotherThread : {true, false}) {
        SCOPED_TRACE(fromAnotherThread ? "automated" : "on the GUI thread");
        testkit::EditorRig rig;
        ASSERT_EQ(rig.open(), 1);
        auto view = rig.editor().getCurrentView();
        auto node = std::dynamic_pointer_cast<components::GwlProcessorNode>(
            components::GwlComponentFactory::instance(view).getProcessorCreator("internal.Volume")(view));
        ASSERT_TRUE(node);
        GwlControl::instance(view)->addProcessor(view, node);
        auto map = rig.host.plug().getViewModelMap();
        auto processor = std::dynamic_pointer_cast<gwl::processing::IProcessor>(map->getModelObject(node));
        ASSERT_TRUE(processor);
        gwl::processing::ModelObject::ParameterList parameters;
        processor->getParameters("*", parameters);
        ASSERT_FALSE(parameters.empty());
        const auto parameter = std::dynamic_pointer_cast<IParameter>(parameters[0]);
        ASSERT_TRUE(parameter && std::dynamic_pointer_cast<GwlParameter>(map->getViewObject(parameter)));
        const float before = parameter->getValue();
        const float changed = before < 0.5f ? 0.85f : 0.15f;
        rig.settle();
        rig.close();

        if (fromAnotherThread)
            std::thread([&] {
                const tarsel::com::audioHandoff::AudioScope audio;
                parameter->setValue(changed);
            }).join();
        else
            parameter->setValue(changed);
        rig.settle();
        ASSERT_EQ(rig.open(), 1);
        const auto shown = std::dynamic_pointer_cast<GwlParameter>(map->getViewObject(parameter));
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isShowing());
        EXPECT_EQ(shown->getRangeModel()->getValue(), static_cast<double>(changed));
        EXPECT_EQ(shown->getLowerFlagText(), parameter->getDisplay());
        rig.close();
    }
}

TEST_F(KnobsTest, TurningTheKnobWritesTheParameterButNotAnOutputParameter) {
    struct Case {
        const char* name;
        bool output;
    };
    for (const Case& c : {Case{"a parameter", false}, Case{"an output parameter", true}}) {
        SCOPED_TRACE(c.name);
        auto inner = processing::parameter::Parameter::create(0);
        inner->setValue(0.5f);
        inner->setReadOnly(c.output);
        std::shared_ptr<IParameter> parameter = gwl::processing::ParameterAdapter::create(inner);
        auto knob = knobOf(parameter);
        ASSERT_TRUE(knob);
        ValueEvents events(parameter);
        EXPECT_EQ(valueOf(knob), 0.5);

        knob->getRangeModel()->setValue(0.3);  // the user turns it
        if (c.output) {
            EXPECT_EQ(parameter->getValue(), 0.5f);
            EXPECT_EQ(*events, 0);
            EXPECT_EQ(valueOf(knob), 0.3);  // until the parameter's next change
            inner->setValue(0.7f);          // the processor produces a value
            EXPECT_EQ(valueOf(knob), static_cast<double>(0.7f));
            EXPECT_EQ(knob->getLowerFlagText(), "0.700");
        } else {
            EXPECT_EQ(parameter->getValue(), 0.3f);
            EXPECT_EQ(*events, 1);  // the refresh that followed was not written back
            EXPECT_EQ(valueOf(knob), static_cast<double>(0.3f));
            EXPECT_EQ(knob->getLowerFlagText(), "0.300");
        }
        EXPECT_FALSE(parameterKnobs::isKnobEditing(knob));
    }
}

TEST_F(KnobsTest, AValueOutsideTheKnobsRangeShowsTheNearestEndAndItsOwnText) {
    auto inner = processing::parameter::Parameter::create(0);
    inner->max = 4.0f;
    std::shared_ptr<IParameter> parameter = gwl::processing::ParameterAdapter::create(inner);
    auto knob = knobOf(parameter);
    RefreshCounter refreshes(knob);
    ValueEvents events(parameter);
    for (int i = 1; i <= 3; ++i) {
        parameter->setValue(2.0f);
        EXPECT_EQ(valueOf(knob), 1.0);
        EXPECT_EQ(knob->getLowerFlagText(), "2.000");
        EXPECT_EQ(*refreshes, i);  // the knob never equals the parameter: every event refreshes
    }
    EXPECT_EQ(*events, 3);  // the clamped knob wrote nothing back
    EXPECT_EQ(parameter->getValue(), 2.0f);
}

TEST_F(KnobsTest, ANewKnobHasItsFlagTextsPairAndConnectionFromItsOwner) {
    auto parameter = hostParameter(7);
    parameter->setValue(0.125f);
    const std::size_t before = paneCount();
    auto knob = parameterKnobs::addParameterKnob(rig.view, node, parameter);
    ASSERT_TRUE(knob);
    EXPECT_EQ(paneCount(), before + 3);  // flag, connection, knob
    EXPECT_EQ(GwlCircuidView::zOf(knob, -1), 3.0f);
    EXPECT_EQ(knob->getUpperFlagText(), parameter->getName());
    EXPECT_EQ(knob->getName(), parameter->getName());
    EXPECT_EQ(knob->getLowerFlagText(), "0.125");
    EXPECT_EQ(rig.map()->getModelObject(knob), parameter);
    EXPECT_EQ(valueOf(std::static_pointer_cast<GwlParameter>(knob)), 0.125);
    int flags = 0, connections = 0;
    for (const auto& weak : rig.view->getContentPane()->getComponents()) {
        auto child = weak.lock();
        if (auto flag = std::dynamic_pointer_cast<components::GwlFlag>(child); flag && flag->getTarget() == knob) {
            ++flags;
            EXPECT_EQ(GwlCircuidView::zOf(flag, -1), 1.0f);
        }
        using Joining = components::GwlConcreteConnection<components::connectionTypes::ProcessorParameter>;
        if (auto joining = std::dynamic_pointer_cast<Joining>(child)) {
            ++connections;
            EXPECT_EQ(joining->getSource(), node);
            EXPECT_EQ(joining->getTarget(), knob);
            EXPECT_EQ(GwlCircuidView::zOf(joining, -1), 5.0f);
        }
    }
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(connections, 1);
    const auto& selected = rig.view->getSelection()->getSelected();
    EXPECT_TRUE(std::any_of(selected.begin(), selected.end(), [&](const auto& s) { return s.lock() == knob; }));
    EXPECT_TRUE(rig.view->getSelection()->isVisible());
}

TEST_F(KnobsTest, ARefusedKnobLeavesNothingBehind) {
    auto parameter = hostParameter(1);
    ASSERT_TRUE(knobOf(parameter));
    struct Case {
        const char* name;
        std::shared_ptr<GwlComponent> owner;
        std::shared_ptr<IParameter> parameter;
    };
    const std::vector<Case> cases = {
        {"the parameter has a knob already", node, parameter},
        {"the owner is a flag", components::GwlFlag::create(), hostParameter(2)},
        {"no owner", nullptr, hostParameter(2)},
        {"no parameter", node, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t components = paneCount(), pairs = rig.map()->size();
        rig.view->getSelection()->clearSelection();
        EXPECT_FALSE(parameterKnobs::addParameterKnob(rig.view, c.owner, c.parameter));
        EXPECT_EQ(paneCount(), components);
        EXPECT_EQ(rig.map()->size(), pairs);
        EXPECT_TRUE(rig.view->getSelection()->isVisible());  // shown all the same
    }
}

TEST_F(KnobsTest, AKnobThatCannotBeBoundIsTakenOutAgain) {
    auto parameter = hostParameter(4);
    const std::size_t components = paneCount(), pairs = rig.map()->size();
    control.control->failBinding = true;
    EXPECT_THROW(parameterKnobs::createKnobForParameter(rig.view, node, parameter), std::runtime_error);
    EXPECT_EQ(paneCount(), components);
    EXPECT_EQ(rig.map()->size(), pairs);
    EXPECT_FALSE(rig.map()->getViewObject(parameter));
    control.control->failBinding = false;
    EXPECT_TRUE(knobOf(parameter));  // nothing left that refuses the next one

    auto unpaired = Knob::create();
    EXPECT_THROW(parameterKnobs::addKnob(rig.view, unpaired), tarsel::com::exceptions::IllegalStateException);
    EXPECT_FALSE(onPane(unpaired));

    rig.unregisterView();
    EXPECT_THROW(parameterKnobs::createKnobForParameter(rig.view, node, hostParameter(6)), __ControllerMapEx);
    EXPECT_EQ(paneCount(), components + 3);
}

TEST_F(KnobsTest, AddKnobBindsAPairedKnobAndSelectsIt) {
    auto parameter = rig.model()->createParameter();
    parameter->setValue(0.6f);
    auto knob = Knob::create();
    ASSERT_TRUE(rig.map()->registerPair(knob, parameter));
    rig.view->getSelection()->clearSelection();
    parameterKnobs::addKnob(rig.view, knob);
    EXPECT_TRUE(onPane(knob));
    EXPECT_EQ(GwlCircuidView::zOf(knob, -1), 3.0f);
    EXPECT_EQ(valueOf(knob), static_cast<double>(0.6f));
    EXPECT_EQ(rig.view->getSelection()->getSelected().size(), 1u);
    EXPECT_TRUE(rig.view->getSelection()->isVisible());
    parameter->setValue(0.2f);
    EXPECT_EQ(valueOf(knob), static_cast<double>(0.2f));
}

TEST_F(KnobsTest, WhenTheModelRemovesTheParameterItsKnobLeavesMapAndView) {
    auto parameter = rig.model()->createParameter();
    auto knob = knobOf(parameter);
    ASSERT_TRUE(onPane(knob));
    EXPECT_TRUE(parameter->remove(rig.model()));
    EXPECT_FALSE(onPane(knob));
    EXPECT_FALSE(rig.map()->getModelObject(knob));
    EXPECT_FALSE(rig.map()->getViewObject(parameter));
    // A removal while the view is no longer registered (the editor closed) changes nothing.
    auto other = rig.model()->createParameter();
    auto otherKnob = knobOf(other);
    rig.unregisterView();
    EXPECT_TRUE(parameterKnobs::removeFromView(rig.view, other));
    EXPECT_TRUE(onPane(otherKnob));
    EXPECT_TRUE(parameterKnobs::removeFromView(std::weak_ptr<GwlCircuidView>(), other));
}

TEST_F(KnobsTest, BindingAgainReplacesTheListenersAndTheyEndWithTheKnob) {
    auto parameter = hostParameter(5);
    auto knob = knobOf(parameter);
    ValueEvents events(parameter);
    control.control->connectModelListeners(rig.view, knob);  // as a reopened view does
    control.control->connectModelListeners(rig.view, knob);
    knob->getRangeModel()->setValue(0.4);
    EXPECT_EQ(*events, 1);  // one listener wrote, once

    std::weak_ptr<GwlParameter> watch = knob;
    const std::size_t components = paneCount();
    rig.view->remove(knob);  // its flag follows; its connection is removed through the controller
    EXPECT_EQ(control.control->removals, 1);
    EXPECT_EQ(paneCount(), components - 3);
    rig.map()->unregisterPair(knob, parameter);
    rig.view->getSelection()->clearSelection();
    knob.reset();
    ASSERT_TRUE(watch.expired());  // nothing of the binding keeps the knob alive
    // Its removal listener went with it: a removal of the parameter now leaves another view of it
    // alone.
    auto stranger = Knob::create();
    ASSERT_TRUE(rig.map()->registerPair(stranger, parameter));
    EXPECT_TRUE(parameter->confirmRemoval());
    EXPECT_EQ(rig.map()->getModelObject(stranger), parameter);
    automate({{5, 0.9f}});
    parameter->setValue(0.1f);
    pump.advanceTo(200ms);
    EXPECT_EQ(parameter->getValue(), 0.1f);
}

TEST_F(KnobsTest, AutomationAllocatesNothingOnItsThread) {
    std::vector<std::shared_ptr<GwlParameter>> knobs;
    for (int i = 0; i < 16; ++i) knobs.push_back(knobOf(hostParameter(i)));
    long allocations = -1;
    std::thread([&] {
        const tarsel::com::audioHandoff::AudioScope audio;
        allocations = tarsel::com::testing::allocationCounter::countOnThisThread([&] {
            for (int round = 0; round < 100; ++round)
                for (int i = 0; i < 16; ++i) rig.host.setParameter(i, static_cast<float>(round) / 100.0f);
        });
    }).join();
    EXPECT_EQ(allocations, 0);
    pump.advanceTo(100ms);
    EXPECT_EQ(valueOf(knobs[15]), static_cast<double>(0.99f));
}

// The GUI thread makes and drops knobs of parameters that another thread automates all the while
// (the thread sanitizer watches this one).
TEST_F(KnobsTest, KnobsComeAndGoWhileTheirParametersAreAutomated) {
    std::atomic<bool> done{false};
    std::thread host([&] {
        const tarsel::com::audioHandoff::AudioScope audio;
        for (int step = 0; !done.load(); ++step)
            rig.host.setParameter(step % 8, static_cast<float>(step % 100) / 100.0f);
    });
    auto kept = knobOf(hostParameter(8));
    for (int round = 0; round < 100; ++round) {
        std::vector<std::shared_ptr<GwlParameter>> knobs;
        for (int i = 0; i < 8; ++i) knobs.push_back(knobOf(hostParameter(i)));
        pump.advance(35ms);
        for (int i = 0; i < 8; ++i) {
            rig.view->remove(knobs[i]);
            rig.map()->unregisterPair(knobs[i], hostParameter(i));
        }
        rig.view->getSelection()->clearSelection();
    }
    done.store(true);
    host.join();
    automate({{8, 0.5f}});
    pump.advance(35ms);
    EXPECT_EQ(valueOf(kept), 0.5);
}

}  // namespace knobsTest
