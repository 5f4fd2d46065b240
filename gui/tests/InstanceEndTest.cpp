// ctest-label: subsystem-6
// The host's effClose while the GUI thread is busy with something else: the host gets its answer
// within a second, the instance (its editor, windows and circuit) stays whole while the GUI thread
// is busy, and goes as soon as the thread is free, leaving no window behind. A closing instance
// ends its own dialogs only, those asked from its windows without a parent too. A load while the GUI thread is busy returns as quickly, with the state
// in place at once and saved whole; the view follows when the thread is free.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "gui/components/GridwellEditor.h"
#include "gui/testing/ChunkViewText.h"
#include "gui/testing/RealTime.h"
#include "gui/testing/ShellHost.h"
#include "platform/vst2/AudioEffect.h"
#include "processing/GridwellPlug.h"
#include "processing/IViewModelMap.h"
#include "processing/PlugViewRegistry.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"
#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"

namespace {

using gwl::gui::testkit::ShellHost;
using gwl::gui::testkit::timed;
using gwl::gui::testkit::waitUntil;
using gwl::processing::GridwellPlug;
using namespace std::chrono_literals;
namespace tc = tarsel::glint::components;

/// Keeps the GUI thread in one call of its loop until `free`.
class BusyGuiThread {
public:
    BusyGuiThread() : freed(release.get_future().share()) {}
    ~BusyGuiThread() { free(); }
    BusyGuiThread(const BusyGuiThread&) = delete;
    BusyGuiThread& operator=(const BusyGuiThread&) = delete;

    /// False when no dedicated GUI thread drives the loop.
    bool start() {
        auto* toolkit = dynamic_cast<tc::Win32WindowToolkit*>(&tc::getWindowToolkit());
        if (!toolkit || toolkit->mayTouchWindowsHere()) return false;
        toolkit->getGuiLoop().post([this, wait = freed] {
            busy = true;
            wait.wait();
        });
        return waitUntil([this] { return busy.load(); }, 5s);
    }
    void free() {
        if (!released.exchange(true)) release.set_value();
    }

private:
    std::promise<void> release;
    std::shared_future<void> freed;
    std::atomic<bool> busy{false}, released{false};
};

/// A backend of windows in memory for the test's length.
struct HeadlessScreen {
    std::shared_ptr<tc::HeadlessBackend> screen = tc::HeadlessBackend::create();
    HeadlessScreen() { tc::setNativeBackend(screen); }
    ~HeadlessScreen() { tc::setNativeBackend(nullptr); }
    /// The screen's windows, read where they are made and destroyed (here once no thread drives
    /// the loop: the last instance's GUI thread has ended).
    std::vector<void*> windows() {
        tc::WindowToolkit& toolkit = tc::getWindowToolkit();
        if (toolkit.mayTouchWindowsHere()) return screen->windows();
        return toolkit.invokeAndWait([this] { return screen->windows(); }, 5000ms);
    }
};

TEST(InstanceEnd, TheHostsCloseReturnsWhileTheGuiThreadIsBusyAndTheInstanceGoesWhenItIsFree) {
    HeadlessScreen headless;
    void* hostWindow = headless.screen->createHostWindow(tarsel::glint::Rectangle(0, 0, 800, 600));
    const int before = GridwellPlug::instanceCount();
    auto host = std::make_unique<ShellHost>();
    host->start(48000.0f, 256);
    gwl::gui::testkit::chain(host->plug(), {"internal.Volume", "internal.Pan"});
    ASSERT_EQ(host->dispatch(effEditOpen, 0, 0, hostWindow), 1);
    ASSERT_GT(headless.windows().size(), 1u) << "the editor's window";

    BusyGuiThread busy;
    if (!busy.start()) GTEST_SKIP() << "no dedicated GUI thread drives the loop here";
    // Without effEditClose first, as hosts do when a plug-in is deleted.
    EXPECT_LT(timed([&] { host.reset(); }), 1000ms) << "effClose";
    EXPECT_EQ(GridwellPlug::instanceCount(), before + 1) << "gone while the GUI thread was still busy";
    EXPECT_GT(headless.screen->windows().size(), 1u) << "the editor's window went under the busy GUI thread";

    busy.free();
    EXPECT_TRUE(waitUntil([&] { return GridwellPlug::instanceCount() == before; }, 5s)) << "the instance stayed";
    EXPECT_TRUE(waitUntil([&] { return headless.windows() == std::vector<void*>{hostWindow}; }, 2s))
        << headless.windows().size() - 1 << " windows left";
}

TEST(InstanceEnd, AnIdleGuiThreadEndsTheInstanceBeforeTheHostsCloseReturns) {
    HeadlessScreen headless;
    void* hostWindow = headless.screen->createHostWindow(tarsel::glint::Rectangle(0, 0, 800, 600));
    const int before = GridwellPlug::instanceCount();
    for (int round = 0; round < 5; ++round) {
        auto host = std::make_unique<ShellHost>();
        host->start(48000.0f, 256);
        ASSERT_EQ(host->dispatch(effEditOpen, 0, 0, hostWindow), 1);
        host.reset();
        EXPECT_EQ(GridwellPlug::instanceCount(), before) << round;
        EXPECT_EQ(headless.windows(), std::vector<void*>{hostWindow}) << round;
    }
}

TEST(InstanceEnd, ALoadWhileTheGuiThreadIsBusyReturnsWithTheStateInPlaceAndTheViewFollows) {
    HeadlessScreen headless;
    void* hostWindow = headless.screen->createHostWindow(tarsel::glint::Rectangle(0, 0, 800, 600));
    // The state to load: a circuit with its view, saved with the editor open.
    std::vector<char> loaded;
    std::size_t loadedPairs = 0;
    {
        ShellHost source;
        source.start(48000.0f, 256);
        gwl::gui::testkit::chain(source.plug(), {"internal.Volume", "internal.Pan", "internal.Volume"});
        ASSERT_EQ(source.dispatch(effEditOpen, 0, 0, hostWindow), 1);
        loaded = source.getChunk();
        loadedPairs = source.plug().getViewModelMap()->size();
        source.dispatch(effEditClose);
    }
    gwl::gui::testkit::ChunkViewText loadedParts;
    ASSERT_TRUE(gwl::gui::testkit::splitViewText({loaded.data(), loaded.size()}, loadedParts));

    ShellHost host;
    host.start(48000.0f, 256);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, hostWindow), 1);
    auto* editor =
        dynamic_cast<gwl::gui::GridwellEditor*>(static_cast<AudioEffect*>(host.effect()->object)->getEditor());
    ASSERT_NE(editor, nullptr);
    const auto shownMap = [&] {
        return tc::getWindowToolkit().invokeAndWait(
            [editor] { return gwl::processing::getViewModelMapOfView(editor->getCurrentView()); }, 5000ms);
    };
    const auto before = shownMap();
    ASSERT_TRUE(before);

    BusyGuiThread busy;
    if (!busy.start()) GTEST_SKIP() << "no dedicated GUI thread drives the loop here";
    intptr_t answer = 0;
    EXPECT_LT(timed([&] { answer = host.setChunk(loaded); }), 1000ms) << "effSetChunk";
    EXPECT_EQ(answer, static_cast<intptr_t>(loaded.size()));
    // In place at once: the plug-in object holds the loaded map, and a save writes the loaded view.
    const std::shared_ptr<gwl::processing::IViewModelMap> map = host.plug().getViewModelMap();
    EXPECT_NE(map, before);
    EXPECT_EQ(map->size(), loadedPairs);
    std::vector<char> saved;
    EXPECT_LT(timed([&] { saved = host.getChunk(); }), 1000ms) << "effGetChunk";
    gwl::gui::testkit::ChunkViewText savedParts;
    ASSERT_TRUE(gwl::gui::testkit::splitViewText({saved.data(), saved.size()}, savedParts));
    EXPECT_EQ(savedParts.text, loadedParts.text) << "the save wrote another view than the one loaded";

    busy.free();
    EXPECT_TRUE(waitUntil([&] { return shownMap() == host.plug().getViewModelMap(); }, 5s))
        << "the editor still shows the view from before the load";
    host.dispatch(effEditClose);
}

