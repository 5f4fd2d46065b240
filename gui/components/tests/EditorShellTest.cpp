// ctest-label: subsystem-17
// The plug-in's editor in a headless host window, driven through the host's calls: its rectangle,
// opening and closing (twice, without the other, failing either way), the entry and the exit of a
// new circuit, the view that comes back after a close and with the chunk, the stand-alone window,
// the start-up script 50 ms after each view shown, and the size requests of the circuit view.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "com/Settings.h"
#include "gui/GwlControl.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/RecordingControl.h"
#include "platform/vst2/AudioEffect.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"
#include "processing/PlugViewRegistry.h"
#include "processing/ViewModelMap.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"

namespace gwl::gui::editorShellTest {

using components::GridwellEditor;
using components::GwlCircuidView;
using testkit::EditorRig;
using Entry = components::GwlConcreteIO<components::ioTypes::Entry>;
using Exit = components::GwlConcreteIO<components::ioTypes::Exit>;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using namespace std::chrono_literals;

/// The first component of class T on the view's pane.
template <class T>
std::shared_ptr<T> find(const std::shared_ptr<GwlCircuidView>& view) {
    // A null view gives null rather than a crash, so a test can pass getCurrentView() straight in
    // and fail on its expectation.
    if (!view) return nullptr;
    // The pane hands out weak pointers. A child that is already gone locks to null, the cast of
    // null is null too, and the loop goes on to the next one. With several matches the first in
    // the pane's order wins.
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto found = std::dynamic_pointer_cast<T>(child.lock())) return found;
    return nullptr;
}

// A missing component becomes (-1, -1), a place none of the tests expects, so a comparison with a
// fixed point fails with a readable message instead of dereferencing null.
Point2D at(const std::shared_ptr<tarsel::glint::components::AComponent>& component) {
    return component ? Point2D(component->getX(), component->getY()) : Point2D(-1, -1);
}

// The plug gives its map as an interface, while isClosed() and size() are asked of the concrete
// class. The cast gives null for another kind of map, and the tests use the result unchecked.
std::shared_ptr<processing::ViewModelMap> mapOf(EditorRig& rig) {
    return std::dynamic_pointer_cast<processing::ViewModelMap>(rig.host.plug().getViewModelMap());
}

/// Counts ViewIsReadyEvent.
struct ReadyCounter {
    explicit ReadyCounter(GridwellEditor& editor) {
        // The listener holds the address of this counter, so a counter must stay where it was
        // built; a copy would leave the count running in the first one.
        connection = editor.addEventListener([this](void*, const components::ViewIsReadyEvent&) { ++count; });
    }
    // Without the disconnect, a later open would call into a dead counter. The tests declare the
    // counter after the rig, so it is destroyed first, while the editor still exists.
    ~ReadyCounter() { connection.disconnect(); }
    int count = 0;
    boost::signals2::connection connection;
};

/// Puts the settings' editor size back when the test is done with it.
struct EditorSize {
    // The settings are one instance for the whole process, so a size set here reaches whatever
    // reads them until the destructor runs.
    EditorSize(int width, int height) {
        com::Settings::instance().setInt("editorWidth", width);
        com::Settings::instance().setInt("editorHeight", height);
    }
    // What comes back is the fixed 800 by 600, not the size found at construction. Other tests
    // count on it: the layout test expects a window of exactly 800 by 600. Nesting two of these
    // would therefore not bring the outer size back.
    ~EditorSize() {
        com::Settings::instance().setInt("editorWidth", 800);
        com::Settings::instance().setInt("editorHeight", 600);
    }
};

