// ctest-label: subsystem-12
// The column browser over a tree of strings, its column view and its cells, on a manual pump
// (the scroll animation runs on a toolkit timer with the fake clock): the first columns and
// updateLists; columns added only for nodes with children; a selection early in a long path cuts
// it; a closed browser is freed with its columns; the scroll to a column that sticks out (none
// while hidden or inside); style values of the wrong type; the renderer's brackets and colours;
// the column view's lists, fonts and bars.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/StringColumnBrowser.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/svg/StyleDeclarations.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using BrowserNode = StringColumnBrowser::Node;
using BrowserEntry = StringColumnBrowser::Entry;

class ColumnBrowserTest : public ::testing::Test {
protected:
    ColumnBrowserTest() { ui::UIManager::reset(); }
    ~ColumnBrowserTest() override { ui::UIManager::reset(); }

    /// A browser of 500 × 300, laid out.
    std::shared_ptr<StringColumnBrowser> makeBrowser() {
        auto made = StringColumnBrowser::create();
        made->setBounds(0, 0, 500, 300);
        made->validate();
        return made;
    }
    /// The names in column `index`.
    static std::vector<std::string> column(const StringColumnBrowser& browser, int index) {
        std::vector<std::string> names;
        auto list = browser.getColumnView()->getList(index);
        for (int i = 0; list && i < list->size(); ++i) names.push_back(list->getElementAt(i).value);
        return names;
    }
    /// Selects the entry named `name` in column `index`, as a click would.
    static void pick(StringColumnBrowser& browser, int index, const std::string& name) {
        auto list = browser.getColumnView()->getList(index);
        ASSERT_TRUE(list);
        for (int i = 0; i < list->size(); ++i) {
            if (list->getElementAt(i).value == name) {
                list->setSelectedIndex(i);
                return;
            }
        }
        FAIL() << name << " is not in column " << index;
    }

    ManualGuiPump pump;
};

