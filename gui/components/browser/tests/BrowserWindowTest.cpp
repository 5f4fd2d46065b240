// ctest-label: subsystem-22
// The browser windows on the headless screen: a new main browser's parts (column browser in the
// centre, "add to scene" disabled and "close" enabled in that order above the status bar), "close"
// closing the window, "add to scene" without a controller doing nothing, `setController` twice
// (the first controller released and its handler on the add button inert), `init` with and
// without a controller, a controller's failure reaching the caller, the status texts, and the two
// details windows, which differ from the main browser only by class.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/components/GwlStatusBar.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/browser/testing/BrowserScreen.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/Label.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::BrowserComponent;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlColumnBrowser;
using gwl::gui::components::GwlConnectionBrowser;
using gwl::gui::components::GwlMainBrowser;
using gwl::gui::components::GwlProcessorBrowser;
using gwl::gui::components::IGwlColumnBrowserCtrl;
namespace toolkit = tarsel::glint::components;

/// A controller that records its calls and, like the real one, hangs a handler on the add button
/// that lapses with the controller.
class RecordingBrowserCtrl : public IGwlColumnBrowserCtrl, public std::enable_shared_from_this<RecordingBrowserCtrl> {
public:
    // Keeps a reference to the test's log, so several controllers write into one list and their
    // order can be compared. The log must outlive them; the tests declare it before the browser
    // that holds the controller.
    explicit RecordingBrowserCtrl(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void connect(const std::shared_ptr<GwlColumnBrowser>& browser) override {
        // Logged before the possible throw, so a failing connect still leaves its entry.
        log.push_back(name + " connect");
        connectedTo = browser;
        // Throws before any handler is attached, which leaves the add button untouched.
        if (failConnect) throw std::runtime_error("connect failed");
        // Only a main browser has the add button; for any other column browser the connection ends
        // here.
        auto main = std::dynamic_pointer_cast<GwlMainBrowser>(browser);
        if (!main) return;
        // Works only for an object already owned by a `shared_ptr`, hence `make_shared` in the
        // tests. Otherwise the pointer would be empty and the handler would never log.
        std::weak_ptr<RecordingBrowserCtrl> weak = weak_from_this();
        // The handler holds the controller weakly, both in the capture and as the tracked object.
        // A strong capture would let the button keep a replaced controller alive.
        main->getAddButton()->actionEvents().addTrackedEventListener(
            [weak](void*, const toolkit::events::ActionEvent&) {
                if (auto me = weak.lock()) me->log.push_back(me->name + " add");
            },
            weak);
    }
    void init(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlColumnBrowser>& browser) override {
        log.push_back(name + " init");
        // The arguments are only stored, so a test can see what the window passed on; a null view
        // is accepted.
        initView = view;
        initBrowser = browser;
    }

    std::vector<std::string>& log;
    std::string name;
    // Has to be set before `setController`, as `connect` reads it during that call.
    bool failConnect = false;
    // Weak because the window owns its controller; a strong pointer back would form a cycle and
    // neither would be freed.
    std::weak_ptr<GwlColumnBrowser> connectedTo;
    std::shared_ptr<GwlCircuidView> initView;
    std::weak_ptr<GwlColumnBrowser> initBrowser;
};

class BrowserWindowOnScreen : public ::testing::Test {
protected:
    /// Opens the window on the screen, laid out at 800 × 400.
    template <class W>
    std::shared_ptr<W> opened(std::shared_ptr<W> window) {
        // The bounds are set before opening, and the layout is validated after the clock has
        // moved, so callers can read the bounds of the parts at once. The window is returned in
        // its own type, which allows `opened(GwlMainBrowser::create(nullptr))`.
        window->setWindowBounds(tarsel::glint::Rectangle(20, 20, 800, 400));
        window->open();
        screen.advance(100ms);
        window->validate();
        return window;
    }

