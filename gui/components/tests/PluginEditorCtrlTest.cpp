// ctest-label: subsystem-17
// The controller of a plug-in editor window on the headless screen with the test's clock: it
// opens the plug-in's editor in the window's plug-in view when the window has opened, idles a
// hosted editor every 10 ms until the window closes (a bridged or script editor never), stops at
// once on close, and when opening throws the window closes (and the editor with it) before the
// warning. A fixture plug-in's real editor is idled through its model object the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "gui/components/GwlPluginEditor.h"
#include "gui/components/GwlPluginEditorCtrl.h"
#include "processing/IPluginAdapter.h"
#include "processing/ModelFactory.h"
#include "processing/ModelTypeRegistry.h"
#include "processing/Plugin.h"
#include "processing/PluginAdapter.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GwlPluginEditor;
using gwl::gui::components::GwlPluginEditorCtrl;
namespace gp = gwl::processing;
namespace gtk = tarsel::glint::components;

/// A plug-in's model object that counts what the controller asks of it.
struct CountingPlugin : gp::IPluginAdapter {
    bool bridged = false, script = false, failOpen = false;
    int opened = 0, closed = 0, idles = 0;
    std::shared_ptr<gp::IPluginEditorWindow> openedIn;
    /// The size a plug-in fits its window to when its editor opens; none when unset.
    tarsel::glint::Dimension editorSize = tarsel::glint::Dimension::unset();

    void openEditor(std::shared_ptr<gp::IPluginEditorWindow> window) override {
        ++opened;
        openedIn = window;
        if (failOpen) throw std::runtime_error("no room for the editor");
        if (window && !(editorSize == tarsel::glint::Dimension::unset()))
            window->setSize(editorSize.width, editorSize.height);
    }
    void closeEditor(std::shared_ptr<gp::IPluginEditorWindow>) override { ++closed; }
    bool hasEditor() override { return true; }
    void idle() override { ++idles; }
    bool isSynth() override { return false; }
    std::string getName() const override { return "counting"; }
    std::string getLocation() override { return "counting.so"; }
    std::shared_ptr<gp::IEditorWindow> getRemoteWindow() override { return nullptr; }
    bool isBridged() override { return bridged; }
    bool isScript() override { return script; }
    std::string execute(std::string) override { return ""; }
};

/// Answers every box with the default and lets the test look at the world as the box shows.
struct WatchingDialogs : com::IDialogs {
    std::vector<com::DialogRequest> shown;
    std::function<void()> whenShown;
    com::DialogAnswer show(const com::DialogRequest& request) override {
        shown.push_back(request);
        if (whenShown) whenShown();
        return {};
    }
};

class PluginEditorCtrlOnScreen : public ::testing::Test {
protected:
    PluginEditorCtrlOnScreen() {
        gtk::setNativeBackend(screen);
        gtk::ui::UIManager::reset();
        com::setDialogs(dialogs);
    }
    ~PluginEditorCtrlOnScreen() override {
        pump.advance(200ms);
        com::setDialogs(nullptr);
        gtk::setNativeBackend(nullptr);
        gtk::ui::UIManager::reset();
    }

    /// A window for the plug-in with its controller, opened; the native window comes 50 ms later.
    std::shared_ptr<GwlPluginEditor> openWindow(const std::shared_ptr<gp::IPluginAdapter>& plugin, bool native,
                                                std::shared_ptr<GwlPluginEditorCtrl>& ctrl) {
        auto window = GwlPluginEditor::create(nullptr, native);
        window->setWindowBounds(tarsel::glint::Rectangle(20, 20, 300, 200));
        ctrl = GwlPluginEditorCtrl::create();
        ctrl->setPlugin(plugin);
        window->setController(ctrl);
        window->open();
        pump.advance(60ms);
        return window;
    }

    std::shared_ptr<gtk::HeadlessBackend> screen = gtk::HeadlessBackend::create();
    gtk::ManualGuiPump pump;
    std::shared_ptr<WatchingDialogs> dialogs = std::make_shared<WatchingDialogs>();
};

