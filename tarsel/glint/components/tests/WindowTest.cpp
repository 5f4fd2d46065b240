// ctest-label: subsystem-11
// Windows on the headless backend with the manual pump: opening and closing with their events and
// the toolkit's hold, clicks and drags from the pointer to the components, nested windows in a
// host window that goes first, child windows that close with their parent, placement, and painting
// through the back buffer (full redraws of a new buffer, copies of the exposed region, resizes,
// failing paints).
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/ComponentProbe.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"
#include "tarsel/glint/components/windowImpl/Win32WindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowImpl.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using namespace tarsel::glint::components::testing;
using NativeWindowImpl = WindowImpl<Win32WindowImpl, Win32BufferedDraw>;

std::uint32_t pixelAt(const std::shared_ptr<IImageSurface>& image, int x, int y) {
    cairo_surface_t* surface = dynamic_cast<CairoSurface*>(image.get())->getCairoSurface();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    return reinterpret_cast<const std::uint32_t*>(data +
                                                  std::ptrdiff_t{y} * cairo_image_surface_get_stride(surface))[x] &
           0xffffff;
}

/// A root pane that paints itself in one colour, then its children, and counts its full draws.
class CountingRoot : public RootPane {
public:
    int fullDraws = 0;
    bool fail = false;
    double red = 0, green = 0, blue = 1;

    void draw(std::shared_ptr<IDrawContext> context) override {
        ++fullDraws;
        if (fail) throw std::runtime_error("root paint failure");
        context->setFillColor(ColorRGBA(red, green, blue, 1));
        context->rect(Rectangle(0, 0, getWidth(), getHeight()));
        context->fill();
        paintChildren(context);
    }

protected:
    friend class AComponent;
    CountingRoot() : RootPane(nullptr) {}
};

struct WindowTest : ::testing::Test {
    WindowTest() { setNativeBackend(screen); }
    ~WindowTest() override { setNativeBackend(nullptr); }

    /// A plain window at (100, 50) of 400 × 300, open.
    std::shared_ptr<Window> openWindow(const std::shared_ptr<Window>& parent = nullptr) {
        auto window = Window::create(parent);
        window->setWindowBounds(Rectangle(100, 50, 400, 300));
        window->open();
        pump.advance(60ms);
        return window;
    }

    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    Log log = std::make_shared<std::vector<std::string>>();
};

TEST_F(WindowTest, OpensLaterClosesWithTwoEventsAndIsKeptUntilAfterItsClose) {
    auto window = Window::create();
    int opened = 0, closed = 0;
    window->addOnOpenListener([&](void*, const OnOpenEvent&) { ++opened; });
    window->addOnCloseListener([&](void*, const OnCloseEvent&) { ++closed; });
    window->close();  // never opened: nothing
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(window->pointToScreen(Point2D(0, 0)), Point2D(UNSET_VALUE, UNSET_VALUE));

    window->setWindowBounds(Rectangle(100, 50, 400, 300));  // closed: the component follows at once
    EXPECT_EQ(window->getSize(), Dimension(400, 300));
    window->open();
    window->open();  // not open yet: the second request finds the same closed window
    pump.advance(40ms);
    EXPECT_FALSE(window->isWindowOpen());
    pump.advance(20ms);
    ASSERT_TRUE(window->isWindowOpen());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(window->getRootPane()->getSize(), Dimension(400, 300));
    EXPECT_EQ(window->getContentPane()->getName(), "RootPane conetent pane");
    EXPECT_EQ(window->pointToScreen(Point2D(1, 2)), Point2D(101, 52));
    EXPECT_EQ(window->pointFromScreen(Point2D(101, 52)), Point2D(1, 2));
    window->open();  // open: nothing
    pump.advance(100ms);
    EXPECT_EQ(opened, 1);

    std::weak_ptr<Window> watch = window;
    window.reset();  // the toolkit holds an open window
    ASSERT_FALSE(watch.expired());
    watch.lock()->close();
    EXPECT_EQ(closed, 1);  // at once
    // The deferred destruction's 50 ms start at the toolkit's next 10 ms service tick.
    pump.advance(65ms);
    EXPECT_EQ(closed, 2);  // and again when the native window went
    pump.advance(100ms);
    EXPECT_TRUE(watch.expired());  // released 50 ms after the close
}