    // A fixture member, so it exists before a test body creates its first window and outlives the
    // body's local pointers.
    gwl::gui::testkit::BrowserScreen screen;
};

TEST_F(BrowserWindowOnScreen, ANewMainBrowserHasItsPartsInOrder) {
    auto browser = GwlMainBrowser::create(nullptr);
    EXPECT_FALSE(browser->isWindowOpen()) << "made, not opened";
    EXPECT_FALSE(browser->getController());

    auto content = browser->getContentPane();
    // The structure is checked through the layouts, not the child order: the columns sit in the
    // centre of the content pane, and the south holds a panel with a border layout of its own,
    // buttons in its centre and status bar in its south.
    auto layout = std::dynamic_pointer_cast<toolkit::BorderLayout>(content->getLayout());
    ASSERT_TRUE(layout);
    ASSERT_TRUE(browser->getBrowserComponent());
    EXPECT_EQ(layout->getLayoutComponent(toolkit::BorderLayout::constraint(toolkit::BorderLayout::CENTER)),
              browser->getBrowserComponent());
    auto bottom = std::dynamic_pointer_cast<toolkit::Panel>(
        layout->getLayoutComponent(toolkit::BorderLayout::constraint(toolkit::BorderLayout::SOUTH)));
    ASSERT_TRUE(bottom);
    auto bottomLayout = std::dynamic_pointer_cast<toolkit::BorderLayout>(bottom->getLayout());
    ASSERT_TRUE(bottomLayout);
    EXPECT_EQ(bottomLayout->getLayoutComponent(toolkit::BorderLayout::constraint(toolkit::BorderLayout::SOUTH)),
              browser->getStatusBar());
    EXPECT_EQ(bottomLayout->getLayoutComponent(toolkit::BorderLayout::constraint(toolkit::BorderLayout::CENTER)),
              browser->getButtonPanel());
    EXPECT_FALSE(browser->getStatusBar()->getBorder()) << "the bar goes without its border";

    auto buttons = browser->getButtonPanel();
    ASSERT_EQ(buttons->getComponentCount(), 2u);
    EXPECT_EQ(buttons->getComponent(0), browser->getAddButton());
    EXPECT_EQ(buttons->getComponent(1), browser->getCloseButton());
    EXPECT_EQ(browser->getAddButton()->getText(), "add to scene");
    EXPECT_EQ(browser->getCloseButton()->getText(), "close");
    EXPECT_FALSE(browser->getAddButton()->isEnabled());
    EXPECT_TRUE(browser->getCloseButton()->isEnabled());

    // Laid out: the columns fill the window, the buttons sit centred above the status bar.
    opened(browser);
    // Bounds are relative to the parent, so only siblings are compared: columns with the bottom
    // panel, the two buttons with each other, the button panel with the status bar.
    const auto columns = browser->getBrowserComponent()->getBounds();
    const auto row = bottom->getBounds();
    EXPECT_EQ(columns.y, 0);
    EXPECT_GT(columns.height, 200);
    EXPECT_GE(row.y, columns.y + columns.height);
    const auto add = browser->getAddButton()->getBounds();
    const auto close = browser->getCloseButton()->getBounds();
    EXPECT_LT(add.x, close.x);
    // Compares the left margin with the right one. In a panel 800 wide, with "add" starting at 300
    // and "close" ending at 500, both are 300; one unit of rounding is allowed.
    EXPECT_NEAR(add.x, buttons->getWidth() - (close.x + close.width), 1.0) << "the row is centred";
    EXPECT_LT(buttons->getBounds().y, browser->getStatusBar()->getBounds().y);
    browser->close();
}

TEST_F(BrowserWindowOnScreen, CloseClosesAndAddWithoutControllerDoesNothing) {
    auto browser = opened(GwlMainBrowser::create(nullptr));
    ASSERT_TRUE(browser->isWindowOpen());
    // The button starts disabled, so without this the click would prove nothing about missing
    // handlers.
    browser->getAddButton()->setEnabled(true);
    screen.click(browser->getAddButton());
    EXPECT_TRUE(browser->isWindowOpen()) << "nothing is connected to the add button";
    screen.click(browser->getCloseButton());
    screen.advance(100ms);
    EXPECT_FALSE(browser->isWindowOpen());
}

TEST_F(BrowserWindowOnScreen, ASecondControllerReplacesTheFirstWhoseHandlersLapse) {
    std::vector<std::string> log;
    auto browser = opened(GwlMainBrowser::create(nullptr));
    browser->getAddButton()->setEnabled(true);
    auto first = std::make_shared<RecordingBrowserCtrl>(log, "first");
    // Watches the first controller without keeping it alive, so its release can be seen later.
    std::weak_ptr<RecordingBrowserCtrl> firstGone = first;
    browser->setController(first);
    EXPECT_EQ(first->connectedTo.lock(), browser);
    // From here on the window's pointer is the only owner, which the next check relies on.
    first.reset();
    EXPECT_FALSE(firstGone.expired()) << "the window holds its controller";
    screen.click(browser->getAddButton());
    EXPECT_EQ(log, (std::vector<std::string>{"first connect", "first add"}));

    auto second = std::make_shared<RecordingBrowserCtrl>(log, "second");
    browser->setController(second);
    EXPECT_EQ(browser->getController(), second);
    EXPECT_TRUE(firstGone.expired()) << "the previous controller is released";
    // Drops the entries so far, "second connect" among them, so that only the coming click counts.
    log.clear();
    screen.click(browser->getAddButton());
    // The button is the same one and the first handler was never removed by hand; it falls silent
    // because its controller has expired.
    EXPECT_EQ(log, (std::vector<std::string>{"second add"})) << "the first controller's handler lapsed with it";

    std::weak_ptr<RecordingBrowserCtrl> secondGone = second;
    // The test's own pointer must go first, or `secondGone` could not expire when the window lets
    // go of the controller.
    second.reset();
    // Null is a valid argument: it releases the current controller and connects nothing in its
    // place.
    browser->setController(nullptr);
    EXPECT_FALSE(browser->getController());
    EXPECT_TRUE(secondGone.expired());
    log.clear();
    screen.click(browser->getAddButton());
    EXPECT_TRUE(log.empty());
    browser->close();
}

TEST_F(BrowserWindowOnScreen, InitReachesTheControllerOnlyWhenThereIsOne) {
    std::vector<std::string> log;
    auto browser = GwlMainBrowser::create(nullptr);
    // Called before any controller is set, to show that the window checks for one and does not
    // dereference null.
    browser->init(nullptr);  // no controller: nothing happens
    EXPECT_TRUE(log.empty());

    auto ctrl = std::make_shared<RecordingBrowserCtrl>(log, "ctrl");
    browser->setController(ctrl);
    browser->init(nullptr);
    // The first entry comes from `setController`, the second from `init`, so connecting does not
    // by itself initialise.
    EXPECT_EQ(log, (std::vector<std::string>{"ctrl connect", "ctrl init"}));
    EXPECT_EQ(ctrl->initBrowser.lock(), browser);
    EXPECT_FALSE(ctrl->initView);
}

TEST_F(BrowserWindowOnScreen, AControllersFailureReachesTheCaller) {
    std::vector<std::string> log;
    auto browser = GwlMainBrowser::create(nullptr);
    auto ctrl = std::make_shared<RecordingBrowserCtrl>(log, "failing");
    ctrl->failConnect = true;
    // `setController` lets the exception from `connect` pass through to its caller unchanged in
    // type.
    EXPECT_THROW(browser->setController(ctrl), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"failing connect"}));
}