TEST(EditorShell, TheRectangleFollowsTheSettingsAndKeepsToSixteenBits) {
    EditorRig rig;
    struct Case {
        int width, height;
        std::int16_t right, bottom;
    };
    // The rectangle's fields are 16 bits wide. 40000 and 70000 both exceed 32767 and are held
    // there; a plain cast would turn 40000 into -25536. At the other end 0 and -5 are lifted to 1,
    // so the host is not given an empty or inverted rectangle.
    const Case cases[] = {{800, 600, 800, 600}, {1280, 800, 1280, 800}, {40000, 70000, 32767, 32767}, {0, -5, 1, 1}};
    for (const Case& c : cases) {
        EditorSize size(c.width, c.height);
        // The host passes the address of a pointer and the plug-in fills it in. Starting from null
        // shows that the call really wrote it.
        ERect* rect = nullptr;
        ASSERT_EQ(rig.host.dispatch(effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->right, c.right) << c.width;
        EXPECT_EQ(rect->bottom, c.bottom) << c.height;
    }
}

TEST(EditorShell, OpenTwiceShowsOneViewAndACloseWithoutOpenDoesNothing) {
    EditorRig rig;
    ReadyCounter ready(rig.editor());
    // This close comes before any open. It must not produce a kept view text, since the next open
    // would try to read it back.
    rig.close();
    EXPECT_FALSE(rig.editor().isOpen());
    EXPECT_TRUE(rig.editor().getKeptViewState().empty());
    EXPECT_EQ(rig.host.dispatch(effEditOpen, 0, 0, nullptr), 0) << "no window to open in";

    EXPECT_EQ(rig.open(), 1);
    ASSERT_TRUE(rig.editor().isOpen());
    auto view = rig.editor().getCurrentView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(processing::getPlugOfView(view), &rig.host.plug());
    EXPECT_EQ(ready.count, 1);
    // The second open also answers 1, but it keeps the same view and fires no second ready event,
    // so listeners do not set up the same view twice.
    EXPECT_EQ(rig.open(), 1);
    EXPECT_EQ(rig.editor().getCurrentView(), view);
    EXPECT_EQ(ready.count, 1);
    EXPECT_TRUE(rig.dialogTexts().empty());

    rig.close();
    EXPECT_FALSE(rig.editor().isOpen());
    EXPECT_EQ(rig.editor().getCurrentView(), nullptr);
    // The test's own pointer keeps the old view alive after the close, so the registry can still
    // be asked about it. Null shows that the link to the plug was removed, not merely that the
    // view died.
    EXPECT_EQ(processing::getPlugOfView(view), nullptr);
    EXPECT_FALSE(rig.editor().getKeptViewState().empty());
    EXPECT_TRUE(mapOf(rig)->isClosed());
}

TEST(EditorShell, ANewCircuitHasItsEntryAtTheTopAndItsExitAtTheBottom) {
    EditorRig rig;
    rig.open();
    auto view = rig.editor().getCurrentView();
    // Positions on the pane are offset by the viewport. With its corner at (5000, 5000), an entry
    // at (5380, 5000) appears 380 from the left, on the top edge.
    EXPECT_EQ(view->getViewport()->getViewPosition(), Point2D(5000, 5000));
    EXPECT_EQ(at(find<Entry>(view)), Point2D(5380, 5000));
    const auto exit = find<Exit>(view);
    EXPECT_EQ(mapOf(rig)->size(), 2u) << "entry and exit paired with the model's";
    // The view and its status bar under it fill the editor's window, which fills the host's.
    rig.settle();
    const auto bar = view->getStatusBar();
    EXPECT_EQ(view->getWidth(), 800);
    EXPECT_EQ(bar->getWidth(), 800);
    EXPECT_GT(bar->getHeight(), 0.0);
    // The two heights must add up to the whole window with no gap or overlap. Were the bar 20
    // high, the view would have 580 and the exit below would stand at 5000 + 580 - 40 - 60 = 5480.
    EXPECT_EQ(view->getHeight() + bar->getHeight(), 600);
    EXPECT_EQ(bar->getY(), view->getHeight()) << "along the bottom edge";
    // The exit stands 60 above the bottom of what the view shows, not under the bar.
    EXPECT_EQ(at(exit), Point2D(5380, 5000 + view->getHeight() - 2 * 20 - 60));
    Rectangle seen;
    // The overlap of the shown area and the exit equals the exit's own bounds only if no part of
    // it is cut off; a mere true from intersect would also accept a half-hidden exit.
    ASSERT_TRUE(intersect(view->getViewport()->getViewRect(), exit->getBounds(), seen));
    EXPECT_EQ(seen, exit->getBounds()) << "wholly visible, above the bar";
    EXPECT_EQ(rig.screen.headless()->screenBounds(rig.editor().getMainWindow()->getWindowImpl()->getNativeHandle()),
              Rectangle(100, 100, 800, 600));
}

TEST(EditorShell, OpenCloseOpenShowsTheSameCircuitInTheSamePicture) {
    EditorRig rig;
    rig.open();
    auto first = rig.editor().getCurrentView();
    // The entry is moved away from its default place, so that a freshly made circuit cannot pass
    // for the restored one further down.
    find<Entry>(first)->setLocation(5100, 5150);
    rig.settle();
    const auto before = rig.png("editor-shell-before-close.png");
    ASSERT_FALSE(before.empty());
    const std::size_t children = first->getContentPane()->getComponents().size();

    rig.close();
    rig.settle();
    rig.open();
    auto second = rig.editor().getCurrentView();
    ASSERT_NE(second, nullptr);
    // The first view is still held here, so both objects are alive at once and their addresses
    // cannot coincide by reuse of memory.
    EXPECT_NE(second, first) << "read back from the text, not kept";
    // The open uses up the kept text. From here on the live view is the one source of the circuit
    // until the next close writes it again.
    EXPECT_TRUE(rig.editor().getKeptViewState().empty());
    EXPECT_FALSE(mapOf(rig)->isClosed());
    EXPECT_EQ(mapOf(rig)->size(), 2u) << "no second entry or exit";
    EXPECT_EQ(second->getContentPane()->getComponents().size(), children);
    EXPECT_EQ(at(find<Entry>(second)), Point2D(5100, 5150));
    EXPECT_EQ(at(find<Exit>(second)), at(find<Exit>(first))) << "where it was made";
    // A restored view needs more than the right picture: its entry must be paired again with the
    // entry node the model already has, not with a new one.
    EXPECT_EQ(std::dynamic_pointer_cast<processing::INode>(mapOf(rig)->getModelObject(find<Entry>(second))),
              rig.host.plug().getModelController()->getEntryNode());
    rig.settle();
    // The image bytes are compared as a whole, so both pictures are taken after a settle; a
    // repaint still pending would make them differ.
    EXPECT_EQ(rig.png("editor-shell-after-open.png"), before);
}

TEST(EditorShell, AFailingOpenLeavesTheEditorClosedAndTheNextOpenWorks) {
    EditorRig rig;
    ReadyCounter ready(rig.editor());
    // The address of a local int is a valid non-null pointer that names no window. It gets past a
    // check for null and fails later, while the window is being made.
    int notAWindow = 0;
    // The host is told by the answer and standard error; no box waits on the host's thread.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(rig.open(&notAWindow), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(rig.editor().isOpen());
    EXPECT_EQ(rig.editor().getMainWindow(), nullptr);
    EXPECT_EQ(ready.count, 0);
    EXPECT_TRUE(rig.dialogTexts().empty());
    EXPECT_NE(said.find("Could'nt create main view: "), std::string::npos) << said;

    // The same rig is opened again with nothing reset in between, so anything half-built by the
    // failed open would show here. The ready count of 1 belongs to this open alone.
    rig.open();
    EXPECT_TRUE(rig.editor().isOpen());
    EXPECT_NE(find<Entry>(rig.editor().getCurrentView()), nullptr);
    EXPECT_EQ(ready.count, 1);
}

/// A controller that makes no entry and exit for a new circuit: it gives none, or throws what is
/// no exception of the standard family.
class NoEntryExitControl final : public testkit::IdleControl {
public:
    explicit NoEntryExitControl(bool oddly) : oddly(oddly) {}
    EntryAndExit createEntryAndExit(ViewPtr) override {
        // An int is not caught by a handler for std::exception, so this reaches the catch-all path
        // and its message without a reason.
        if (oddly) throw 42;
        return {};
    }

private:
    bool oddly;
};

TEST(EditorShell, AnOpenWithoutEntryAndExitSaysWhyAndTheNextOpenWorks) {
    struct Case {
        bool oddly;
        std::string shown;
    } cases[] = {{false, "Could'nt create main view: creating entry/exit failed."},
                 {true, "Could'nt create main view: unkown error."}};
    for (const Case& c : cases) {
        EditorRig rig;
        ReadyCounter ready(rig.editor());
        // The controller is installed for the process, not for the rig. It has to be taken out
        // before the second open, and the lines up to there use no ASSERT, which would return and
        // leave it in place for later tests.
        GwlControl::install(std::make_shared<NoEntryExitControl>(c.oddly));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(rig.open(), 0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        GwlControl::install(nullptr);
        EXPECT_FALSE(rig.editor().isOpen()) << c.shown;
        EXPECT_EQ(rig.editor().getCurrentView(), nullptr);
        EXPECT_EQ(rig.editor().getMainWindow(), nullptr);
        EXPECT_EQ(ready.count, 0);
        EXPECT_TRUE(rig.dialogTexts().empty()) << c.shown;
        EXPECT_NE(said.find(c.shown), std::string::npos) << said;

        rig.open();
        ASSERT_TRUE(rig.editor().isOpen()) << c.shown;
        EXPECT_EQ(at(find<Entry>(rig.editor().getCurrentView())), Point2D(5380, 5000));
        // The map is counted because a failed open could leave its pair registered; with the new
        // pair the size would then be 4 instead of 2.
        EXPECT_EQ(mapOf(rig)->size(), 2u) << "no pair of the failed open is left";
        EXPECT_EQ(ready.count, 1);
        rig.close();
    }
}

TEST(EditorShell, AChunkLoadedWhileOpenThatGivesNoViewLeavesAnEditorThatClosesAndOpensAgain) {
    std::vector<char> withoutView;
    {
        EditorRig never;  // its editor never opened: its chunk holds no view text
        withoutView = never.host.getChunk();
    }
    ASSERT_FALSE(withoutView.empty());
    EditorRig rig;
    rig.open();
    // The native handle is taken now because getMainWindow() is null after the close, and the
    // window's end can then be checked only through the handle.
    void* handle = rig.editor().getMainWindow()->getWindowImpl()->getNativeHandle();
    GwlControl::install(std::make_shared<NoEntryExitControl>(false));
    ::testing::internal::CaptureStderr();
    // The load answers the full size although no view could be made from it: the chunk counts as
    // accepted, and the failure of the view is told on standard error.
    EXPECT_EQ(rig.host.setChunk(withoutView), static_cast<intptr_t>(withoutView.size()));
    const std::string said = ::testing::internal::GetCapturedStderr();
    GwlControl::install(nullptr);
    EXPECT_TRUE(rig.editor().isOpen());
    // This state, open with a window but without a view, is the point of the test. The close that
    // follows has to cope with a null view and still remove the window.
    EXPECT_EQ(rig.editor().getCurrentView(), nullptr);
    EXPECT_NE(said.find("Could'nt create main view: creating entry/exit failed."), std::string::npos) << said;
    EXPECT_TRUE(rig.dialogTexts().empty()) << "a host's load shows no box";

    rig.close();
    EXPECT_FALSE(rig.editor().isOpen());
    EXPECT_EQ(rig.editor().getMainWindow(), nullptr);
    EXPECT_FALSE(rig.screen.headless()->isWindow(handle));
    EXPECT_TRUE(rig.dialogTexts().empty()) << "nothing to write, nothing failed";
    rig.open();
    ASSERT_TRUE(rig.editor().isOpen());
    EXPECT_EQ(at(find<Entry>(rig.editor().getCurrentView())), Point2D(5380, 5000));
}

/// A circuit component that no view archive knows: writing it fails.
class UnarchivableComponent : public components::GwlComponent {
protected:
    // The constructor is protected and AComponent::create builds the object, so the base needs
    // friendship to reach it.
    friend class tarsel::glint::components::AComponent;
    UnarchivableComponent() = default;
};

TEST(EditorShell, AFailingCloseStillClosesEverythingAndTheNextOpenStartsAfresh) {
    EditorRig rig;
    rig.open();
    rig.editor().openStandaloneWindow();
    rig.screen.pump().advance(60ms);
    auto standalone = rig.editor().getStandaloneWindow();
    ASSERT_TRUE(standalone->isWindowOpen());
    auto view = rig.editor().getCurrentView();
    // Moving the entry tells the outcomes apart: had the open at the end restored this circuit,
    // the entry would be at (5100, 5150) and not at the default (5380, 5000).
    find<Entry>(view)->setLocation(5100, 5150);
    // One component that cannot be written is enough to make the whole view's serialization fail
    // during the close.
    view->addComponent(tarsel::glint::components::AComponent::create<UnarchivableComponent>(), 4.0f, false);
    void* handle = rig.editor().getMainWindow()->getWindowImpl()->getNativeHandle();

    ::testing::internal::CaptureStderr();
    rig.close();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rig.dialogTexts().empty()) << "a host's close shows no box";
    EXPECT_NE(said.find("closing main view failed: serialization of view failed: "), std::string::npos) << said;
    EXPECT_FALSE(rig.editor().isOpen());
    EXPECT_EQ(rig.editor().getCurrentView(), nullptr);
    EXPECT_EQ(rig.editor().getMainWindow(), nullptr);
    EXPECT_FALSE(rig.screen.headless()->isWindow(handle));
    // Removing the view from the registry must not depend on the write having worked, or the dead
    // view would stay tied to the plug.
    EXPECT_EQ(processing::getPlugOfView(view), nullptr);
    EXPECT_TRUE(rig.editor().getKeptViewState().empty()) << "the text before the close: none";
    // The stand-alone window is checked after the pump has run, so its closing may be finished by
    // the message loop and not within the close call itself.
    rig.screen.pump().advance(60ms);
    EXPECT_FALSE(standalone->isWindowOpen());
    EXPECT_EQ(rig.editor().getStandaloneWindow(), standalone) << "closed, kept for the next use";

    // The map was closed on the way; the next open starts from a fresh circuit and an open map.
    rig.open();
    EXPECT_EQ(at(find<Entry>(rig.editor().getCurrentView())), Point2D(5380, 5000));
    EXPECT_FALSE(mapOf(rig)->isClosed());
    EXPECT_EQ(mapOf(rig)->size(), 2u);
    rig.close();
}

TEST(EditorShell, AFailedSaveOrLoadIsToldInTheStatusAndOnceOnStandardErrorNeverInABox) {
    // The characters are the beginning of an archive header that breaks off, so reading fails
    // before any content is reached.
    const std::vector<char> damaged = {'2', '2', ' ', 's', 'e', 'r', 'i', 'a', 'l', 'i', 'z', 'a', 't', 'i', 'o', 'n'};
    // Reads through the current view unchecked, so it may be called only while the editor is open
    // with a view.
    const auto status = [](EditorRig& rig) {
        return rig.editor().getCurrentView()->getStatusBar()->getLabel()->getText();
    };
    const auto count = [](const std::string& said, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = said.find(what); at != std::string::npos; at = said.find(what, at + 1)) ++n;
        return n;
    };
    {
        SCOPED_TRACE("a damaged chunk loaded while the editor is open");
        EditorRig rig;
        rig.open();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(rig.host.setChunk(damaged), 0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        rig.settle();
        EXPECT_TRUE(rig.dialogTexts().empty());
        EXPECT_EQ(count(said, "Gridwell: serialization failed:"), 1u) << said;
        // A search backwards from position 0 can match only at position 0, so this tests that the
        // status starts with the text. The status lacks the "Gridwell: " that stands before it on
        // standard error.
        EXPECT_EQ(status(rig).rfind("serialization failed:", 0), 0u) << status(rig);
    }
    {
        SCOPED_TRACE("loaded while closed: the next open tells it");
        EditorRig rig;
        ::testing::internal::CaptureStderr();
        // With no view there is no status label to write to, so the message has to be held until
        // an open creates one. Showing it uses it up, which the second reopening below proves.
        EXPECT_EQ(rig.host.setChunk(damaged), 0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(count(said, "Gridwell: serialization failed:"), 1u) << said;
        rig.open();
        rig.settle();
        EXPECT_TRUE(rig.dialogTexts().empty());
        EXPECT_EQ(status(rig).rfind("serialization failed:", 0), 0u) << status(rig);
        rig.close();
        rig.open();
        rig.settle();
        EXPECT_EQ(status(rig), "Ready") << "told once";
    }
    {
        SCOPED_TRACE("a save whose view cannot be written");
        EditorRig rig;
        rig.open();
        rig.editor().getCurrentView()->addComponent(
            tarsel::glint::components::AComponent::create<UnarchivableComponent>(), 4.0f, false);
        ::testing::internal::CaptureStderr();
        // A failed save gives no bytes at all, so the host cannot store a chunk that lacks the
        // circuit. The editor stays open and reports it in its own status bar.
        EXPECT_TRUE(rig.host.getChunk().empty());
        const std::string said = ::testing::internal::GetCapturedStderr();
        rig.settle();
        EXPECT_TRUE(rig.dialogTexts().empty());
        EXPECT_EQ(count(said, "Gridwell: serialization gridwell: FAILED, "), 1u) << said;
        EXPECT_EQ(status(rig).rfind("serialization gridwell: FAILED, ", 0), 0u) << status(rig);
    }
}

TEST(EditorShell, ADamagedViewTextGivesAFreshCircuitWithAnOpenMap) {
    EditorRig rig;
    rig.open();
    rig.close();
    std::string damaged = rig.editor().getKeptViewState();
    // Half of a real text begins correctly and fails midway, when parts of the view may already
    // have been read. The other two texts fail earlier, in or right at the header.
    damaged.resize(damaged.size() / 2);
    const std::string texts[] = {damaged, "22 serialization::archive 19 garbage", "not an archive at all"};
    for (const std::string& text : texts) {
        // This replaces the good text which the close at the end of the previous round has kept;
        // otherwise the second and third texts would never be read.
        rig.editor().keepViewState(text, 2);
        ::testing::internal::CaptureStderr();
        rig.open();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("the saved view could not be restored"), std::string::npos) << said;
        auto view = rig.editor().getCurrentView();
        ASSERT_NE(view, nullptr) << text;
        EXPECT_EQ(at(find<Entry>(view)), Point2D(5380, 5000));
        EXPECT_FALSE(mapOf(rig)->isClosed());
        EXPECT_EQ(mapOf(rig)->size(), 2u);
        EXPECT_TRUE(rig.editor().getKeptViewState().empty());
        EXPECT_TRUE(rig.dialogTexts().empty());
        rig.close();
    }
}

TEST(EditorShell, TheStandaloneWindowOpensAtZeroHundredIsReusedAndClosesTheEditor) {
    EditorRig rig;
    EditorSize size(640, 480);
    auto& editor = rig.editor();
    editor.openStandaloneWindow();
    auto window = editor.getStandaloneWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getTitle(), "Gridwell " + com::Settings::getVersionString());
    // The call above only prepares the window; it is expected to be open once the pump has run.
    // The title can be read before that.
    rig.screen.pump().advance(60ms);
    ASSERT_TRUE(window->isWindowOpen());
    void* handle = window->getWindowImpl()->getNativeHandle();
    EXPECT_EQ(rig.screen.headless()->screenBounds(handle).width, 640);
    EXPECT_EQ(rig.screen.headless()->screenBounds(handle).height, 480);
    EXPECT_EQ(window->getWindowImpl()->getBounds().x, 0);
    EXPECT_EQ(window->getWindowImpl()->getBounds().y, 100);
    ASSERT_TRUE(editor.isOpen()) << "the editor nests itself into the window when it opens";
    EXPECT_EQ(rig.screen.headless()->screenBounds(editor.getMainWindow()->getWindowImpl()->getNativeHandle()),
              rig.screen.headless()->screenBounds(handle));

    editor.openStandaloneWindow();
    EXPECT_EQ(editor.getStandaloneWindow(), window);

    // The close is requested through the backend on the window's handle, as a user would do it,
    // and not through the editor. The handle is of no use after this.
    rig.screen.headless()->requestClose(handle);
    rig.screen.pump().advance(60ms);
    EXPECT_FALSE(editor.isOpen()) << "closing the stand-alone window closes the editor";
    EXPECT_FALSE(editor.getKeptViewState().empty());

    editor.openStandaloneWindow();
    rig.screen.pump().advance(60ms);
    EXPECT_EQ(editor.getStandaloneWindow(), window);
    EXPECT_TRUE(window->isWindowOpen());
    EXPECT_TRUE(editor.isOpen());
    rig.close();
}

