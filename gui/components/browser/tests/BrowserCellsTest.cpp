// ctest-label: subsystem-22
// The browser's cells and column lists in a main browser window on the headless screen: the
// delegates the window's look and feel gives the column view, the lists and the renderer; the
// selection colours; the image of the kind; a row following its object's live name; a parameter
// row at 0.25 with its bar and the next row without one; the value drag (row 2 pressed and dragged
// to x 150 of 200 gives 0.75, beyond the edges 1 and 0, nothing after the release, nothing without
// a press on a row or after the list was refilled).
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
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicColumnViewUI.h"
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

class BrowserCells : public ::testing::Test {
protected:
    BrowserCells() {
        browser = GwlMainBrowser::create(nullptr);
        columns = browser->getBrowserComponent();
    }
    ~BrowserCells() override { browser->close(); }

    /// Puts the entries under the root, opens the window and fills the first column.
    std::shared_ptr<BrowserColumnList> firstColumn(const std::vector<BrowserNodeData>& entries) {
        for (const BrowserNodeData& entry : entries) columns->addNode(columns->getRootNode(), entry);
        browser->setWindowBounds(Rectangle(20, 20, 800, 400));
        browser->open();
        screen.advance(100ms);
        browser->validate();
        columns->updateLists();
        browser->validate();
        return columns->getColumnView()->getList(0);
    }
    static std::shared_ptr<GwlBrowserListUI> delegateOf(const std::shared_ptr<BrowserColumnList>& list) {
        return std::dynamic_pointer_cast<GwlBrowserListUI>(list->getUI());
    }
    static void send(const std::shared_ptr<BrowserColumnList>& list, int type, double x, double y) {
        MouseEvent event(list, Point2D(x, y), 1, type);
        list->mouseEvents().notifyListeners(list.get(), event);
    }

    gwl::gui::testing::BrowserScreen screen;
    std::shared_ptr<GwlMainBrowser> browser;
    std::shared_ptr<BrowserComponent> columns;
};

TEST_F(BrowserCells, TheWindowsLookAndFeelGivesTheBrowsersDelegates) {
    auto list = firstColumn({BrowserNodeData("one")});
    ASSERT_TRUE(list);
    auto delegate = delegateOf(list);
    ASSERT_TRUE(delegate) << "the column lists are drawn by the browser's list delegate";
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
    ASSERT_TRUE(delegate->getSelectedEntryStyle().getFillPattern());
    EXPECT_EQ(list->getSelectionBackground(), delegate->getSelectedEntryStyle().getFillPattern());
    EXPECT_EQ(list->getSelectionForeground(), delegate->getSelectedEntryStyle().getStrokePattern());
    auto renderer = list->getCellRenderer();
    renderer->getListCellRendererComponent(list, list->getElementAt(0), 0, true, false);
    EXPECT_EQ(renderer->getBackground(), list->getSelectionBackground());
    EXPECT_EQ(renderer->getForeground(), list->getSelectionForeground());
    EXPECT_EQ(renderer->getBackgroundColor(), tarsel::glint::ColorRGBA("lightblue"));
    EXPECT_EQ(renderer->getForegroundColor(), tarsel::glint::ColorRGBA("white"));
    renderer->getListCellRendererComponent(list, list->getElementAt(1), 1, false, false);
    EXPECT_EQ(renderer->getBackground(), list->getBackground());
    EXPECT_EQ(renderer->getForeground(), list->getForeground());
    EXPECT_EQ(renderer->getText(), "two");
}

TEST_F(BrowserCells, ARowShowsTheImageOfItsKindAndItsObjectsLiveName) {
    auto object = tarsel::glint::components::Label::create();
    object->setName("Volume 1");
    BrowserNodeData observing("Volume", "processor", nullptr);
    observing.object = object;
    auto list = firstColumn({observing, BrowserNodeData("Plugins", "addContent", nullptr)});
    auto renderer = list->getCellRenderer();
    renderer->getListCellRendererComponent(list, list->getElementAt(0), 0, false, false);
    EXPECT_EQ(renderer->getText(), "Volume 1");
    EXPECT_EQ(renderer->getIcon(), screen.images.imageOf("processor"));
    object->setName("Volume 2");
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
    const std::string bar = "rect(" + RecordingDrawContext::text(Rectangle(0, 0, 50, 20)) + ")";

    auto first = std::make_shared<RecordingDrawContext>();
    delegate->paintCell(first, 0, cell, list, -1);
    auto renderer = list->getCellRenderer();
    EXPECT_EQ(renderer->getText(), "gain:0.25");
    EXPECT_DOUBLE_EQ(renderer->getValue(), 0.25);
    auto rects = first->callsNamed("rect");
    EXPECT_EQ(std::count(rects.begin(), rects.end(), bar), 2) << "filled and outlined";

    auto second = std::make_shared<RecordingDrawContext>();
    delegate->paintCell(second, 1, cell, list, -1);
    EXPECT_EQ(renderer->getText(), "next");
    EXPECT_DOUBLE_EQ(renderer->getValue(), 0.0) << "reset for every row";
    for (const std::string& call : second->callsNamed("rect"))
        EXPECT_EQ(call, "rect(" + RecordingDrawContext::text(cell) + ")") << "only the cell's background";
}

TEST_F(BrowserCells, DraggingAcrossARowSetsItsValue) {
    std::vector<float> values[3];
    std::vector<BrowserNodeData> rows;
    for (int i = 0; i < 3; ++i) {
        BrowserNodeData row("p" + std::to_string(i), "parameter", nullptr);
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
    ASSERT_FALSE(third == Rectangle::unset());
    const double y = third.y + third.height / 2;

    send(list, MouseEvent::GLINT_MOUSE_DRAGGED, 0.75 * width, y);
    EXPECT_TRUE(values[2].empty()) << "no press, no value";

    send(list, MouseEvent::GLINT_MOUSE_PRESSED, 10, y);
    EXPECT_EQ(delegate->getPressedIndex(), 2);
    EXPECT_TRUE(values[2].empty()) << "a press sets no value";
    send(list, MouseEvent::GLINT_MOUSE_DRAGGED, 0.75 * width, y);
    send(list, MouseEvent::GLINT_MOUSE_DRAGGED, width + 50, y + 40);  // beyond the right edge, off the row
    send(list, MouseEvent::GLINT_MOUSE_DRAGGED, -30, y);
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
    send(list, MouseEvent::GLINT_MOUSE_PRESSED, 10, y);
    list->removeAllElements();
    send(list, MouseEvent::GLINT_MOUSE_DRAGGED, 100, y);
    EXPECT_EQ(values[2].size(), 3u);
}

}  // namespace