TEST_F(BrowserWindowOnScreen, StatusTextsGoToTheBarWithTheirKind) {
    auto browser = GwlMainBrowser::create(nullptr);
    auto label = browser->getStatusBar()->getLabel();
    struct Case {
        // A pointer to member function lets one loop call the three display methods through the
        // base class.
        void (GwlColumnBrowser::*show)(const std::string&);
        const char* text;
    } cases[] = {
        {&GwlColumnBrowser::showMessage, "Volume added to scene."},
        {&GwlColumnBrowser::showHint, "select an entry"},
        {&GwlColumnBrowser::showWarning, "Error: nothing"},
    };
    for (const Case& c : cases) {
        ((*browser).*c.show)(c.text);
        // All three write to the same label, so each text must replace the one before it.
        EXPECT_EQ(label->getText(), c.text);
    }
}

TEST_F(BrowserWindowOnScreen, DetailsWindowsAreMainBrowsersUnderTheirOwnClass) {
    // Held as main browsers, so the loop below uses only the common interface; the casts then
    // check the actual class behind each pointer.
    std::shared_ptr<GwlMainBrowser> windows[] = {GwlProcessorBrowser::create(nullptr),
                                                 GwlConnectionBrowser::create(nullptr)};
    EXPECT_TRUE(std::dynamic_pointer_cast<GwlProcessorBrowser>(windows[0]));
    EXPECT_FALSE(std::dynamic_pointer_cast<GwlConnectionBrowser>(windows[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<GwlConnectionBrowser>(windows[1]));
    for (const auto& window : windows) {
        auto buttons = window->getButtonPanel();
        ASSERT_EQ(buttons->getComponentCount(), 2u);
        EXPECT_EQ(window->getAddButton()->getText(), "add to scene");
        EXPECT_FALSE(window->getAddButton()->isEnabled());
        EXPECT_EQ(window->getCloseButton()->getText(), "close");
        // The result is not needed, as `window` already points to the same object; the call is
        // there to lay the window out before the click.
        opened(window);
        screen.click(window->getCloseButton());
        screen.advance(100ms);
        EXPECT_FALSE(window->isWindowOpen());
    }
}

TEST_F(BrowserWindowOnScreen, TheColumnBrowserStartsAtTheRootWithItsFirstColumns) {
    auto browser = GwlMainBrowser::create(nullptr);
    std::shared_ptr<BrowserComponent> columns = browser->getBrowserComponent();
    ASSERT_TRUE(columns->getColumnView());
    // Compared with the component's own initial count and not a fixed number, so changing that
    // default does not break the test.
    EXPECT_EQ(columns->getColumnView()->getNumLists(), columns->getNumInitLists());
    EXPECT_EQ(columns->getNodeValue(columns->getRootNode()).name, "root");
}

}  // namespace