TEST_F(WindowTest, APointerClickReachesTheComponentAsPressReleaseAndClick) {
    auto window = openWindow();
    window->getContentPane()->setLayout(nullptr);
    auto target = make<Leaf>("target", Rectangle(10, 10, 50, 50), log);
    window->getContentPane()->add(target);
    window->validate();
    std::vector<int> atWindow;
    window->addMouseListener([&](void*, const events::MouseEvent& e) { atWindow.push_back(e.getType()); });

    void* handle = window->getWindowImpl()->getNativeHandle();
    screen->movePointerTo(handle, 20, 25);
    screen->pressButton(1);
    screen->releaseButton(1);
    EXPECT_EQ(*log, (std::vector<std::string>{"target entered 10,15", "target moved 10,15", "target pressed 10,15",
                                              "target released 10,15", "target clicked 10,15"}));
    EXPECT_EQ(atWindow, (std::vector<int>{16, 32, 64, 1}));

    // A drag out of the window stays with the target, captured, in its coordinates.
    log->clear();
    screen->pressButton(1);
    screen->movePointer(0, 0);
    screen->releaseButton(1);
    EXPECT_EQ(*log, (std::vector<std::string>{"target pressed 10,15", "target dragged -110,-60",
                                              "target released -110,-60"}));

    log->clear();
    window->setEnabled(false);  // a disabled window makes no mouse events
    screen->movePointerTo(handle, 20, 25);
    screen->pressButton(1);
    screen->releaseButton(1);
    EXPECT_TRUE(log->empty());
    EXPECT_FALSE(window->getWindowImpl()->isEnabled());
}

// The native layer may report a press and a release at different points with no move between
// (a pointer that jumped, a release outside the window): that is a press and a release, no click.
TEST_F(WindowTest, APressAndAReleaseAtDifferentPointsWithoutAMoveAreNoClick) {
    auto window = openWindow();
    window->getContentPane()->setLayout(nullptr);
    auto target = make<Leaf>("target", Rectangle(10, 10, 50, 50), log);
    window->getContentPane()->add(target);
    window->validate();
    void* handle = window->getWindowImpl()->getNativeHandle();
    const auto button = [&](NativeMessage::Type type, int x, int y) {
        NativeMessage message{type};
        message.x = x;
        message.y = y;
        message.button = 1;
        Win32WindowImpl::windowProc(handle, message);
    };
    button(NativeMessage::Type::ButtonPressed, 20, 25);
    button(NativeMessage::Type::ButtonReleased, 30, 40);
    const auto clicks = [&] {
        return std::count_if(log->begin(), log->end(),
                             [](const std::string& line) { return line.find("clicked") != std::string::npos; });
    };
    ASSERT_FALSE(log->empty());
    EXPECT_EQ(log->back(), "target released 20,30");
    EXPECT_EQ(clicks(), 0);
    log->clear();
    button(NativeMessage::Type::ButtonPressed, 20, 25);
    button(NativeMessage::Type::ButtonReleased, 20, 25);  // the same point: a click
    EXPECT_EQ(*log,
              (std::vector<std::string>{"target pressed 10,15", "target released 10,15", "target clicked 10,15"}));
}

// An open that comes while the close before it is still on its way opens the window: the later
// request wins, whenever it comes; a close while an open is on its way keeps the window shut.
TEST_F(WindowTest, AWindowClosedAndOpenedAgainSoonAfterIsOpen) {
    for (const auto delay : {0ms, 10ms, 49ms, 60ms}) {
        auto window = openWindow();
        ASSERT_TRUE(window->isWindowOpen());
        int opened = 0;
        window->addOnOpenListener([&](void*, const OnOpenEvent&) { ++opened; });
        window->close();
        pump.advance(delay);
        window->open();
        pump.advance(200ms);
        EXPECT_TRUE(window->isWindowOpen()) << delay.count() << " ms";
        void* handle = window->getWindowImpl()->getNativeHandle();
        EXPECT_TRUE(screen->isWindow(handle)) << delay.count() << " ms";
        EXPECT_EQ(opened, 1) << delay.count() << " ms";
        // It paints as a new window does: its root pane has a buffer again.
        screen->paintPending();
        EXPECT_TRUE(window->getRootPane()->getSurface()) << delay.count() << " ms";
        pump.advance(200ms);
        EXPECT_TRUE(window->isWindowOpen()) << delay.count() << " ms, later";
        window->close();
        pump.advance(200ms);
        EXPECT_FALSE(window->isWindowOpen());
    }

    auto window = Window::create();
    window->setWindowBounds(Rectangle(100, 50, 400, 300));
    int closed = 0;
    window->addOnCloseListener([&](void*, const OnCloseEvent&) { ++closed; });
    window->open();
    pump.advance(10ms);
    window->close();
    pump.advance(200ms);
    EXPECT_FALSE(window->isWindowOpen());
    EXPECT_EQ(closed, 1);  // the toolkit lets go of it
    std::weak_ptr<Window> watch = window;
    window.reset();
    pump.advance(100ms);
    EXPECT_TRUE(watch.expired());
}