TEST_F(ColumnBrowserTest, ANewBrowserHasItsFirstColumnsAndUpdateListsFillsColumnZero) {
    auto browser = makeBrowser();
    const BrowserNode root = browser->getRootNode();
    EXPECT_EQ(browser->getNodeValue(root), "root");
    EXPECT_EQ(browser->getSelectionPath(), (std::vector<BrowserNode>{root}));
    EXPECT_EQ(browser->getShownPath(), (std::vector<BrowserNode>{root}));
    EXPECT_EQ(browser->getColumnView()->getNumLists(), 3);
    EXPECT_EQ(browser->findScrollAnimation(), nullptr);
    EXPECT_EQ(browser->getUI(), nullptr);  // no delegate of its own

    const BrowserNode a = browser->addNode(root, "a");
    browser->addNode(root, "b");
    browser->addNode(a, "a1");
    EXPECT_TRUE(column(*browser, 0).empty());  // the tree is not watched
    browser->updateLists();
    EXPECT_EQ(column(*browser, 0), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(column(*browser, 1).empty());
    EXPECT_TRUE(column(*browser, 2).empty());
    const BrowserEntry& first = browser->getColumnView()->getList(0)->getElementAt(0);
    EXPECT_EQ(first.browser, browser.get());
    EXPECT_EQ(first.node, a);
}

TEST_F(ColumnBrowserTest, OnlyANodeWithChildrenAddsAColumn) {
    auto browser = makeBrowser();
    BrowserNode at = browser->getRootNode();
    for (const char* name : {"n1", "n2", "n3", "n4"}) at = browser->addNode(at, name);
    browser->addNode(at, "leaf");
    browser->updateLists();
    int events = 0;
    browser->selectionPathEvents().addEventListener([&](void*, const StringColumnBrowser::SelectionPathChanged& e) {
        EXPECT_EQ(e.browser, browser);
        ++events;
    });

    struct Step {
        int column;
        const char* name;
        int lists;  // columns after the selection
    };
    for (const Step& step :
         {Step{0, "n1", 3}, Step{1, "n2", 3}, Step{2, "n3", 4}, Step{3, "n4", 5}, Step{4, "leaf", 5}}) {
        pick(*browser, step.column, step.name);
        EXPECT_EQ(browser->getColumnView()->getNumLists(), step.lists) << step.name;
        EXPECT_EQ(browser->getSelectionPath().size(), static_cast<std::size_t>(step.column) + 2) << step.name;
    }
    EXPECT_EQ(events, 5);
    EXPECT_EQ(column(*browser, 4), (std::vector<std::string>{"leaf"}));
    EXPECT_EQ(browser->getShownPath(), browser->getSelectionPath());
}

TEST_F(ColumnBrowserTest, ASelectionEarlyInALongPathCutsIt) {
    auto browser = makeBrowser();
    const BrowserNode root = browser->getRootNode();
    const BrowserNode p = browser->addNode(root, "P");
    const BrowserNode x = browser->addNode(root, "X");
    browser->addNode(x, "X1");
    const BrowserNode q = browser->addNode(p, "Q");
    const BrowserNode r = browser->addNode(q, "R");
    browser->addNode(r, "S");
    browser->updateLists();
    pick(*browser, 0, "P");
    pick(*browser, 1, "Q");
    pick(*browser, 2, "R");
    ASSERT_EQ(browser->getSelectionPath(), (std::vector<BrowserNode>{root, p, q, r}));
    ASSERT_EQ(column(*browser, 3), (std::vector<std::string>{"S"}));
    ASSERT_EQ(browser->getColumnView()->getNumLists(), 4);

    // Which columns hear what, in order.
    std::vector<std::string> log;
    for (int i = 0; i < 4; ++i) {
        auto list = browser->getColumnView()->getList(i);
        // The list owns its listeners: a listener holding the list's shared pointer would keep it
        // alive for ever.
        list->selectionEvents().addEventListener(
            [&log, i, column = list.get()](void*, const events::ListSelectionEvent&) {
                if (column->getSelectedIndex() == -1) log.push_back("cleared " + std::to_string(i));
            });
        list->dataEvents().addEventListener([&log, i](void*, const events::ListDataEvent& e) {
            log.push_back((e.getType() == events::ListDataEvent::INTERVAL_ADDED ? "added " : "removed ") +
                          std::to_string(i));
        });
    }
    int events = 0;
    browser->selectionPathEvents().addEventListener(
        [&](void*, const StringColumnBrowser::SelectionPathChanged&) { ++events; });

    pick(*browser, 0, "X");
    EXPECT_EQ(browser->getSelectionPath(), (std::vector<BrowserNode>{root, x}));
    EXPECT_EQ(events, 1);
    // Columns 2 and 1 lose their selections, deepest first; columns 3 and 2 are emptied (deepest
    // first), then 0 and 1 refilled, element by element.
    EXPECT_EQ(log, (std::vector<std::string>{"cleared 2", "cleared 1", "removed 3", "removed 2", "removed 0", "added 0",
                                             "added 0", "removed 1", "added 1"}));
    EXPECT_EQ(column(*browser, 0), (std::vector<std::string>{"P", "X"}));
    EXPECT_EQ(column(*browser, 1), (std::vector<std::string>{"X1"}));
    EXPECT_TRUE(column(*browser, 2).empty());
    EXPECT_TRUE(column(*browser, 3).empty());
    EXPECT_EQ(browser->getColumnView()->getNumLists(), 4);  // columns stay
    EXPECT_EQ(browser->findScrollAnimation(), nullptr);     // a shorter path never scrolls
}

TEST_F(ColumnBrowserTest, AClosedBrowserIsFreedWithItsColumnsAfterCutsAndScrolls) {
    // The browser listens to its columns and its entries point back at it: none of that may keep
    // a browser that its owner let go. A path is cut early, then a long one scrolls the view; the
    // browser is let go after the glide or during it (then freed at the latest when it ends).
    for (const bool duringTheGlide : {false, true}) {
        SCOPED_TRACE(duringTheGlide ? "closed during the glide" : "closed after the glide");
        std::weak_ptr<StringColumnBrowser> gone;
        std::weak_ptr<StringColumnBrowserView> view;
        std::vector<std::weak_ptr<StringColumnBrowserList>> lists;
        std::weak_ptr<StringColumnBrowser::ScrollAnimation> animation;
        {
            auto browser = makeBrowser();
            const BrowserNode root = browser->getRootNode();
            const BrowserNode p = browser->addNode(root, "P");
            browser->addNode(browser->addNode(root, "X"), "X1");
            BrowserNode at = browser->addNode(p, "Q");
            for (const char* name : {"R", "S", "T", "U"}) at = browser->addNode(at, name);
            browser->updateLists();
            for (const auto& [index, name] :
                 {std::pair{0, "P"}, {1, "Q"}, {0, "X"}, {0, "P"}, {1, "Q"}, {2, "R"}, {3, "S"}, {4, "T"}})
                pick(*browser, index, name);
            ASSERT_EQ(browser->getSelectionPath().size(), 6u);
            ASSERT_TRUE(browser->findScrollAnimation());
            ASSERT_TRUE(browser->findScrollAnimation()->isRunning());
            pump.advance(duringTheGlide ? 100ms : 500ms);
            ASSERT_EQ(browser->findScrollAnimation()->isRunning(), duringTheGlide);
            gone = browser;
            view = browser->getColumnView();
            for (int i = 0; i < browser->getColumnView()->getNumLists(); ++i)
                lists.push_back(browser->getColumnView()->getList(i));
            animation = browser->findScrollAnimation();
        }
        pump.advance(500ms);
        EXPECT_TRUE(gone.expired());
        EXPECT_TRUE(view.expired());
        EXPECT_TRUE(animation.expired());
        ASSERT_EQ(lists.size(), 6u);
        for (std::size_t i = 0; i < lists.size(); ++i) EXPECT_TRUE(lists[i].expired()) << "column " << i;
    }
}

TEST_F(ColumnBrowserTest, TheSameSelectionAgainRefillsAndAnEmptyOneChangesNothing) {
    auto browser = makeBrowser();
    const BrowserNode root = browser->getRootNode();
    const BrowserNode a = browser->addNode(root, "a");
    browser->addNode(a, "a1");
    browser->updateLists();
    pick(*browser, 0, "a");
    int events = 0;
    browser->selectionPathEvents().addEventListener(
        [&](void*, const StringColumnBrowser::SelectionPathChanged&) { ++events; });
    int refills = 0;
    browser->getColumnView()->getList(1)->dataEvents().addEventListener([&](void*, const events::ListDataEvent& e) {
        refills += e.getType() == events::ListDataEvent::INTERVAL_ADDED;
    });

    // The selection model reports a change while "a" stays selected.
    auto first = browser->getColumnView()->getList(0);
    first->setSelectedIndex(0);
    browser->onListSelectionChanged(first.get(), events::ListSelectionEvent{0, 0, false}, 0);
    EXPECT_EQ(browser->getSelectionPath(), (std::vector<BrowserNode>{root, a}));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(refills, 1);

    first->clearSelection();
    EXPECT_EQ(browser->getSelectionPath(), (std::vector<BrowserNode>{root, a}));
    EXPECT_EQ(events, 1);
    // A column the view does not have is skipped.
    browser->onListSelectionChanged(nullptr, events::ListSelectionEvent{}, 42);
    EXPECT_EQ(events, 1);
}

/// A chain of `depth` nodes under the root and a leaf below the last; the columns filled.
void buildChain(StringColumnBrowser& browser, int depth) {
    BrowserNode at = browser.getRootNode();
    for (int i = 0; i < depth; ++i) at = browser.addNode(at, "c" + std::to_string(i));
    browser.addNode(at, "end");
    browser.updateLists();
}
/// Selects the first entry of each column from `from` up to `to`.
void selectFirsts(StringColumnBrowser& browser, int from, int to) {
    for (int i = from; i <= to; ++i) {
        auto list = browser.getColumnView()->getList(i);
        ASSERT_TRUE(list) << i;
        list->setSelectedIndex(0);
    }
}

TEST_F(ColumnBrowserTest, TheViewScrollsRightWhenTheLastColumnSticksOut) {
    auto browser = makeBrowser();
    buildChain(*browser, 4);
    selectFirsts(*browser, 0, 1);  // 3 columns fit into 500
    ASSERT_EQ(browser->getColumnView()->getNumLists(), 3);
    const Rectangle inside = browser->getListPaneBounds(browser->getColumnView()->getList(2));
    ASSERT_LE(inside.x + inside.width, browser->getColumnViewRect().width);
    EXPECT_EQ(browser->findScrollAnimation(), nullptr);
    EXPECT_EQ(browser->getColumnViewRect().x, 0);

    selectFirsts(*browser, 2, 3);  // 5 columns do not
    ASSERT_EQ(browser->getColumnView()->getNumLists(), 5);
    auto animation = browser->findScrollAnimation();
    ASSERT_TRUE(animation);
    EXPECT_TRUE(animation->isRunning());
    EXPECT_EQ(animation->getDuration(), 350);  // the fallbacks: no look and feel installed
    EXPECT_EQ(animation->getInterval(), 30);
    EXPECT_EQ(animation->getType(), 0);
    const Rectangle last = browser->getListPaneBounds(browser->getColumnView()->getList(4));
    const double target = last.x + last.width - browser->getColumnViewRect().width;
    ASSERT_GT(target, 0);
    EXPECT_FLOAT_EQ(animation->getEnd(), static_cast<float>(target));

    pump.advance(200ms);
    const double halfWay = browser->getColumnViewRect().x;
    EXPECT_GT(halfWay, 0);
    EXPECT_LT(halfWay, target);
    pump.advance(300ms);
    EXPECT_FALSE(animation->isRunning());
    EXPECT_DOUBLE_EQ(browser->getColumnViewRect().x, static_cast<double>(static_cast<float>(target)));
    const Rectangle shown = browser->getColumnViewRect();
    EXPECT_NEAR(last.x + last.width, shown.x + shown.width, 1e-3);  // its right edge shows
}

TEST_F(ColumnBrowserTest, AHiddenBrowserNeverScrolls) {
    auto browser = makeBrowser();
    browser->setVisible(false);
    buildChain(*browser, 5);
    selectFirsts(*browser, 0, 4);
    ASSERT_EQ(browser->getColumnView()->getNumLists(), 6);
    const Rectangle last = browser->getListPaneBounds(browser->getColumnView()->getList(5));
    const Rectangle view = browser->getColumnViewRect();
    EXPECT_GT(last.x + last.width, view.x + view.width);
    EXPECT_EQ(browser->findScrollAnimation(), nullptr);
    EXPECT_EQ(view.x, 0);
}

TEST_F(ColumnBrowserTest, PaneBoundsAndViewRectOfNothingAreNull) {
    auto browser = makeBrowser();
    EXPECT_EQ(browser->getListPaneBounds(nullptr), Rectangle::unset());
    EXPECT_EQ(browser->getListPaneBounds(StringColumnBrowserList::create()), Rectangle::unset());
    const Rectangle first = browser->getListPaneBounds(browser->getColumnView()->getList(1));
    EXPECT_GT(first.x, 0);  // the second cell of the grid (placed at a whole-number x)
    EXPECT_NEAR(first.x, first.width, 1.0);
}

TEST_F(ColumnBrowserTest, StyleValuesOfTheWrongTypeCountAsAbsent) {
    ui::UIManager& m = ui::UIManager::getInstance();
    struct Case {
        tarsel::com::ArbitraryPtr width;
        double expected;
    };
    for (const Case& c :
         {Case{tarsel::com::createObject(std::string("230")), 120.0}, Case{tarsel::com::createObject(230), 120.0},
          Case{tarsel::com::createObject(Coordinate(230)), 230.0}, Case{tarsel::com::createObject(180.5), 180.5}}) {
        m.putProperty("ColumnBrowser.fixedColumnWidth", c.width);
        auto browser = makeBrowser();
        EXPECT_EQ(browser->getColumnView()->getList(0)->getFixedCellWidth(), c.expected);
    }
    // The look and feel's column count is under another key; the browser's own key counts.
    m.putProperty("ColumnBrowser.numInitLists", 4);
    EXPECT_EQ(makeBrowser()->getColumnView()->getNumLists(), 3);
    m.putProperty("AColumnBrowser.numInitLists", 4L);  // a long is not an int
    EXPECT_EQ(makeBrowser()->getColumnView()->getNumLists(), 3);
    m.putProperty("AColumnBrowser.numInitLists", 5);
    EXPECT_EQ(makeBrowser()->getColumnView()->getNumLists(), 5);

    // The animation's numbers are longs; ints and unknown tween names leave the fallbacks.
    m.putProperty("ColumnBrowser.scrollanimation.duration", 200);
    m.putProperty("ColumnBrowser.scrollanimation.refreshRate", 40L);
    m.putProperty("ColumnBrowser.scrollanimation.tweenType", std::string("Quad"));
    auto browser = makeBrowser();
    auto animation = browser->getScrollAnimation();
    EXPECT_EQ(animation->getDuration(), 350);
    EXPECT_EQ(animation->getInterval(), 40);
    EXPECT_EQ(animation->getType(), 0);
    EXPECT_EQ(browser->getScrollAnimation(), animation);  // made once
    EXPECT_EQ(animation->getTarget(), browser->getColumnView()->getScrollPane()->getViewport());
}

TEST_F(ColumnBrowserTest, TheFontStyleGoesToTheListsMadeAfterIt) {
    svg::graphicElements::Style style;
    svg::parseStyleDeclarations("font-size: 16; font-family: serif", style);
    ui::UIManager::getInstance().putProperty("ColumnBrowser.fontStyle", style);
    auto browser = makeBrowser();
    EXPECT_EQ(browser->getColumnView()->getFont().size, 16);
    EXPECT_EQ(browser->getColumnView()->getList(0)->getFont().family, "serif");
    EXPECT_EQ(browser->getColumnView()->getList(2)->getFont().size, 16);
}

// ---- the column view ----------------------------------------------------------------------------

TEST_F(ColumnBrowserTest, AColumnViewGrowsByOneListAtATime) {
    using StringView = StringListColumnView;
    auto view = StringView::create();
    EXPECT_EQ(view->getName(), "ColumnView");
    EXPECT_EQ(view->getNumLists(), 0);
    EXPECT_EQ(view->getList(0), nullptr);
    EXPECT_EQ(view->getComponentCount(), 1u);
    EXPECT_EQ(view->getComponent(0), view->getScrollPane());
    EXPECT_EQ(view->getScrollPane()->getViewport()->getView(), view->getPanel());

    std::shared_ptr<List<std::string>> lists[3];
    for (auto& list : lists) list = view->addList();
    EXPECT_EQ(view->getGridLayout()->getColumns(), 3);
    EXPECT_EQ(view->getGridLayout()->getRows(), 0);
    EXPECT_EQ(view->getList(2), lists[2]);
    EXPECT_EQ(view->getList(3), nullptr);
    EXPECT_EQ(view->getList(-1), nullptr);
    EXPECT_EQ(view->getPanel()->getComponentCount(), 3u);
    for (const auto& list : lists) {
        auto pane = std::dynamic_pointer_cast<ScrollPane>(list->getParent()->getParent());
        ASSERT_TRUE(pane);
        EXPECT_EQ(pane->getVerticalScrollBarPolicy(), ScrollPane::VERTICAL_ALWAYS);
        EXPECT_EQ(list->getFixedCellWidth(), 120.0);
    }
}

TEST_F(ColumnBrowserTest, ListsTakeTheFontAndWidthOfTheirTime) {
    auto view = StringListColumnView::create();
    const Font before = view->addList()->getFont();
    const Font serif("serif", 20, Font::SLANT_ITALIC, Font::WEIGHT_NORMAL);
    view->setFont(serif);
    auto later = view->addList();
    EXPECT_EQ(later->getFont(), serif);
    EXPECT_EQ(view->getList(0)->getFont(), before);
    EXPECT_FALSE(before == serif);

    // The cached width reads the key again only after a look-and-feel installation.
    ui::UIManager::getInstance().putProperty("ColumnView.fixedColumnWidth", 150.0);
    EXPECT_EQ(view->addList()->getFixedCellWidth(), 120.0);
    ++ui::UIManager::installationCounter;
    EXPECT_EQ(view->addList()->getFixedCellWidth(), 150.0);
    EXPECT_EQ(view->getList(1)->getFixedCellWidth(), 120.0);
}

// ---- the cell renderer ----------------------------------------------------------------------------

TEST_F(ColumnBrowserTest, FoldersShowInBracketsAndForeignEntriesKeepTheText) {
    auto browser = makeBrowser();
    const BrowserNode root = browser->getRootNode();
    const BrowserNode folder = browser->addNode(root, "Effects");
    browser->addNode(folder, "Delay");
    const BrowserNode leaf = browser->addNode(root, "Effects");
    const BrowserNode unnamed = browser->addNode(root, "");
    browser->addNode(unnamed, "x");
    auto list = browser->getColumnView()->getList(0);
    auto renderer = ColumnBrowserListCellRenderer<BrowserEntry>::create();
    struct Case {
        BrowserNode node;
        const char* text;
    };
    for (const Case& c : {Case{folder, "[Effects]"}, Case{leaf, "Effects"}, Case{unnamed, "[]"}}) {
        BrowserEntry entry{browser.get(), browser->getNodeValue(c.node), c.node};
        EXPECT_EQ(renderer->getListCellRendererComponent(list, entry, 0, false, false), renderer);
        EXPECT_EQ(renderer->getText(), c.text);
    }

    // Colours: the selection's for a selected row, the list's own again after it.
    list->setBackground(ColorRGBA(1, 1, 1, 1));
    list->setForeground(ColorRGBA(0, 0, 0, 1));
    auto marker = Label::create();
    marker->setBackground(ColorRGBA(0, 0, 1, 1));
    marker->setForeground(ColorRGBA(1, 1, 0, 1));
    list->setSelectionBackground(marker->getBackground());
    list->setSelectionForeground(marker->getForeground());
    list->setEnabled(false);
    BrowserEntry entry{browser.get(), "Effects", folder};
    renderer->getCellComponent(list, entry, 0, true, false);
    EXPECT_EQ(renderer->getBackground(), list->getSelectionBackground());
    EXPECT_EQ(renderer->getForeground(), list->getSelectionForeground());
    EXPECT_FALSE(renderer->isEnabled());
    renderer->getCellComponent(list, entry, 0, false, false);
    EXPECT_EQ(renderer->getBackground(), list->getBackground());
    EXPECT_EQ(renderer->getForeground(), list->getForeground());

    // An entry of no browser (the list's prototype) changes only the colours.
    list->setEnabled(true);
    renderer->getCellComponent(list, BrowserEntry{}, 0, true, false);
    EXPECT_EQ(renderer->getText(), "[Effects]");
    EXPECT_FALSE(renderer->isEnabled());
    EXPECT_EQ(renderer->getBackground(), list->getSelectionBackground());
}

TEST_F(ColumnBrowserTest, EntriesAreEqualByBrowserNodeAndValue) {
    auto browser = makeBrowser();
    const BrowserEntry a{browser.get(), "a", 1};
    EXPECT_EQ(a, (BrowserEntry{browser.get(), "a", 1}));
    EXPECT_FALSE(a == (BrowserEntry{nullptr, "a", 1}));
    EXPECT_FALSE(a == (BrowserEntry{browser.get(), "b", 1}));
    EXPECT_FALSE(a == (BrowserEntry{browser.get(), "a", 2}));
    EXPECT_EQ(BrowserEntry{}, BrowserEntry{});
}

}  // namespace