TEST(EditorShell, TheStartupScriptRuns50msAfterEachOpenAndEachChunkLoadedWhileOpen) {
    EditorRig rig;
    rig.writeStartupScript("-- the user's start-up script\n");
    const std::string path = rig.startupScriptPath();
    rig.open();
    // 45 ms is just short of the 50 ms delay, and the further 20 ms make 65, just past it.
    // Together the two steps pin down the delay without depending on an exact tick.
    rig.screen.pump().advance(45ms);
    EXPECT_EQ(rig.script->runs(), 0);
    rig.screen.pump().advance(20ms);
    ASSERT_EQ(rig.script->runs(), 1);
    EXPECT_EQ(rig.script->calls,
              (std::vector<std::string>{"path:" + rig.circuit.folder().string() + "/scripts", "file:" + path}));

    const std::vector<char> chunk = rig.host.getChunk();
    ASSERT_FALSE(chunk.empty());
    EXPECT_TRUE(rig.editor().isOpen());
    EXPECT_FALSE(mapOf(rig)->isClosed()) << "a save while open leaves the live map open";
    // Loading replaces the view, so the delay starts anew. The save before it must not count as a
    // new view, and 45 ms after the load the count is still 1.
    ASSERT_EQ(rig.host.setChunk(chunk), static_cast<intptr_t>(chunk.size()));
    rig.screen.pump().advance(45ms);
    EXPECT_EQ(rig.script->runs(), 1);
    rig.screen.pump().advance(20ms);
    EXPECT_EQ(rig.script->runs(), 2);

    // Closed before its time, the editor runs no script; reopened, it runs one.
    rig.close();
    rig.open();
    rig.close();
    rig.screen.pump().advance(100ms);
    EXPECT_EQ(rig.script->runs(), 2);
    rig.open();
    rig.screen.pump().advance(100ms);
    EXPECT_EQ(rig.script->runs(), 3);
    rig.close();

    // No file: nothing runs and nothing is said.
    rig.writeStartupScript("");
    rig.open();
    rig.screen.pump().advance(100ms);
    EXPECT_EQ(rig.script->runs(), 3);
    EXPECT_TRUE(rig.dialogTexts().empty());
    rig.close();
}

