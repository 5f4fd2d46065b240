// ctest-label: subsystem-13
// Lists and their basic delegate without a window: the geometry of the three orientations with
// fixed and measured sizes as tables, a round trip for every cell, hit testing on the row edges
// that painting uses, element and property changes reaching the next answer, selection by index
// and by press, and the refusals of indices outside the list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/components/CellRendererPane.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicListUI.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using namespace tarsel::glint::components::ui;
using events::MouseEvent;
using StringList = List<std::string>;
using ListUI = basic::BasicListUI<StringList>;

/// A renderer whose preferred height is the element's text read as a number (10 for other text);
/// counts its calls.
class HeightRenderer : public DefaultListCellRenderer<std::string> {
public:
    int calls = 0;
    std::shared_ptr<AComponent> getCellComponent(const std::shared_ptr<AComponent>& list, const std::string& value,
                                                 int index, bool selected, bool focus) override {
        ++calls;
        auto c = DefaultListCellRenderer<std::string>::getCellComponent(list, value, index, selected, focus);
        double height = 10;
        try {
            height = std::stod(value);
        } catch (const std::exception&) {
        }
        setPreferredSize(Dimension(40 + static_cast<double>(value.size()), height));
        return c;
    }

protected:
    friend class tarsel::glint::components::AComponent;
    HeightRenderer() = default;
};

struct ListUITest : ::testing::Test {
    ListUITest() { UIManager::reset(); }
    ~ListUITest() override { UIManager::reset(); }

    /// A list of the texts, 100 wide and 400 high, with its delegate; fixed cells of w by h
    /// unless either is -1 (then measured by a HeightRenderer).
    std::shared_ptr<StringList> makeList(const std::vector<std::string>& texts, double w, double h,
                                         ListConstants::Orientation orientation = ListConstants::VERTICAL,
                                         int visibleRows = 8) {
        auto list = StringList::create();
        if (w == -1 || h == -1) {
            renderer = AComponent::create<HeightRenderer>();
            list->setCellRenderer(renderer);
        }
        for (const std::string& t : texts) list->addElement(t);
        list->setFixedCellWidth(w);
        list->setFixedCellHeight(h);
        list->setLayoutOrientation(orientation);
        list->setVisibleRowCount(visibleRows);
        list->setBounds(0, 0, 100, 400);
        delegate = ListUI::create();
        list->setUI(delegate);
        return list;
    }
    static std::vector<std::string> numbered(int n) {
        std::vector<std::string> texts;
        for (int i = 0; i < n; ++i) texts.push_back("item " + std::to_string(i));
        return texts;
    }
    static void press(const std::shared_ptr<StringList>& list, const Point2D& at, int buttons = 1) {
        MouseEvent e(list, at, buttons, MouseEvent::GLINT_MOUSE_PRESSED);
        list->processMouseEvent(e);
    }

    std::shared_ptr<ListUI> delegate;
    std::shared_ptr<HeightRenderer> renderer;
};

TEST_F(ListUITest, ANewListHasARendererAndMeasuredFixedCells) {
    auto list = StringList::create();
    ASSERT_TRUE(list->getCellRenderer());
    EXPECT_EQ(list->getCellRenderer()->getName(), "DefaultListCellRenderer");
    EXPECT_EQ(list->getName(), "List");
    EXPECT_EQ(list->getVisibleRowCount(), 8);
    EXPECT_EQ(list->getLayoutOrientation(), ListConstants::VERTICAL);
    EXPECT_GE(list->getFixedCellWidth(), 25);
    EXPECT_GE(list->getFixedCellHeight(), 15);
    EXPECT_EQ(list->getCellBounds(0, 0), Rectangle::unset());  // no delegate yet
    EXPECT_EQ(list->locationToIndex(Point2D(1, 1)), -1);
    list->setFixedCellWidth(-1);
    list->setFixedCellHeight(-1);
    EXPECT_EQ(list->getPreferredViewportSize(), Dimension(256, 128));
    list->addElement("a");
    EXPECT_EQ(list->getPreferredViewportSize().height, 1);
}