TEST_F(WindowTest, ANestedWindowShowsAtOnceInItsHostAndSurvivesTheHostsEnd) {
    void* host = screen->createHostWindow(Rectangle(300, 200, 640, 480));
    auto window =
        getWindowToolkit().createNestedWindow(tarsel::com::createObject<void*>(host), Rectangle(10, 10, 320, 240));
    ASSERT_TRUE(window->isWindowOpen());  // no open needed, no OnOpenEvent
    EXPECT_TRUE(window->getWindowImpl()->getFlag(WindowFlags::NESTED));
    EXPECT_EQ(window->getWindowBounds(), Rectangle(300, 200, 640, 480));
    EXPECT_EQ(window->pointToScreen(Point2D(0, 0)), Point2D(300, 200));
    EXPECT_EQ(window->getSize(), Dimension(320, 240));
    EXPECT_EQ(window->getRootPane()->getSize(), Dimension(320, 240));

    window->getContentPane()->setLayout(nullptr);
    auto target = make<Leaf>("target", Rectangle(0, 0, 50, 50), log);
    window->getContentPane()->add(target);
    screen->movePointer(305, 205);
    screen->pressButton(1);
    screen->releaseButton(1);
    EXPECT_EQ(log->back(), "target clicked 5,5");
    EXPECT_TRUE(screen->hasFocus(window->getWindowImpl()->getNativeHandle()));

    int closed = 0;
    window->addOnCloseListener([&](void*, const OnCloseEvent&) { ++closed; });
    window->close();  // a nested window is not closed by a close, but its listeners hear of it
    pump.advance(100ms);
    EXPECT_TRUE(window->isWindowOpen());
    closed = 0;
    screen->destroyWindow(host);  // the host goes first
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(window->isWindowOpen());
    window.reset();
    pump.advance(100ms);
    EXPECT_TRUE(screen->windows().empty());
}

TEST_F(WindowTest, ChildWindowsCloseWithTheirParent) {
    auto parent = openWindow();
    auto child = openWindow(parent);
    EXPECT_EQ(child->getParentWindow(), parent);
    int childClosed = 0;
    child->addOnCloseListener([&](void*, const OnCloseEvent&) { ++childClosed; });
    parent->close();
    EXPECT_GE(childClosed, 1);
    pump.advance(100ms);
    EXPECT_FALSE(child->isWindowOpen());
    EXPECT_FALSE(parent->isWindowOpen());
}

TEST_F(WindowTest, PlacementAndFrames) {
    auto other = Window::create();
    other->setWindowBounds(Rectangle(100, 100, 800, 600));
    auto window = Window::create();
    window->setWindowBounds(Rectangle(0, 0, 200, 100));
    window->setLocationRelativeTo(other);
    EXPECT_EQ(window->getWindowImpl()->getBounds(), Rectangle(400, 350, 200, 100));
    window->setLocationRelativeTo(nullptr);  // no parent either: nothing
    EXPECT_EQ(window->getWindowImpl()->getBounds(), Rectangle(400, 350, 200, 100));

    EXPECT_FALSE(window->getWindowImpl()->getFlag(WindowFlags::FRAMED));
    auto framed = FramedWindow::create();
    EXPECT_TRUE(framed->getWindowImpl()->getFlag(WindowFlags::FRAMED));
    EXPECT_TRUE(framed->getWindowImpl()->getFlag(WindowFlags::RESIZABLE));
    framed->setTitle("Setup");
    EXPECT_EQ(framed->getTitle(), "Setup");
    auto twin = FramedWindow::create(getWindowToolkit().createWindowImpl(nullptr), nullptr);
    EXPECT_TRUE(twin->getWindowImpl()->getFlag(WindowFlags::FRAMED));
    EXPECT_TRUE(twin->getWindowImpl()->getFlag(WindowFlags::RESIZABLE));
}

struct BufferTest : WindowTest {
    BufferTest() {
        impl = std::dynamic_pointer_cast<NativeWindowImpl>(getWindowToolkit().createWindowImpl(nullptr));
        root = AComponent::create<CountingRoot>();
        impl->setBounds(Rectangle(0, 0, 800, 600));
        impl->setRootPane(root);
    }
    void open() {
        impl->open();
        pump.advance(60ms);
    }
    std::shared_ptr<IImageSurface> shown() { return screen->windowImage(impl->getNativeHandle()); }