TEST(EditorShell, AFailingStartupScriptIsShownOncePerRunAndTheEditorStaysUsable) {
    EditorRig rig;
    rig.writeStartupScript("error('boom')\n");
    const std::string path = rig.startupScriptPath();
    rig.script->failure = "gridwell-init.lua:1: boom";
    rig.open();
    rig.screen.pump().advance(100ms);
    // The first kind of failure is cleared before the second is set, so the next run reports the
    // one without a reason.
    rig.script->failure.clear();
    rig.script->failOddly = true;
    // Loading the editor's own chunk back is the short way to another run: it shows a new view
    // without closing the editor.
    rig.host.setChunk(rig.host.getChunk());
    rig.screen.pump().advance(100ms);
    EXPECT_EQ(rig.dialogTexts(),
              (std::vector<std::string>{"Error|executing " + path + " failed: gridwell-init.lua:1: boom",
                                        "Error|executing " + path + " failed: unkown reason"}));
    EXPECT_TRUE(rig.editor().isOpen());
    EXPECT_NE(find<Entry>(rig.editor().getCurrentView()), nullptr);

    // Without a controller nothing runs and nothing is said.
    rig.editor().setScriptCtrlSource([] { return std::shared_ptr<processing::IScriptCtrl>(); });
    // The view is replaced again, so a run would be due. The dialog count staying at 2 shows that
    // a null controller is passed over silently.
    rig.host.setChunk(rig.host.getChunk());
    rig.screen.pump().advance(100ms);
    EXPECT_EQ(rig.dialogTexts().size(), 2u);
    rig.close();
}