TEST_F(ListUITest, CellBoundsInTheThreeOrientations) {
    struct Case {
        const char* label;
        ListConstants::Orientation orientation;
        int visibleRows;
        int columns, rowsPerColumn;
        std::vector<std::pair<int, Rectangle>> cells;
        Dimension preferred;
    };
    const std::vector<Case> cases = {
        {"vertical",
         ListConstants::VERTICAL,
         8,
         1,
         0,
         {{0, {0, 0, 100, 20}}, {2, {0, 40, 100, 20}}, {6, {0, 120, 100, 20}}},
         {50, 140}},
        {"vertical wrap",
         ListConstants::VERTICAL_WRAP,
         3,
         3,
         3,
         {{0, {0, 0, 50, 20}}, {4, {50, 20, 50, 20}}, {6, {100, 0, 50, 20}}},
         {150, 60}},
        {"horizontal wrap",
         ListConstants::HORIZONTAL_WRAP,
         3,
         3,
         3,
         {{0, {0, 0, 50, 20}}, {4, {50, 20, 50, 20}}, {6, {0, 40, 50, 20}}},
         {150, 60}},
    };
    for (const Case& c : cases) {
        auto list = makeList(numbered(7), 50, 20, c.orientation, c.visibleRows);
        for (const auto& [index, bounds] : c.cells) EXPECT_EQ(list->getCellBounds(index, index), bounds) << c.label;
        EXPECT_EQ(list->getPreferredSize(), c.preferred) << c.label;
        EXPECT_EQ(delegate->getColumnCount(), c.columns) << c.label;
        if (c.orientation != ListConstants::VERTICAL) {
            EXPECT_EQ(delegate->getRowsPerColumn(), c.rowsPerColumn) << c.label;
        }
        EXPECT_EQ(list->indexToLocation(4), Point2D(list->getCellBounds(4, 4).x, list->getCellBounds(4, 4).y));
    }
    auto wrapped = makeList(numbered(7), 50, 20, ListConstants::VERTICAL_WRAP, 3);
    delegate->maybeUpdateLayoutState();  // the layout is computed lazily
    EXPECT_EQ(delegate->getModelIndex(2, 2), 6);
    EXPECT_EQ(delegate->getRowCount(2), 1);
    EXPECT_NE(delegate->getRowHeight(3, 0), -1);  // a column equal to the count passes
    EXPECT_EQ(delegate->getRowHeight(4, 0), -1);
    // Cells 3 to 6 lie in different columns: the range starts at the top and spans the list.
    const Rectangle range = wrapped->getCellBounds(3, 6);
    EXPECT_EQ(range.y, 0);
    EXPECT_GE(range.height, wrapped->getHeight());
    auto horizontal = makeList(numbered(10), 50, 20, ListConstants::HORIZONTAL_WRAP, 4);
    delegate->maybeUpdateLayoutState();
    EXPECT_EQ(delegate->getRowCount(0), 4);
    EXPECT_EQ(delegate->getRowCount(1), 3);
    EXPECT_EQ(delegate->convertModelToRow(7), 2);
    EXPECT_EQ(delegate->convertModelToColumn(7), 1);
}

TEST_F(ListUITest, EveryCellsCentreMapsBackToIt) {
    struct Case {
        ListConstants::Orientation orientation;
        int visibleRows;
        double w, h;
    };
    for (const Case& c : std::vector<Case>{{ListConstants::VERTICAL, 8, 60, 20},
                                           {ListConstants::VERTICAL, 8, -1, -1},
                                           {ListConstants::VERTICAL_WRAP, 3, 30, 20},
                                           {ListConstants::HORIZONTAL_WRAP, 3, 30, 20},
                                           {ListConstants::VERTICAL_WRAP, 4, -1, -1},
                                           {ListConstants::HORIZONTAL_WRAP, 0, 30, 20}}) {
        auto list = makeList({"10.6", "7", "22.25", "10.6", "3", "15", "8", "9", "12.5", "10"}, c.w, c.h, c.orientation,
                             c.visibleRows);
        for (int i = 0; i < list->size(); ++i) {
            const Rectangle b = list->getCellBounds(i, i);
            const Point2D centre(b.x + b.width / 2, b.y + b.height / 2);
            EXPECT_EQ(list->locationToIndex(centre), i) << c.orientation << " " << c.w << " cell " << i;
            EXPECT_TRUE(b.x <= centre.x() && centre.x() < b.x + b.width && b.y <= centre.y() &&
                        centre.y() < b.y + b.height);
        }
    }
}