TEST_F(PluginEditorCtrlOnScreen, AHostedEditorIsIdledEvery10MsWhileOpenBridgedAndScriptOnesNever) {
    struct Case {
        const char* kind;
        bool bridged, script;
        int minIdles, maxIdles;  // in 100 ms
    } cases[] = {{"hosted", false, false, 9, 11}, {"bridged", true, false, 0, 0}, {"script", false, true, 0, 0}};
    for (const Case& c : cases) {
        auto plugin = std::make_shared<CountingPlugin>();
        plugin->bridged = c.bridged;
        plugin->script = c.script;
        std::shared_ptr<GwlPluginEditorCtrl> ctrl;
        auto window = openWindow(plugin, !c.script, ctrl);
        ASSERT_EQ(plugin->opened, 1) << c.kind;
        EXPECT_TRUE(ctrl->isEditorOpen());
        // The editor opened in the window's view for plug-ins, which has its native window.
        EXPECT_EQ(plugin->openedIn, window->getPluginWindow());
        EXPECT_TRUE(plugin->openedIn->hasNativeWindow());
        EXPECT_EQ(plugin->openedIn->getSystemHandle(), window->getSystemHandle());
        EXPECT_NE(window->getSystemHandle(), 0u);
        EXPECT_EQ(static_cast<bool>(ctrl->getIdleTimer()), !c.bridged && !c.script) << c.kind;

        const int before = plugin->idles;
        pump.advance(100ms);
        EXPECT_GE(plugin->idles - before, c.minIdles) << c.kind;
        EXPECT_LE(plugin->idles - before, c.maxIdles) << c.kind;

        // Closing the window closes the editor and stops the idle calls at once.
        window->close();
        EXPECT_EQ(plugin->closed, 1) << c.kind;
        EXPECT_FALSE(ctrl->isEditorOpen());
        EXPECT_FALSE(window->getController());
        const int atClose = plugin->idles;
        pump.advance(150ms);
        EXPECT_EQ(plugin->idles, atClose) << c.kind;
        EXPECT_EQ(plugin->closed, 1) << "the native window's own close event finds no controller";
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(PluginEditorCtrlOnScreen, AnIdleTickAfterTheWindowOrTheControllerWentDoesNothing) {
    auto plugin = std::make_shared<CountingPlugin>();
    std::shared_ptr<GwlPluginEditorCtrl> ctrl;
    auto window = openWindow(plugin, true, ctrl);
    pump.advance(30ms);
    ASSERT_GT(plugin->idles, 0);
    // The controller goes while its editor is open (nobody closed the window through it).
    window->setController(nullptr);
    ctrl.reset();
    const int atRelease = plugin->idles;
    pump.advance(100ms);
    EXPECT_EQ(plugin->idles, atRelease);
    window->close();
}

TEST_F(PluginEditorCtrlOnScreen, AThrowingOpenClosesTheWindowBeforeTheWarning) {
    auto plugin = std::make_shared<CountingPlugin>();
    plugin->failOpen = true;
    std::shared_ptr<GwlPluginEditorCtrl> ctrl;
    std::shared_ptr<GwlPluginEditor> window;
    int closedWhenShown = -1;
    bool controllerWhenShown = true;
    dialogs->whenShown = [&] {
        closedWhenShown = plugin->closed;
        controllerWhenShown = window && window->getController() != nullptr;
    };
    auto made = GwlPluginEditor::create(nullptr, true);
    window = made;
    ctrl = GwlPluginEditorCtrl::create();
    ctrl->setPlugin(plugin);
    window->setController(ctrl);
    window->open();
    pump.advance(60ms);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, "Error:");
    EXPECT_EQ(dialogs->shown[0].text, "opening editor failed: no room for the editor");
    EXPECT_EQ(dialogs->shown[0].kind, com::DialogKind::Warning);
    // The window's close path ran before the box: the editor was closed and the window let go of
    // its controller.
    EXPECT_EQ(closedWhenShown, 1);
    EXPECT_FALSE(controllerWhenShown);
    EXPECT_FALSE(ctrl->getIdleTimer()) << "no idle timer for an editor that never opened";
    pump.advance(100ms);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(plugin->idles, 0);
}

TEST_F(PluginEditorCtrlOnScreen, ControllerWithoutAPluginDoesNothing) {
    std::shared_ptr<GwlPluginEditorCtrl> ctrl;
    auto window = openWindow(nullptr, true, ctrl);
    EXPECT_FALSE(ctrl->isEditorOpen());
    EXPECT_FALSE(ctrl->getIdleTimer());
    window->close();
    pump.advance(100ms);
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(PluginEditorCtrlOnScreen, AWindowFittedToItsEditorIsCentredOnItsParent) {
    auto parent = gtk::Window::create(nullptr);
    parent->setWindowBounds(tarsel::glint::Rectangle(100, 50, 800, 600));
    parent->open();
    pump.advance(60ms);
    auto plugin = std::make_shared<CountingPlugin>();
    plugin->editorSize = tarsel::glint::Dimension(300, 200);
    auto window = GwlPluginEditor::create(parent, true);
    // Centred as the circuit controller does it, before the editor gave the window its size.
    window->setLocationRelativeTo(nullptr);
    auto ctrl = GwlPluginEditorCtrl::create();
    ctrl->setPlugin(plugin);
    window->setController(ctrl);
    window->open();
    pump.advance(60ms);
    ASSERT_EQ(plugin->opened, 1);
    const tarsel::glint::Rectangle at = window->getWindowBounds();
    EXPECT_EQ(at.width, 300);
    EXPECT_EQ(at.height, 200);
    EXPECT_EQ(at.x, 100 + (800 - 300) / 2) << "centred on the editor, not its top-left corner at the centre";
    EXPECT_EQ(at.y, 50 + (600 - 200) / 2);
    window->close();
    parent->close();
}

TEST_F(PluginEditorCtrlOnScreen, AFixturePluginsEditorOpensInTheWindowAndIsIdledThroughItsModelObject) {
    gp::registerModelFactoryTypes();
    auto host = std::make_shared<processing::testkit::TestHost>();
    auto node = gp::ModelFactory::instance().createPlugin<gp::Plugin>(
        "gwl.processing.vst2x.Plugin('" + processing::testkit::fixture("gain") + "')", host);
    ASSERT_TRUE(node);
    auto adapter = gp::makeModelObject<gp::PluginAdapter>();
    adapter->setProcessAdapter(node);
    AEffect* effect = nullptr;
    {
        auto impl = std::dynamic_pointer_cast<gp::VSTPluginImpl>(node->getImpl());
        ASSERT_TRUE(impl);
        effect = impl->getEffect();
    }
    auto editorCalls = [effect](std::int32_t which) {
        return effect->dispatcher(effect, effVendorSpecific, which, 0, nullptr, 0.0f);
    };

    std::shared_ptr<GwlPluginEditorCtrl> ctrl;
    auto window = openWindow(adapter, true, ctrl);
    EXPECT_EQ(editorCalls(processing::testkit::vendorEditorOpens), 1);
    // The editor was opened in the window's own native window.
    EXPECT_EQ(static_cast<std::uintptr_t>(editorCalls(processing::testkit::vendorEditorWindow)),
              window->getSystemHandle());
    pump.advance(200ms);
    const auto idles = editorCalls(processing::testkit::vendorEditorIdles);
    EXPECT_GE(idles, 18);
    EXPECT_LE(idles, 21);
    window->close();
    EXPECT_EQ(editorCalls(processing::testkit::vendorEditorCloses), 1);
    pump.advance(200ms);
    EXPECT_EQ(editorCalls(processing::testkit::vendorEditorIdles), idles);
    EXPECT_TRUE(dialogs->shown.empty());
}

}  // namespace
