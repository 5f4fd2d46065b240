// ctest-label: subsystem-6
// The table from a circuit view to its plug-in object: every lookup of a registered view, of a view
// that is not (or no longer) registered, the replacement of an instance's view, the removal when
// the instance goes, and lookups from other threads while the GUI thread registers views and the
// host destroys instances.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/components/GwlCircuidView.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/FakeScriptCtrl.h"
#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/IViewModelMap.h"
#include "processing/PlugViewRegistry.h"

namespace gwl::gui {
namespace {

using components::GwlCircuidView;
using ViewPtr = std::shared_ptr<GwlCircuidView>;

std::atomic<int> controllersMade{0};

std::shared_ptr<processing::IScriptCtrl> makeFakeController() {
    controllersMade.fetch_add(1);
    return std::make_shared<testkit::FakeScriptCtrl>();
}

/// Installs a script controller factory for the test and takes it away afterwards.
struct ScriptControllers {
    ScriptControllers() { processing::GridwellPlug::setScriptCtrlFactory(&makeFakeController); }
    ~ScriptControllers() { processing::GridwellPlug::setScriptCtrlFactory(nullptr); }
};

/// What each lookup answers for a view: whether it found the instance, and that the answers are
/// the instance's own.
struct Lookups {
    processing::GridwellPlug* plug;
    std::shared_ptr<processing::IModelController> model;
    std::shared_ptr<processing::IViewModelMap> map;
    std::shared_ptr<processing::IScriptCtrl> script;
};

Lookups lookUp(const ViewPtr& view) {
    return Lookups{processing::getPlugOfView(view), processing::getModelControllerOfView(view),
                   processing::getViewModelMapOfView(view), processing::getScriptCtrlOfView(view)};
}

void expectNothingFound(const ViewPtr& view, const std::string& why) {
    const Lookups found = lookUp(view);
    EXPECT_EQ(found.plug, nullptr) << why;
    EXPECT_EQ(found.model, nullptr) << why;
    EXPECT_EQ(found.map, nullptr) << why;
    EXPECT_EQ(found.script, nullptr) << why;
}

TEST(PlugViewRegistry, ARegisteredViewLeadsToEveryPartOfItsInstance) {
    ScriptControllers scripts;
    testkit::ShellHost host;
    host.start();
    testkit::CircuitViewRig circuit;
    const ViewPtr view = circuit.makeView();
    processing::registerPlugView(&host.plug(), view);

    const int madeBefore = controllersMade.load();
    const Lookups found = lookUp(view);
    EXPECT_EQ(found.plug, &host.plug());
    EXPECT_EQ(found.model, host.plug().getModelController());
    EXPECT_NE(found.model, nullptr);
    EXPECT_EQ(found.map, host.plug().getViewModelMap());
    EXPECT_NE(found.map, nullptr);
    // The script controller is made on demand, once, and is the instance's own.
    ASSERT_NE(found.script, nullptr);
    EXPECT_EQ(controllersMade.load(), madeBefore + 1);
    EXPECT_EQ(processing::getScriptCtrlOfView(view), found.script);
    EXPECT_EQ(host.plug().findScriptCtrl(), found.script);
    EXPECT_EQ(controllersMade.load(), madeBefore + 1);

    processing::unregisterPlugView(view);
    expectNothingFound(view, "after the editor let go of it");
}

TEST(PlugViewRegistry, ViewsThatBelongToNoInstanceFindNothing) {
    testkit::CircuitViewRig circuit;
    expectNothingFound(nullptr, "no view");
    expectNothingFound(circuit.makeView(), "a view never registered");
    // Registering nothing, or for nobody, enters nothing.
    const ViewPtr view = circuit.makeView();
    processing::registerPlugView(nullptr, view);
    expectNothingFound(view, "registered for no instance");
    processing::unregisterPlugView(nullptr);
    processing::removePlugFromRegistry(nullptr);
}

TEST(PlugViewRegistry, EachInstanceAndEachViewHasOneEntry) {
    testkit::ShellHost first, second;
    first.start();
    second.start();
    testkit::CircuitViewRig circuit;
    const ViewPtr older = circuit.makeView(), newer = circuit.makeView();

    processing::registerPlugView(&first.plug(), older);
    processing::registerPlugView(&first.plug(), newer);
    EXPECT_EQ(processing::getPlugOfView(older), nullptr) << "an instance is found only through its newest view";
    EXPECT_EQ(processing::getPlugOfView(newer), &first.plug());

    // The same view given to another instance leaves the first one without a view.
    processing::registerPlugView(&second.plug(), newer);
    EXPECT_EQ(processing::getPlugOfView(newer), &second.plug());
    processing::registerPlugView(&first.plug(), older);
    EXPECT_EQ(processing::getPlugOfView(older), &first.plug());
    EXPECT_EQ(processing::getPlugOfView(newer), &second.plug()) << "the other instance keeps its view";

    processing::unregisterPlugView(older);
    processing::unregisterPlugView(newer);
}

TEST(PlugViewRegistry, AnInstanceThatGoesTakesItsEntryAndReleasesItsView) {
    testkit::CircuitViewRig circuit;
    std::weak_ptr<GwlCircuidView> weak;
    ViewPtr kept;
    {
        testkit::ShellHost host;
        host.start();
        ViewPtr view = circuit.makeView();
        weak = view;
        processing::registerPlugView(&host.plug(), view);
        kept = circuit.makeView();
        view.reset();
        EXPECT_FALSE(weak.expired()) << "the registry keeps a registered view alive";
    }
    EXPECT_TRUE(weak.expired()) << "the view outlived the instance that showed it";
    expectNothingFound(kept, "a view of no instance");
}

TEST(PlugViewRegistry, LookupsFromOtherThreadsMeetRegistrationsAndInstancesThatGo) {
    // Threads that look views up (the chunk's thread, script threads) while the GUI thread
    // registers and drops views and the host destroys instances: every answer is either nothing
    // or a part of an instance that is still whole, which the reader then uses (an answer from an
    // instance that is going is a use after free, which the sanitizer builds report).
    testkit::CircuitViewRig circuit;
    constexpr int rounds = 40;
    std::vector<ViewPtr> views;
    for (int i = 0; i < 4; ++i) views.push_back(circuit.makeView());
    std::atomic<bool> done{false};
    std::atomic<int> found{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!done.load()) {
                for (const ViewPtr& view : views) {
                    if (const auto map = processing::getViewModelMapOfView(view)) {
                        found.fetch_add(1);
                        EXPECT_LT(map->size(), 1000u);
                    }
                    if (const auto model = processing::getModelControllerOfView(view)) {
                        EXPECT_GE(model->getNumHostParameters(), 0);
                    }
                }
            }
        });
    }
    for (int round = 0; round < rounds; ++round) {
        testkit::ShellHost host;
        host.start();
        for (const ViewPtr& view : views) processing::registerPlugView(&host.plug(), view);
        processing::registerPlugView(&host.plug(), views[round % views.size()]);
        if (round % 2 == 0) processing::unregisterPlugView(views[round % views.size()]);
        // The instance goes with its view still registered half of the time.
    }
    done.store(true);
    for (std::thread& reader : readers) reader.join();
    EXPECT_GT(found.load(), 0) << "the readers never met a registered view";
    for (const ViewPtr& view : views) EXPECT_EQ(processing::getPlugOfView(view), nullptr);
}

}  // namespace
}  // namespace gwl::gui