TEST_F(ListUITest, MeasuredRowsAreHitOnTheirPaintedEdges) {
    auto list = makeList({"10.6", "10.6", "10.6"}, 80, -1);
    EXPECT_EQ(list->getCellBounds(1, 1), Rectangle(0, 10.6, 100, 10.6));
    EXPECT_EQ(list->locationToIndex(Point2D(5, 20.8)), 1);  // inside row 1 as it is painted
    EXPECT_EQ(list->locationToIndex(Point2D(5, 21.3)), 2);
    auto three = makeList({"20", "30", "25"}, 80, -1);
    struct Case {
        double y;
        int index;
    };
    for (const Case& c : std::vector<Case>{{55, 2}, {-3, 0}, {500, 2}, {19.99, 0}, {20, 1}, {49.99, 1}})
        EXPECT_EQ(three->locationToIndex(Point2D(-40, c.y)), c.index) << c.y;  // x plays no part
    EXPECT_EQ(three->getPreferredSize(), Dimension(80, 75));
}

TEST_F(ListUITest, EmptyListsAnswerNothing) {
    for (auto orientation : {ListConstants::VERTICAL, ListConstants::VERTICAL_WRAP, ListConstants::HORIZONTAL_WRAP}) {
        auto list = makeList({}, 50, 20, orientation, 3);
        EXPECT_EQ(list->getPreferredSize(), Dimension(0, 0));
        EXPECT_EQ(list->locationToIndex(Point2D(5, 5)), -1);
        EXPECT_EQ(list->getCellBounds(0, 3), Rectangle::unset());
        EXPECT_EQ(list->indexToLocation(0), Point2D(UNSET_VALUE, UNSET_VALUE));
        if (orientation != ListConstants::VERTICAL) {
            EXPECT_EQ(delegate->getColumnCount(), 0);
            EXPECT_EQ(delegate->getRowsPerColumn(), 0);
        }
    }
}

TEST_F(ListUITest, ElementsAndPropertiesChangeTheNextAnswer) {
    auto list = makeList(numbered(3), 50, 20);
    EXPECT_EQ(list->getPreferredSize().height, 60);
    list->addElement("new");
    EXPECT_EQ(list->getPreferredSize().height, 80);
    list->removeElementAt(0);
    list->removeElementAt(0);
    EXPECT_EQ(list->getPreferredSize().height, 40);
    EXPECT_EQ(list->getCellBounds(2, 2), Rectangle::unset());
    list->setFixedCellHeight(30);
    EXPECT_EQ(list->getCellBounds(1, 1), Rectangle(0, 30, 100, 30));
    list->setFixedCellWidth(70);
    EXPECT_EQ(list->getPreferredSize().width, 70);
    list->setLayoutOrientation(ListConstants::HORIZONTAL_WRAP);
    list->setVisibleRowCount(1);
    EXPECT_EQ(list->getCellBounds(1, 1), Rectangle(70, 0, 70, 30));
    list->setVisibleRowCount(2);
    EXPECT_EQ(list->getCellBounds(1, 1), Rectangle(0, 30, 70, 30));
    // Measured heights follow a new renderer and a new prototype as well.
    auto measured = makeList({"12", "14"}, 60, -1);
    EXPECT_EQ(measured->getCellBounds(1, 1).y, 12);
    measured->setElementAt(0, "30");
    EXPECT_EQ(measured->getCellBounds(1, 1).y, 30);
    measured->setCellRenderer(AComponent::create<HeightRenderer>());
    measured->setFixedCellHeight(-1);
    EXPECT_EQ(measured->getCellBounds(1, 1).y, 30);
    measured->setPrototypeCellValue("17");
    measured->setFixedCellHeight(-1);
    measured->setFixedCellWidth(-1);
    EXPECT_EQ(measured->getPreferredSize().width, 42);  // the widest measured cell
    EXPECT_EQ(measured->getCellBounds(1, 1).height, 14);
}

TEST_F(ListUITest, FixedSizesAskTheRendererNothingAndAFixedHeightNeedsNoRenderer) {
    auto list = makeList(numbered(1000), 50, 20);
    auto counting = AComponent::create<HeightRenderer>();
    list->setCellRenderer(counting);
    list->setFixedCellWidth(50);
    list->setFixedCellHeight(20);
    counting->calls = 0;
    EXPECT_EQ(list->getPreferredSize(), Dimension(50, 20000));
    EXPECT_EQ(list->locationToIndex(Point2D(3, 19999)), 999);
    EXPECT_EQ(counting->calls, 0);
    list->setCellRenderer(nullptr);
    list->setFixedCellWidth(-1);
    list->setFixedCellHeight(18);
    EXPECT_EQ(list->getCellBounds(2, 2), Rectangle(0, 36, 100, 18));
    EXPECT_EQ(list->getPreferredSize(), Dimension(0, 18000));
}