TEST(EditorShell, TheChunkHoldsTheViewWithTheEditorOpenOrClosed) {
    std::vector<char> openChunk, closedChunk;
    {
        EditorRig rig;
        rig.open();
        find<Entry>(rig.editor().getCurrentView())->setLocation(5020, 5040);
        // The open chunk is taken at (5020, 5040), then the entry moves on before the close. The
        // two chunks thus hold different places, and a load that gave back the wrong one would be
        // noticed.
        openChunk = rig.host.getChunk();
        find<Entry>(rig.editor().getCurrentView())->setLocation(5060, 5080);
        rig.close();
        closedChunk = rig.host.getChunk();
    }
    struct Case {
        const std::vector<char>* chunk;
        Point2D entry;
    };
    for (const Case& c : {Case{&openChunk, Point2D(5020, 5040)}, Case{&closedChunk, Point2D(5060, 5080)}}) {
        EditorRig rig;
        ASSERT_GT(rig.host.setChunk(*c.chunk), 0);
        rig.open();
        EXPECT_EQ(at(find<Entry>(rig.editor().getCurrentView())), c.entry);
        EXPECT_EQ(mapOf(rig)->size(), 2u);
        // And loaded while open, the shown view is replaced.
        rig.host.setChunk(c.chunk == &openChunk ? closedChunk : openChunk);
        EXPECT_EQ(at(find<Entry>(rig.editor().getCurrentView())),
                  c.chunk == &openChunk ? Point2D(5060, 5080) : Point2D(5020, 5040));
        EXPECT_EQ(processing::getPlugOfView(rig.editor().getCurrentView()), &rig.host.plug());
        EXPECT_EQ(mapOf(rig)->size(), 2u);
        EXPECT_TRUE(rig.dialogTexts().empty());
        rig.close();
    }
}

