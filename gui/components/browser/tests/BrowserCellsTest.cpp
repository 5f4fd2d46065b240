// ctest-label: subsystem-22
// The browser's cells and column lists in a main browser window on the headless screen: the
// delegates the window's look and feel gives the column view, the lists and the renderer; the
// selection colours; the image of the kind; a row following its object's live name; a parameter
// row at 0.25 with its bar and the next row without one; the value drag (row 2 pressed and dragged
// to x 150 of 200 gives 0.75, beyond the edges 1 and 0, nothing after the release, nothing without
// a press on a row or after the list was refilled); painted on the screen, rows as high as a line
// of the list's font keep their descenders and underscores, and a name too long for its column
// ends in "…" inside it and shows whole in the list's tooltip (browser-rows.png in the build
// folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gui/components/GwlParameterLabel.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/browser/testing/BrowserScreen.h"
#include "gui/components/ui/GwlBrowserListUI.h"
#include "gui/components/ui/GwlParameterLabelUI.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/IconAndText.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicColumnViewUI.h"
#include "tarsel/glint/testing/PixelHelpers.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::BrowserCellRenderer;
using gwl::gui::components::BrowserColumnList;
using gwl::gui::components::BrowserColumnView;
using gwl::gui::components::BrowserComponent;
using gwl::gui::components::BrowserEntry;
using gwl::gui::components::BrowserNodeData;
using gwl::gui::components::GwlMainBrowser;
using gwl::gui::components::GwlParameterLabel;
using gwl::gui::components::ui::GwlBrowserListUI;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::testing::RecordingDrawContext;

// Serves as row 2 of rowsOfFour and as the text that the drawn prefix and the tooltip are compared
// with. It has to stay wider than the column: a name that fits gets no ellipsis and no tooltip.
const std::string longName = "Compressor Mono x8 LeftRight Sidechain of lsp-plugins-vst2-1.2.5.so<FAILED>";

/// Short and descending names, one too long for a column, one more.
std::vector<BrowserNodeData> rowsOfFour() {
    // The tests pick these rows by index, so their order matters: row 0 has letters without
    // descenders, row 1 has descenders and an underscore, row 2 is the name that must be cut.
    std::vector<BrowserNodeData> rows;
    for (const std::string& name :
         {std::string("aceo mnrsu"), std::string("gjpqy_Typing"), longName, std::string("Ready")})
        rows.push_back(BrowserNodeData(name));
    return rows;
}

// Hands a move event straight to the list's mouse listeners, so x and y are in the list's own
// coordinates and may lie outside it. The click count is 0 because no button takes part.
void move(const std::shared_ptr<BrowserColumnList>& list, double x, double y) {
    MouseEvent event(list, Point2D(x, y), 0, MouseEvent::GLINT_MOUSE_MOVED);
    list->mouseEvents().notifyListeners(list.get(), event);
}

class BrowserCells : public ::testing::Test {
protected:
    // Builds the browser without a parent window and does not open it; firstColumn does that once
    // the test has chosen its entries.
    BrowserCells() {
        browser = GwlMainBrowser::create(nullptr);
        columns = browser->getBrowserComponent();
    }
    ~BrowserCells() override { browser->close(); }

    /// Puts the entries under the root, opens the window and fills the first column.
    std::shared_ptr<BrowserColumnList> firstColumn(const std::vector<BrowserNodeData>& entries) {
        // The entries go under the root before the window opens, and updateLists then brings them
        // into the first column. The second validate lays the window out again with the filled
        // list, because the tests read widths and cell bounds from the list returned here.
        for (const BrowserNodeData& entry : entries) columns->addNode(columns->getRootNode(), entry);
        browser->setWindowBounds(Rectangle(20, 20, 800, 400));
        browser->open();
        screen.advance(100ms);
        browser->validate();
        columns->updateLists();
        browser->validate();
        return columns->getColumnView()->getList(0);
    }
    // Gives null when the list is drawn by another delegate class, so the tests assert the result
    // before using it.
    static std::shared_ptr<GwlBrowserListUI> delegateOf(const std::shared_ptr<BrowserColumnList>& list) {
        return std::dynamic_pointer_cast<GwlBrowserListUI>(list->getUI());
    }
    // Notifies the list's listeners directly, as move does, but with a click count of 1 and a type
    // chosen by the caller. A press, its drags and the release are separate calls, and the
    // delegate keeps the pressed row between them.
    static void send(const std::shared_ptr<BrowserColumnList>& list, int type, double x, double y) {
        MouseEvent event(list, Point2D(x, y), 1, type);
        list->mouseEvents().notifyListeners(list.get(), event);
    }