TEST(InstanceEnd, AWindowWithoutAParentBelongsToTheInstanceWhoseCallMadeIt) {
    HeadlessScreen headless;
    void* hostWindow = headless.screen->createHostWindow(tarsel::glint::Rectangle(0, 0, 800, 600));
    ShellHost first, second;
    for (ShellHost* host : {&first, &second}) {
        host->start(48000.0f, 256);
        ASSERT_EQ(host->dispatch(effEditOpen, 0, 0, hostWindow), 1);
    }
    // Each instance's call (a script's, an event of its editor) opens a window of its own, as the
    // scene browser, a list or the setup window are opened; the window's events run later, outside
    // that call, and their dialogs are the instance's all the same.
    struct Opened {
        std::shared_ptr<tc::FramedWindow> window;
        std::shared_ptr<std::atomic<const void*>> openedFor = std::make_shared<std::atomic<const void*>>(nullptr);
    };
    const auto openFor = [](const void* instance) {
        return tc::getWindowToolkit().invokeAndWait(
            [instance] {
                const com::DialogOwnerScope call(instance);
                Opened opened;
                opened.window = tc::FramedWindow::create();
                opened.window->setWindowBounds(tarsel::glint::Rectangle(10, 10, 200, 100));
                opened.window->addOnOpenListener(
                    [seen = opened.openedFor](void*, const tc::OnOpenEvent&) { *seen = com::currentDialogOwner(); },
                    opened.openedFor);
                opened.window->open();
                return opened;
            },
            5000ms);
    };
    const Opened ofFirst = openFor(&first.plug()), ofSecond = openFor(&second.plug());
    EXPECT_TRUE(waitUntil([&] { return ofFirst.openedFor->load() && ofSecond.openedFor->load(); }, 5s));
    EXPECT_EQ(ofFirst.openedFor->load(), &first.plug());
    EXPECT_EQ(ofSecond.openedFor->load(), &second.plug());
    tc::getWindowToolkit().invokeAndWait(
        [&] {
            EXPECT_EQ(ofFirst.window->getWindowImpl()->getDialogOwner(), &first.plug());
            EXPECT_EQ(ofSecond.window->getWindowImpl()->getDialogOwner(), &second.plug());
            ofFirst.window->close();
            ofSecond.window->close();
        },
        5000ms);
    for (ShellHost* host : {&first, &second}) host->dispatch(effEditClose);
}

}  // namespace