TEST(EditorShell, TheHostsChunkThreadLeavesTheViewWorkToTheGuiThread) {
    EditorRig rig;
    rig.open();
    auto shown = rig.editor().getCurrentView();
    find<Entry>(shown)->setLocation(5200, 5300);
    // A default thread id belongs to no thread, so the comparison at the end also fails if the
    // view was never deactivated.
    std::thread::id deactivatedOn;
    shown->viewEvents().addEventListener([&deactivatedOn](void*, const components::GwlCircuidViewEvent& event) {
        if (event.kind == components::GwlCircuidViewEvent::Deactivated) deactivatedOn = std::this_thread::get_id();
    });
    // Only this flag is read while the thread runs, hence the atomic. The chunk and the result are
    // plain variables because they are read after the join.
    std::atomic<bool> done{false};
    std::vector<char> chunk;
    intptr_t loaded = 0;
    std::thread chunkThread([&] {
        chunk = rig.host.getChunk();
        loaded = rig.host.setChunk(chunk);
        done = true;
    });
    // This thread is the GUI thread: it runs what the chunk thread hands it.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done && std::chrono::steady_clock::now() < deadline) rig.screen.pump().waitAndRun(10ms);
    // Joining straight away would deadlock: the chunk thread waits for view work that only this
    // thread can run. The pump loop above therefore comes first.
    chunkThread.join();
    ASSERT_FALSE(chunk.empty());
    EXPECT_EQ(loaded, static_cast<intptr_t>(chunk.size()));
    EXPECT_EQ(deactivatedOn, std::this_thread::get_id());
    auto replaced = rig.editor().getCurrentView();
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, shown);
    EXPECT_EQ(at(find<Entry>(replaced)), Point2D(5200, 5300));
    EXPECT_FALSE(mapOf(rig)->isClosed());
    EXPECT_EQ(mapOf(rig)->size(), 2u);
}