TEST_F(ListUITest, SelectionRefusesIndicesOutsideTheList) {
    auto list = makeList(numbered(3), 50, 20);
    list->setSelectedIndex(1);
    for (int index : {3, 8, -1, -2, -100}) {
        list->setSelectedIndex(index);
        EXPECT_EQ(list->getSelectedIndex(), 1) << index;
    }
    ASSERT_TRUE(list->getSelectedValue());
    EXPECT_EQ(*list->getSelectedValue(), "item 1");
    list->setSelectedValue(&list->getElementAt(2), false);
    EXPECT_EQ(list->getSelectedIndex(), 2);
    const std::string copy = list->getElementAt(0);
    list->setSelectedValue(&copy, false);  // not an element of the list: nothing changes
    EXPECT_EQ(list->getSelectedIndex(), 2);
    list->removeElementAt(2);
    list->removeElementAt(1);
    EXPECT_EQ(list->getSelectedIndex(), 2);  // the model leaves the selection alone
    EXPECT_EQ(list->getSelectedValue(), nullptr);
    EXPECT_THROW(list->getElementAt(2), std::out_of_range);
    EXPECT_THROW(list->getElementAt(-1), std::out_of_range);
    list->removeAllElements();
    EXPECT_EQ(list->getSelectedValue(), nullptr);
}

TEST_F(ListUITest, APressSelectsTheNearestCellWithAnyButton) {
    auto list = makeList(numbered(5), 50, 20);
    press(list, Point2D(10, 45));
    EXPECT_EQ(list->getSelectedIndex(), 2);
    press(list, Point2D(10, 390));  // below the last row
    EXPECT_EQ(list->getSelectedIndex(), 4);
    press(list, Point2D(10, 5), 2);  // the right button selects as well
    EXPECT_EQ(list->getSelectedIndex(), 0);
    MouseEvent drag(list, Point2D(10, 65), 1, MouseEvent::GLINT_MOUSE_DRAGGED);
    list->processMouseEvent(drag);
    MouseEvent release(list, Point2D(10, 65), 1, MouseEvent::GLINT_MOUSE_RELEASED);
    list->processMouseEvent(release);
    EXPECT_EQ(list->getSelectedIndex(), 0);
    auto empty = makeList({}, 50, 20);
    press(empty, Point2D(10, 10));
    EXPECT_EQ(empty->getSelectedIndex(), -1);
}

TEST_F(ListUITest, TheRendererPaneAdoptsOnceAndParks) {
    auto pane = CellRendererPane::create();
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(pane->getLayout());
    auto list = StringList::create();
    auto renderer = list->getCellRenderer();
    auto context = std::make_shared<tarsel::glint::testing::RecordingDrawContext>();
    for (int i = 0; i < 10; ++i) pane->paintComponent(context, renderer, list, Rectangle(0, 20.0 * i, 80, 20), true);
    EXPECT_EQ(pane->getComponentCount(), 1u);
    EXPECT_EQ(renderer->getBounds(), Rectangle(-80, -20, 0, 0));
    EXPECT_FALSE(pane->addImpl(ComponentRef(std::shared_ptr<AComponent>(renderer)), -1, nullptr));
    EXPECT_EQ(pane->getComponentCount(), 1u);
    context->clearCalls();
    list->setBackground(ColorRGBA(1, 0, 0, 1));
    pane->paintComponent(context, nullptr, list, Rectangle(5, 6, 7, 8), true);
    EXPECT_EQ(context->getFillColor(), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(context->callsNamed("rect").size(), 1u);
    context->clearCalls();
    pane->paintComponent(context, nullptr, nullptr, Rectangle(5, 6, 7, 8), true);
    EXPECT_TRUE(context->getCalls().empty());
}

TEST_F(ListUITest, TheRendererTakesTheListsColoursAndFont) {
    auto list = makeList(numbered(2), 50, 20);
    auto renderer = list->getCellRenderer();
    list->setBackground(ColorRGBA(0, 1, 0, 1));
    renderer->getCellComponent(list, "x", 0, true, false);
    EXPECT_FALSE(renderer->getBackground());  // no selection colours were set
    EXPECT_EQ(renderer->getText(), "x");
    renderer->getCellComponent(list, "y", 1, false, false);
    EXPECT_EQ(renderer->getBackground(), list->getBackground());
    list->setEnabled(false);
    Font font = list->getFont();
    font.size = 31;
    list->setFont(font);
    renderer->getCellComponent(list, "z", 1, false, false);
    EXPECT_FALSE(renderer->isEnabled());
    EXPECT_EQ(renderer->getFont().size, 31);
}

}  // namespace