    // Marks the whole window for repainting and paints it at once, so that the picture fetched by
    // the native handle shows the state the test has just set up.
    std::shared_ptr<tarsel::glint::IImageSurface> shot() {
        browser->invalidateWindow();
        screen.screen->paintPending();
        return screen.screen->windowImage(browser->getWindowImpl()->getNativeHandle());
    }
    /// The list's rectangle in the window's pixels.
    static Rectangle onWindow(const std::shared_ptr<BrowserColumnList>& list) {
        double x = 0, y = 0;
        // Adds up the offsets of the list and of each ancestor until there is no parent left. For
        // example, a list at x 5 in a pane at x 10 starts at x 15.
        for (std::shared_ptr<tarsel::glint::components::AComponent> c = list; c; c = c->getParent()) {
            x += c->getX();
            y += c->getY();
        }
        return Rectangle(x, y, list->getWidth(), list->getHeight());
    }
    /// Where the dark ink of a row's cell lies, right of its icon, in window pixels.
    struct Ink {
        // The start values lose against the first dark pixel found: top is far larger than a pixel
        // row, bottom and right are below zero. A row without ink therefore keeps bottom and right
        // at -1, which the tests check before they compare positions.
        int top = 1 << 20, bottom = -1, right = -1;
    };
    static Ink inkOfRow(tarsel::glint::IImageSurface& image, const std::shared_ptr<BrowserColumnList>& list, int row) {
        const Rectangle on = onWindow(list);
        const Rectangle cell = list->getCellBounds(row, row);
        Ink ink;
        // The scan skips the first 25 pixels of the cell so that the icon does not count as text.
        // The ends are inclusive, hence the -1: a cell at x 0 with width 200 is scanned from 25 to
        // 199.
        const int x0 = static_cast<int>(on.x + cell.x + 25);
        const int x1 = static_cast<int>(on.x + cell.x + cell.width) - 1;
        const int y0 = static_cast<int>(on.y + cell.y);
        const int y1 = static_cast<int>(on.y + cell.y + cell.height) - 1;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const tarsel::glint::testing::Pixel p = tarsel::glint::testing::Canvas::pixelOf(image, x, y);
                // A pixel is ink when its three channels add up to 420 or less. A grey of 150 sums
                // to 450 and is skipped, a grey of 100 sums to 300 and counts, so the darker part
                // of smoothed glyph edges is included.
                if (p.r + p.g + p.b > 3 * 140) continue;  // the light row background
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.right = std::max(ink.right, x);
            }
        return ink;
    }

    // Declared before the browser, so the screen exists when the browser is created and is
    // destroyed after it. Members are built in the order of their declaration, so moving this line
    // down would break that.
    gwl::gui::testkit::BrowserScreen screen;
    std::shared_ptr<GwlMainBrowser> browser;
    std::shared_ptr<BrowserComponent> columns;
};

TEST_F(BrowserCells, TheWindowsLookAndFeelGivesTheBrowsersDelegates) {
    auto list = firstColumn({BrowserNodeData("one")});
    ASSERT_TRUE(list);
    auto delegate = delegateOf(list);
    ASSERT_TRUE(delegate) << "the column lists are drawn by the browser's list delegate";
    // -1 stands for no pressed row, the state before a press and again after a release.
    EXPECT_EQ(delegate->getPressedIndex(), -1);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<gwl::gui::components::ui::GwlParameterLabelUI>(list->getCellRenderer()->getUI()))
        << "the cells are parameter labels";
    auto view = columns->getColumnView();
    EXPECT_TRUE(std::dynamic_pointer_cast<tarsel::glint::components::ui::basic::BasicColumnViewUI<BrowserColumnView>>(
        view->getUI()));
    // The view takes its colours from "ColumnView.background" and "ColumnView.foreground".
    tarsel::glint::ColorRGBA background(0, 0, 0, 1), foreground(0, 0, 0, 1);
    tarsel::glint::components::ui::UIManager::getInstance().getProperty("ColumnView.background", background);
    tarsel::glint::components::ui::UIManager::getInstance().getProperty("ColumnView.foreground", foreground);
    EXPECT_EQ(view->getBackgroundColor(), background);
    EXPECT_EQ(view->getForegroundColor(), foreground);
}