TEST(EditorShell, TheViewAsksTheHostToResizeFirstAndOtherwiseResizesItsWindow) {
    EditorRig rig;
    rig.open();
    auto view = rig.editor().getCurrentView();
    auto window = rig.editor().getMainWindow();
    view->setWindowSize(tarsel::glint::Dimension(900, 700));
    // A host that does not claim the ability is not even asked; the editor goes straight to its
    // own window.
    EXPECT_TRUE(rig.host.callsOf(audioMasterSizeWindow).empty()) << "the host cannot size windows";
    EXPECT_EQ(window->getWindowImpl()->getBounds().width, 900);
    EXPECT_EQ(window->getWindowImpl()->getBounds().height, 700);

    // A host that can size windows but refuses: the editor's window follows.
    rig.host.hostCanDo = {"sizeWindow"};
    rig.host.clearCalls();
    view->setWindowSize(tarsel::glint::Dimension(950, 720));
    EXPECT_EQ(rig.host.callsOf(audioMasterSizeWindow).size(), 1u);
    EXPECT_EQ(window->getWindowImpl()->getBounds().width, 950);

    // A host that accepts does it all.
    rig.host.resizesWindows = true;
    rig.host.clearCalls();
    rig.editor().onResizeRequest(1000, 750);
    ASSERT_EQ(rig.host.callsOf(audioMasterSizeWindow).size(), 1u);
    // The request carries the width in the index and the height in the value.
    EXPECT_EQ(rig.host.callsOf(audioMasterSizeWindow)[0].index, 1000);
    EXPECT_EQ(rig.host.callsOf(audioMasterSizeWindow)[0].value, 750);
    // The width is still 950 from the step before: once the host accepts, the editor must leave
    // its window alone or it would be resized twice.
    EXPECT_EQ(window->getWindowImpl()->getBounds().width, 950) << "the host did it";
    rig.close();
}