    std::shared_ptr<NativeWindowImpl> impl;
    std::shared_ptr<CountingRoot> root;
};

TEST_F(BufferTest, ANewBufferIsDrawnWholeOnceAndExposuresOnlyCopy) {
    EXPECT_FALSE(impl->getBackBuffer());  // nothing before the native window exists
    open();
    ASSERT_TRUE(impl->getBackBuffer());
    EXPECT_EQ(impl->getBackBuffer()->getSize(), Rectangle(0, 0, 800, 600));
    EXPECT_EQ(root->fullDraws, 1);
    EXPECT_EQ(pixelAt(shown(), 799, 599), 0x0000ffu);

    // Paint red into the buffer behind the tree's back: an exposure copies only its region.
    auto buffer = CairoGlintFactory::getInstance().createContext(impl->getBackBuffer());
    buffer->setFillColor(ColorRGBA(1, 0, 0, 1));
    buffer->rect(Rectangle(0, 0, 800, 600));
    buffer->fill();
    screen->expose(impl->getNativeHandle(), Rectangle(10, 20, 30, 40));
    EXPECT_EQ(root->fullDraws, 1);
    EXPECT_EQ(pixelAt(shown(), 10, 20), 0xff0000u);
    EXPECT_EQ(pixelAt(shown(), 39, 59), 0xff0000u);
    EXPECT_EQ(pixelAt(shown(), 40, 59), 0x0000ffu);
    EXPECT_EQ(pixelAt(shown(), 9, 20), 0x0000ffu);
}

TEST_F(BufferTest, AResizeMakesANewBufferAndTheNextPaintDrawsWhole) {
    open();
    Rectangle reported;
    impl->AWindowImpl::BoundsSender::addEventListener([&](void*, const OnBoundsChanged& e) { reported = e.bounds; });
    impl->setBounds(Rectangle(30, 40, 640, 480));
    EXPECT_EQ(reported, Rectangle(0, 0, 640, 480));  // located at (0, 0) whatever the position
    EXPECT_EQ(root->getSize(), Dimension(640, 480));
    EXPECT_EQ(impl->getBackBuffer()->getSize(), Rectangle(0, 0, 640, 480));
    pump.runPending();
    EXPECT_EQ(root->fullDraws, 2);
    impl->setBounds(Rectangle(50, 60, 640, 480));  // moved only: the same buffer
    pump.runPending();
    EXPECT_EQ(root->fullDraws, 2);
    EXPECT_EQ(reported, Rectangle(0, 0, 640, 480));

    root->setSize(800.7, 600.2);  // fractions are cut off
    impl->Win32BufferedDraw::setRoot(root);
    EXPECT_EQ(impl->getBackBuffer()->getSize(), Rectangle(0, 0, 800, 600));
}

TEST_F(BufferTest, AFailingPaintIsLoggedAndSkippedAndTheNextOneDrawsWhole) {
    root->fail = true;
    ::testing::internal::CaptureStderr();
    open();
    screen->expose(impl->getNativeHandle(), Rectangle(0, 0, 10, 10));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("root paint failure"), std::string::npos) << log;
    EXPECT_EQ(log.find("root paint failure"), log.rfind("root paint failure")) << log;  // once
    EXPECT_TRUE(impl->isFullRedrawPending());
    root->fail = false;
    screen->expose(impl->getNativeHandle(), Rectangle(0, 0, 10, 10));
    EXPECT_FALSE(impl->isFullRedrawPending());
    EXPECT_EQ(pixelAt(shown(), 5, 5), 0x0000ffu);
}

TEST_F(BufferTest, TheRootPaneIsSetUpWhenTheNativeWindowIsMadeAndAgainAfterAReopen) {
    EXPECT_EQ(impl->getMouseEventSender(), nullptr);
    open();
    auto first = impl->getMouseEventCreator();
    ASSERT_TRUE(first);
    EXPECT_EQ(root->getSurface(), impl->getBackBuffer());
    impl->close();
    pump.advance(60ms);
    EXPECT_FALSE(impl->getMouseEventCreator());
    EXPECT_FALSE(root->getSurface());
    open();
    EXPECT_TRUE(impl->getMouseEventCreator());
    EXPECT_NE(impl->getMouseEventCreator(), first);  // click detection starts afresh
}

}  // namespace