TEST_F(BrowserCells, SelectedRowsTakeTheSelectionColoursOfTheStyle) {
    auto list = firstColumn({BrowserNodeData("one"), BrowserNodeData("two")});
    auto delegate = delegateOf(list);
    ASSERT_TRUE(delegate);
    // Checked first because two empty patterns would compare equal below and the test would pass
    // without a selection colour.
    ASSERT_TRUE(delegate->getSelectedEntryStyle().getFillPattern());
    EXPECT_EQ(list->getSelectionBackground(), delegate->getSelectedEntryStyle().getFillPattern());
    EXPECT_EQ(list->getSelectionForeground(), delegate->getSelectedEntryStyle().getStrokePattern());
    auto renderer = list->getCellRenderer();
    // The first flag marks the row as selected. The call sets up the list's one renderer for this
    // row, and the lines below read the colours back from it.
    renderer->getListCellRendererComponent(list, list->getElementAt(0), 0, true, false);
    EXPECT_EQ(renderer->getBackground(), list->getSelectionBackground());
    EXPECT_EQ(renderer->getForeground(), list->getSelectionForeground());
    EXPECT_EQ(renderer->getBackgroundColor(), tarsel::glint::ColorRGBA("lightblue"));
    EXPECT_EQ(renderer->getForegroundColor(), tarsel::glint::ColorRGBA("white"));
    // The same renderer is now prepared for an unselected row. It must go back to the list's own
    // colours, or the selection colours of row 0 would carry over.
    renderer->getListCellRendererComponent(list, list->getElementAt(1), 1, false, false);
    EXPECT_EQ(renderer->getBackground(), list->getBackground());
    EXPECT_EQ(renderer->getForeground(), list->getForeground());
    EXPECT_EQ(renderer->getText(), "two");
}

TEST_F(BrowserCells, ARowShowsTheImageOfItsKindAndItsObjectsLiveName) {
    auto object = tarsel::glint::components::Label::create();
    object->setName("Volume 1");
    BrowserNodeData observing("Volume", "processor", nullptr);
    // The entry refers to the object weakly, so the test's own pointer keeps the label alive until
    // it is reset further down.
    observing.object = object;
    auto list = firstColumn({observing, BrowserNodeData("Plugins", "addContent", nullptr)});
    auto renderer = list->getCellRenderer();
    renderer->getListCellRendererComponent(list, list->getElementAt(0), 0, false, false);
    EXPECT_EQ(renderer->getText(), "Volume 1");
    EXPECT_EQ(renderer->getIcon(), screen.images.imageOf("processor"));
    object->setName("Volume 2");
    // The renderer takes its text during this call, so the test asks again after each change to
    // the object.
    renderer->getListCellRendererComponent(list, list->getElementAt(0), 0, false, false);
    EXPECT_EQ(renderer->getText(), "Volume 2") << "the name as it is now";
    object.reset();
    renderer->getListCellRendererComponent(list, list->getElementAt(0), 0, false, false);
    EXPECT_EQ(renderer->getText(), "Volume") << "the object is gone: the entry's own name";
    renderer->getListCellRendererComponent(list, list->getElementAt(1), 1, false, false);
    EXPECT_EQ(renderer->getIcon(), screen.images.imageOf("addContent"));
    EXPECT_EQ(renderer->getText(), "Plugins");
}

TEST_F(BrowserCells, AParameterRowDrawsItsBarAndTheNextRowNone) {
    BrowserNodeData parameter("gain", "parameter", nullptr);
    // The hook runs after the renderer has put the entry's name into the cell, which is why
    // appending ":0.25" to "gain" gives "gain:0.25". A cell of another class is left as it is.
    parameter.prepareCell = [](const std::shared_ptr<tarsel::glint::components::AComponent>& cell) {
        auto label = std::dynamic_pointer_cast<GwlParameterLabel>(cell);
        if (!label) return;
        label->setText(label->getText() + ":0.25");
        label->setValue(0.25);
    };
    auto list = firstColumn({parameter, BrowserNodeData("next")});
    auto delegate = delegateOf(list);
    ASSERT_TRUE(delegate);
    const Rectangle cell(0, 0, 200, 20);
    // The bar's width is the value times the cell's width, 0.25 * 200 = 50, over the full height
    // of 20. The expected call is built with the recorder's own number format so that the strings
    // can be compared exactly.
    const std::string bar = "rect(" + RecordingDrawContext::text(Rectangle(0, 0, 50, 20)) + ")";

    auto first = std::make_shared<RecordingDrawContext>();
    delegate->paintCell(first, 0, cell, list, -1);
    auto renderer = list->getCellRenderer();
    EXPECT_EQ(renderer->getText(), "gain:0.25");
    EXPECT_DOUBLE_EQ(renderer->getValue(), 0.25);
    auto rects = first->callsNamed("rect");
    EXPECT_EQ(std::count(rects.begin(), rects.end(), bar), 2) << "filled and outlined";

    // A fresh recorder keeps the bar calls of row 0 out of the check for row 1.
    auto second = std::make_shared<RecordingDrawContext>();
    delegate->paintCell(second, 1, cell, list, -1);
    EXPECT_EQ(renderer->getText(), "next");
    EXPECT_DOUBLE_EQ(renderer->getValue(), 0.0) << "reset for every row";
    for (const std::string& call : second->callsNamed("rect"))
        EXPECT_EQ(call, "rect(" + RecordingDrawContext::text(cell) + ")") << "only the cell's background";
}