TEST(EditorShell, AnInstanceDestroyedWithItsEditorOpenClosesItFirst) {
    // The pieces are built by hand because the host has to die in mid-test while the screen lives
    // on to be asked about the window.
    tarsel::glint::components::testing::WindowRig screen(
        tarsel::glint::components::testing::WindowRig::Screen::Headless);
    auto host = std::make_unique<testkit::ShellHost>();
    host->start();
    testkit::CircuitViewRig circuit;
    void* hostWindow = screen.headless()->createHostWindow(Rectangle(0, 0, 800, 600));
    ASSERT_EQ(host->dispatch(effEditOpen, 0, 0, hostWindow), 1);
    auto& editor = dynamic_cast<GridwellEditor&>(*AudioEffect::of(host->effect())->getEditor());
    ASSERT_TRUE(editor.isOpen());
    // Handle and view are fetched before the reset. The editor belongs to the instance, so the
    // reference to it must not be used once the host is gone.
    void* handle = editor.getMainWindow()->getWindowImpl()->getNativeHandle();
    auto view = editor.getCurrentView();
    host.reset();
    EXPECT_FALSE(screen.headless()->isWindow(handle));
    EXPECT_EQ(processing::getPlugOfView(view), nullptr);
    EXPECT_TRUE(circuit.dialogs().shown.empty());
}

TEST(EditorShell, TheHostWindowDestroyedFirstLeavesAnEditorThatStillCloses) {
    EditorRig rig;
    rig.open();
    // The host's window goes while the editor still believes it is open. The close afterwards
    // finds its parent gone, yet must still write the view's text and show no box.
    rig.screen.headless()->destroyWindow(rig.hostWindow);
    rig.settle();
    rig.close();
    EXPECT_FALSE(rig.editor().isOpen());
    EXPECT_FALSE(rig.editor().getKeptViewState().empty());
    EXPECT_TRUE(rig.dialogTexts().empty());
}

}  // namespace gwl::gui::editorShellTest
