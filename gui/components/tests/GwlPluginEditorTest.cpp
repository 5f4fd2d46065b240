// ctest-label: subsystem-17
// The plug-in editor window on the headless backend: a native editor's window leaves its area to
// the plug-in (nothing painted, content not opaque), a script's window paints; the window hands
// its open and close events to its controller, lets go of it after a good close, closes itself
// and warns when opening the editor fails, and warns (keeping its controller) when closing fails;
// the native handle is read on the GUI thread from any thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "gui/components/GwlPluginEditor.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GwlPluginEditor;
using gwl::gui::components::GwlProcessorEditor;
using gwl::gui::components::IGwlProcessorEditorCtrl;
using namespace tarsel::glint::components;

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return condition();
}

struct Controller : IGwlProcessorEditorCtrl {
    std::atomic<int> opened{0}, closed{0};
    std::atomic<bool> failOpen{false}, failClose{false}, failOddly{false};
    void open(const std::shared_ptr<GwlProcessorEditor>& window) override {
        ++opened;
        if (!window) throw std::logic_error("no window");
        if (failOddly) throw 7;
        if (failOpen) throw std::runtime_error("the plug-in refused");
    }
    void close(const std::shared_ptr<GwlProcessorEditor>&) override {
        ++closed;
        if (failClose) throw std::runtime_error("the plug-in hangs");
    }
};

struct RecordingDialogs : com::IDialogs {
    std::mutex mutex;
    std::vector<com::DialogRequest> shown;
    com::DialogAnswer show(const com::DialogRequest& request) override {
        std::lock_guard guard(mutex);
        shown.push_back(request);
        return {};
    }
    std::size_t count() {
        std::lock_guard guard(mutex);
        return shown.size();
    }
};

class PluginEditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setNativeBackend(backend);
        com::setDialogs(dialogs);
    }
    void TearDown() override {
        com::setDialogs(nullptr);
        setNativeBackend(nullptr);
    }
    /// Runs `call` on the GUI thread, where windows are made and opened.
    template <class F>
    auto gui(F call) {
        return getWindowToolkit().invokeAndWait(call, 5s);
    }

    std::shared_ptr<WindowToolkit::GuiThreadOwner> owner = getWindowToolkit().startTimerService();
    std::shared_ptr<HeadlessBackend> backend = HeadlessBackend::create();
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
};

TEST_F(PluginEditorWindow, ANativeEditorsWindowPaintsNothingAScriptsWindowPaints) {
    for (bool native : {true, false}) {
        auto window = gui([native] { return GwlPluginEditor::create(nullptr, native); });
        EXPECT_EQ(window->hasNativeEditor(), native);
        EXPECT_EQ(window->getWindowImpl()->getFlag(WindowFlags::NO_PAINT), native);
        EXPECT_EQ(window->getContentPane()->isOpaque(), !native);
        // A plug-in editor window is a framed, resizable top-level window.
        EXPECT_TRUE(window->getWindowImpl()->getFlag(WindowFlags::FRAMED));
        EXPECT_TRUE(window->getWindowImpl()->getFlag(WindowFlags::RESIZABLE));
    }
}

TEST_F(PluginEditorWindow, TheControllerOpensAndClosesTheEditorAndIsLetGoAfterwards) {
    auto controller = std::make_shared<Controller>();
    auto window = gui([] { return GwlPluginEditor::create(nullptr, true); });
    window->setController(controller);
    EXPECT_EQ(window->getSystemHandle(), 0u) << "no native window before it opens";
    gui([window] { window->open(); });
    ASSERT_TRUE(eventually([&] { return controller->opened == 1; }));
    // Asked from this thread, the handle is the native window's.
    const auto handle = window->getSystemHandle();
    EXPECT_NE(handle, 0u);
    EXPECT_TRUE(gui([this, handle] { return backend->isWindow(reinterpret_cast<void*>(handle)); }));
    gui([window] { window->close(); });
    ASSERT_TRUE(eventually([&] { return controller->closed == 1; }));
    EXPECT_FALSE(window->getController());
    // The native window's own close event 50 ms later finds no controller.
    std::this_thread::sleep_for(120ms);
    EXPECT_EQ(controller->closed, 1);
    EXPECT_EQ(dialogs->count(), 0u);
}

TEST_F(PluginEditorWindow, AFailedOpenClosesTheWindowThenWarns) {
    struct Case {
        bool odd;
        std::string text;
    } cases[] = {{false, "opening editor failed: the plug-in refused"}, {true, "opening editor failed: unkown error."}};
    for (const Case& c : cases) {
        auto controller = std::make_shared<Controller>();
        controller->failOpen = true;
        controller->failOddly = c.odd;
        auto window = gui([] { return GwlPluginEditor::create(nullptr, true); });
        window->setController(controller);
        gui([window] { window->open(); });
        ASSERT_TRUE(eventually([&] { return dialogs->count() == 1; })) << c.text;
        // The close path ran first: the window is closed and the controller closed the editor.
        EXPECT_EQ(controller->closed, 1);
        EXPECT_TRUE(eventually([&] { return !gui([window] { return window->isVisible(); }); }));
        {
            std::lock_guard guard(dialogs->mutex);
            EXPECT_EQ(dialogs->shown[0].title, "Error:");
            EXPECT_EQ(dialogs->shown[0].text, c.text);
            EXPECT_EQ(dialogs->shown[0].kind, com::DialogKind::Warning);
            dialogs->shown.clear();
        }
    }
}

TEST_F(PluginEditorWindow, AFailedCloseWarnsAndKeepsTheController) {
    auto controller = std::make_shared<Controller>();
    controller->failClose = true;
    auto window = gui([] { return GwlPluginEditor::create(nullptr, false); });
    window->setController(controller);
    gui([window] { window->open(); });
    ASSERT_TRUE(eventually([&] { return controller->opened == 1; }));
    gui([window] { window->close(); });
    ASSERT_TRUE(eventually([&] { return dialogs->count() >= 1; }));
    // The native window's own close event 50 ms later still finds the controller, which fails
    // again. Waiting for it keeps its warning out of whatever runs after this test.
    ASSERT_TRUE(eventually([&] { return controller->closed == 2 && dialogs->count() == 2; }));
    std::lock_guard guard(dialogs->mutex);
    for (const com::DialogRequest& shown : dialogs->shown)
        EXPECT_EQ(shown.text, "closing editor failed: the plug-in hangs");
    EXPECT_EQ(window->getController(), controller);
}

}  // namespace