TEST_F(BrowserCells, DraggingAcrossARowSetsItsValue) {
    // One vector for each row, so that a value sent to the wrong row shows up.
    std::vector<float> values[3];
    std::vector<BrowserNodeData> rows;
    for (int i = 0; i < 3; ++i) {
        BrowserNodeData row("p" + std::to_string(i), "parameter", nullptr);
        // The index is captured by value because the loop variable changes; the vectors are
        // captured by reference so that the test sees what arrives.
        row.setValue = [&values, i](float v) { values[i].push_back(v); };
        rows.push_back(row);
    }
    auto list = firstColumn(rows);
    auto delegate = delegateOf(list);
    ASSERT_TRUE(delegate);
    // The pointer at three quarters of the list's width (x 150 of 200).
    const double width = list->getWidth();
    ASSERT_GT(width, 0);
    const Rectangle third = list->getCellBounds(2, 2);
    // A row the list does not have gives the unset rectangle, and the pointer positions below
    // would then mean nothing.
    ASSERT_FALSE(third == Rectangle::unset());
    const double y = third.y + third.height / 2;

    send(list, MouseEvent::GLINT_MOUSE_DRAGGED, 0.75 * width, y);
    EXPECT_TRUE(values[2].empty()) << "no press, no value";

    send(list, MouseEvent::GLINT_MOUSE_PRESSED, 10, y);
    EXPECT_EQ(delegate->getPressedIndex(), 2);
    EXPECT_TRUE(values[2].empty()) << "a press sets no value";
    // The value is the pointer's x divided by the list's width, so this drag gives 0.75. The next
    // one, at width + 50, is held at 1 and still goes to row 2 although y has left that row,
    // because the pressed index decides the row. The last, at -30, is held at 0.
    send(list, MouseEvent::GLINT_MOUSE_DRAGGED, 0.75 * width, y);
    send(list, MouseEvent::GLINT_MOUSE_DRAGGED, width + 50, y + 40);  // beyond the right edge, off the row
    send(list, MouseEvent::GLINT_MOUSE_DRAGGED, -30, y);
    // The order is part of the check, and 0.75, 1 and 0 are exact as floats, so the vectors can be
    // compared directly.
    EXPECT_EQ(values[2], (std::vector<float>{0.75f, 1.0f, 0.0f}));
    EXPECT_TRUE(values[0].empty());
    EXPECT_TRUE(values[1].empty());

    send(list, MouseEvent::GLINT_MOUSE_RELEASED, 150, y);
    EXPECT_EQ(delegate->getPressedIndex(), -1);
    send(list, MouseEvent::GLINT_MOUSE_DRAGGED, 100, y);
    EXPECT_EQ(values[2].size(), 3u) << "nothing after the release";

    // A press below the rows picks none; a list refilled after the press drags nothing.
    send(list, MouseEvent::GLINT_MOUSE_PRESSED, 10, list->getCellBounds(2, 2).y + 200);
    EXPECT_EQ(delegate->getPressedIndex(), -1);
    // Row 2 is pressed and then the list is emptied, so the remembered index no longer has an
    // element. The drag must neither reach the old entry's setter nor read past the end of the
    // list.
    send(list, MouseEvent::GLINT_MOUSE_PRESSED, 10, y);
    list->removeAllElements();
    send(list, MouseEvent::GLINT_MOUSE_DRAGGED, 100, y);
    EXPECT_EQ(values[2].size(), 3u);
}

