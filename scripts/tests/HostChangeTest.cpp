// ctest-label: subsystem-6
// The host hears of every edit that changes the saved circuit, as a real host learns it
// (audioMasterUpdateDisplay): a processor added, wired, removed, a knob added and turned by hand,
// a parameter connection made and removed, the view's nodes moved with the mouse, a script's
// persistent data set. Each edit reaches the host once, a little later, never on the audio thread;
// what changes nothing, and a state the host loads itself, tell it nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/ParameterKnobs.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/ui/GwlSelectionMouseListener.h"
#include "gui/testing/ControllerRig.h"
#include "gui/testing/KnobControl.h"
#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "processing/HostChangeNotice.h"
#include "processing/IModelController.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/ProcessorAdapter.h"
#include "processing/parameter/HasParameter.h"
#include "processing/testing/PeerProcess.h"
#include "scripts/PluginScriptCtrl.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/testing/WindowRig.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GwlParameter;
using gwl::processing::HostChangeNotice;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::events::MouseEvent;

/// A plain component standing for a node of the view.
struct Member : AComponent {};

struct HostChange : ::testing::Test {
    tarsel::glint::components::testing::WindowRig screen{
        tarsel::glint::components::testing::WindowRig::Screen::Headless};
    gwl::gui::testkit::InstalledKnobControl control;
    gwl::gui::testkit::ControllerRig rig;
    std::shared_ptr<tarsel::glint::components::Window> window;

    HostChange() {
        window = screen.makeWindow(Rectangle(0, 0, 800, 600));
        rig.view->setBounds(Rectangle(0, 0, 800, 600));
        window->getContentPane()->add(rig.view);
        screen.show();
    }

    int told() const { return rig.host.displayUpdates.load(); }

    /// The host hears of what `edit` does exactly once, and of nothing more a while later. The
    /// changes of one gathering are told once: an edit whose steps the machine spread over more
    /// than one gathering (a loaded machine, or ThreadSanitizer, takes the thread away between
    /// two steps of a drag) is told once for each gathering it spans, at most.
    void expectToldOnce(const char* what, const std::function<void()>& edit) {
        SCOPED_TRACE(what);
        const int before = told();
        const auto started = std::chrono::steady_clock::now();
        edit();
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(processing::testkit::eventually([&] { return told() > before; }, 5s)) << "the host was not told";
        std::this_thread::sleep_for(4 * HostChangeNotice::gathering);
        const int gatherings = 1 + static_cast<int>(took / HostChangeNotice::gathering);
        if (gatherings == 1) {
            EXPECT_EQ(told(), before + 1);
        } else {
            EXPECT_GE(told(), before + 1);
            EXPECT_LE(told(), before + gatherings)
                << "the edit took " << std::chrono::duration<double, std::milli>(took).count() << " ms";
        }
    }
    void expectNotTold(const char* what, const std::function<void()>& edit) {
        SCOPED_TRACE(what);
        const int before = told();
        edit();
        std::this_thread::sleep_for(4 * HostChangeNotice::gathering);
        EXPECT_EQ(told(), before);
    }
    static MouseEvent at(const std::shared_ptr<AComponent>& target, int type, const Point2D& onScreen) {
        return MouseEvent(target, target->pointFromScreen(onScreen), MouseEvent::BUTTON_LEFT, type);
    }
};