TEST_F(BrowserCells, RowsHoldTheirDescenders) {
    auto list = firstColumn(rowsOfFour());
    ASSERT_TRUE(list);
    // A separate context with the list's font gives the line height the rows are measured against,
    // without painting anything.
    auto measure = tarsel::glint::CairoGlintFactory::getInstance().createContext();
    measure->setFont(list->getFont());
    const double line = tarsel::glint::components::lineHeight(*measure);
    for (int row = 0; row < 4; ++row) EXPECT_GE(list->getCellBounds(row, row).height, line) << row;

    const auto image = shot();
    image->writeToPng(std::string(GRIDWELL_BINARY_DIR) + "/browser-rows.png");
    const Ink plain = inkOfRow(*image, list, 0);
    const Ink descending = inkOfRow(*image, list, 1);
    ASSERT_GE(plain.bottom, 0) << "row 0 shows nothing";
    ASSERT_GE(descending.bottom, 0) << "row 1 shows nothing";
    const Rectangle on = onWindow(list);
    // Both bottoms are taken relative to their own row before they are compared. With rows 20
    // high, letters of row 0 ending at 14 and row 1's ink ending at 38, the difference is (38 -
    // 20) - 14 = 4, and at least 2 is asked for.
    const Rectangle second = list->getCellBounds(1, 1);
    // Row 1's descenders reach below the baseline of row 0's letters, and stay in row 1.
    EXPECT_GE(descending.bottom - static_cast<int>(on.y + second.y) - (plain.bottom - static_cast<int>(on.y)), 2)
        << "the descenders are drawn";
    // For a row covering pixels 20 to 39 the lowest ink may be at 38, which leaves pixel 39 empty.
    EXPECT_LT(descending.bottom, static_cast<int>(on.y + second.y + second.height) - 1)
        << "a pixel of the row is left below them";
}

TEST_F(BrowserCells, ALongNameEndsInAnEllipsisInsideItsColumnAndShowsWholeInTheTooltip) {
    auto list = firstColumn(rowsOfFour());
    ASSERT_TRUE(list);
    auto delegate = std::dynamic_pointer_cast<GwlBrowserListUI>(list->getUI());
    ASSERT_TRUE(delegate);
    const Rectangle cell = list->getCellBounds(2, 2);
    // The text the cell draws.
    auto recorded = std::make_shared<tarsel::glint::testing::RecordingDrawContext>();
    delegate->paintCell(recorded, 2, cell, list, -1);
    // The text is cut out of a recorded call such as "textPath(abc)": the prefix has 9 characters,
    // and 13 - 10 = 3 are left once the closing bracket is dropped too. If there are several such
    // calls, the last one counts.
    std::string drawn;
    for (const std::string& call : recorded->getCalls())
        if (call.rfind("textPath(", 0) == 0) drawn = call.substr(9, call.size() - 10);
    const std::string ellipsis = tarsel::glint::components::ELLIPSIS;
    // Also guards the substr calls below: with a shorter text the unsigned subtraction would wrap
    // round and substr would throw. The sizes count bytes on both sides, so an ellipsis of several
    // bytes is removed whole.
    ASSERT_GT(drawn.size(), ellipsis.size()) << "the row draws its text";
    EXPECT_EQ(drawn.substr(drawn.size() - ellipsis.size()), ellipsis) << drawn;
    // rfind with position 0 finds the text at the very start or not at all, so the part before the
    // ellipsis must be the beginning of the long name.
    EXPECT_EQ(longName.rfind(drawn.substr(0, drawn.size() - ellipsis.size()), 0), 0u) << drawn;

    const auto image = shot();
    const Ink ink = inkOfRow(*image, list, 2);
    const Rectangle on = onWindow(list);
    ASSERT_GE(ink.right, 0);
    EXPECT_LT(ink.right, static_cast<int>(on.x + cell.x + cell.width)) << "inside the column";
    // In a column ending at x 200 the last dark pixel must lie beyond 160, so the name is cut
    // close to the edge and not long before it.
    EXPECT_GT(ink.right, static_cast<int>(on.x + cell.x + cell.width) - 40) << "filled up to its end";

    move(list, cell.x + 40, cell.y + cell.height / 2);
    EXPECT_EQ(list->getTooltipText(), longName) << "the whole name";
    const Rectangle first = list->getCellBounds(0, 0);
    // The pointer goes from the cut name to one that fits and back, so the tooltip has to be
    // cleared and set again with each move, not just set once.
    move(list, first.x + 40, first.y + first.height / 2);
    EXPECT_EQ(list->getTooltipText(), "") << "a name that fits has no tooltip";
    move(list, cell.x + 40, cell.y + cell.height / 2);
    EXPECT_EQ(list->getTooltipText(), longName);
    move(list, cell.x + 40, list->getHeight() + 100);
    EXPECT_EQ(list->getTooltipText(), "") << "below the rows";
}

}  // namespace