TEST_F(HostChange, EveryKindOfEditReachesTheHostOnceAndNeverOnTheAudioThread) {
    // Audio and the host's own loading change nothing the host does not know.
    expectNotTold("blocks and a chunk the host loads", [&] {
        std::vector<float> left(64, 0.25f), right(64, 0.25f), outLeft(64), outRight(64);
        float* in[] = {left.data(), right.data()};
        float* out[] = {outLeft.data(), outRight.data()};
        for (int b = 0; b < 4; ++b) rig.host.process(in, out, 64);
        const auto saved = rig.host.getChunk();
        ASSERT_FALSE(saved.empty());
        EXPECT_NE(rig.host.setChunk(saved), 0);
    });
    auto model = rig.model();
    std::shared_ptr<gwl::processing::IProcessor> volume;
    expectToldOnce("processor added", [&] { volume = model->createNode("gwl.processing.internal.Volume", false); });
    ASSERT_TRUE(volume);
    std::shared_ptr<gwl::processing::IConnection> wire;
    expectToldOnce("wired", [&] {
        wire = model->connectNodes(model->getEntryNode(), volume->getInput(0));
        ASSERT_TRUE(wire);
    });
    // A knob on a node of the view, as the controller adds one.
    auto node = gwl::gui::components::GwlConcreteProcessor<gwl::gui::components::processorTypes::Volume>::create();
    rig.view->addComponent(node, 4.0f, false);
    std::shared_ptr<GwlParameter> knob;
    expectToldOnce("parameter knob added", [&] {
        knob = std::dynamic_pointer_cast<GwlParameter>(
            gwl::gui::parameterKnobs::addParameterKnob(rig.view, node, model->getHostParameter(3)));
    });
    ASSERT_TRUE(knob);
    expectToldOnce("knob turned", [&] {
        // A drag turns the knob in many steps: one edit to the host.
        for (int step = 1; step <= 10; ++step) knob->getRangeModel()->setValue(0.05 * step);
    });

    auto member = AComponent::create<Member>();
    member->setBounds(Rectangle(0, 0, 40, 40));
    rig.view->addComponent(member, 4.0f, false);
    rig.view->getSelection()->add(member, Point2D(100, 100));
    expectToldOnce("view moved", [&] {
        gwl::gui::components::ui::GwlSelectionMouseListener listener;
        auto frame = rig.view->getSelection();
        const Point2D press = frame->pointToScreen(Point2D(10, 10));
        listener.onMouseEvent(nullptr, at(frame, MouseEvent::GLINT_MOUSE_PRESSED, press));
        for (int step = 1; step <= 10; ++step)
            listener.onMouseEvent(nullptr,
                                  at(frame, MouseEvent::GLINT_MOUSE_DRAGGED, Point2D(press.x() + 3 * step, press.y())));
    });

    gwl::scripts::installScriptCtrlFactory();
    auto scripts = std::dynamic_pointer_cast<gwl::scripts::PluginScriptCtrl>(rig.plug().getScriptCtrl());
    ASSERT_TRUE(scripts);
    expectToldOnce("script data set", [&] { scripts->setPersistValues("colour", {"blue", "green"}); });
    expectNotTold("the same script data again", [&] { scripts->setPersistValues("colour", {"blue", "green"}); });

    // A parameter connection, made and then removed as the user removes it in the view.
    gwl::gui::testkit::Made madeVolume{volume, nullptr};
    auto owner = std::dynamic_pointer_cast<::processing::parameter::HasParameter>(
        std::dynamic_pointer_cast<gwl::processing::ProcessorAdapter>(volume)->getProcessAdapter());
    ASSERT_TRUE(owner);
    madeVolume.parameter = owner->getParameter(0);
    gwl::gui::testkit::Connected connected;
    expectToldOnce("parameters connected",
                   [&] { connected = gwl::gui::testkit::connectHostParameter(rig.plug(), 5, madeVolume); });
    ASSERT_TRUE(connected);
    auto shown = gwl::gui::components::GwlConcreteProcessor<gwl::gui::components::processorTypes::Volume>::create();
    rig.view->addComponent(shown, 4.0f, false);
    ASSERT_TRUE(rig.map()->registerPair(shown, connected.model));
    expectToldOnce("parameter connection removed", [&] { gwl::gui::GwlControl().removeComponents(rig.view, shown); });

    expectToldOnce("processor removed", [&] { ASSERT_TRUE(model->removeProcessor(volume)); });

    // A change noted on the audio thread reaches the host from another thread.
    expectToldOnce("a change noted on the audio thread", [&] {
        std::thread([&] {
            const tarsel::com::audioHandoff::AudioScope audio;
            rig.plug().noteStateChanged();
        }).join();
    });
    EXPECT_EQ(rig.host.displayUpdatesOnAudioThread.load(), 0);
    EXPECT_EQ(rig.plug().hostToldOfChanges(), static_cast<std::uint64_t>(told()));
}

}  // namespace
