// ctest-label: subsystem-12
// Selecting a path of texts in the column browser, as a stored selection is restored: a table of
// paths over one tree (an empty path, a leading "/", three names of which two exist, two children
// of the same text, a whole path to a leaf), each checked for the selection path, the rows
// selected in the columns, the events and the path's text read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/components/StringColumnBrowser.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace columnBrowserPathTest {

using tarsel::glint::components::StringColumnBrowser;
using PathNode = StringColumnBrowser::Node;

class ColumnBrowserPath : public ::testing::Test {
protected:
    ColumnBrowserPath() { tarsel::glint::components::ui::UIManager::reset(); }
    ~ColumnBrowserPath() override { tarsel::glint::components::ui::UIManager::reset(); }

    tarsel::glint::components::ManualGuiPump pump;
};

TEST_F(ColumnBrowserPath, APathIsSelectedFromTheRootDownUntilANameIsMissing) {
    auto browser = StringColumnBrowser::create();
    browser->setBounds(0, 0, 500, 300);
    browser->validate();
    const PathNode root = browser->getRootNode();
    const PathNode other = browser->addNode(root, "Other");
    const PathNode a = browser->addNode(root, "A");
    browser->addNode(other, "x");
    const PathNode firstB = browser->addNode(a, "B");
    const PathNode secondB = browser->addNode(a, "B");
    const PathNode leaf = browser->addNode(firstB, "leaf");
    browser->addNode(secondB, "elsewhere");
    browser->updateLists();
    int events = 0;
    browser->selectionPathEvents().addEventListener(
        [&events](void*, const StringColumnBrowser::SelectionPathChanged&) { ++events; });

    struct Case {
        const char* path;
        std::vector<PathNode> selected;  // the selection path below the root
        std::vector<int> rows;           // the selected row of columns 0, 1, 2 (-1: none)
        const char* text;                // the path's text read back
    };
    const std::vector<Case> cases = {
        {"", {}, {-1, -1, -1}, ""},
        {"/A", {}, {-1, -1, -1}, ""},
        {"A/B/missing", {a, firstB}, {1, 0, -1}, "A/B"},
        {"A/B/leaf", {a, firstB, leaf}, {1, 0, 0}, "A/B/leaf"},
        {"Other", {other}, {0, -1, -1}, "Other"},
        {"A//B", {a}, {1, -1, -1}, "A"},
    };
    for (const Case& c : cases) {
        // Each case starts from a selection elsewhere, so that what it leaves is its own.
        browser->selectPath("A/B/leaf", '/');
        events = 0;
        browser->selectPath(c.path, '/');
        std::vector<PathNode> expected{root};
        expected.insert(expected.end(), c.selected.begin(), c.selected.end());
        EXPECT_EQ(browser->getSelectionPath(), expected) << c.path;
        EXPECT_EQ(browser->getShownPath(), expected) << c.path;
        EXPECT_EQ(events, static_cast<int>(c.selected.size())) << c.path << ": one event per selected row";
        for (int column = 0; column < 3; ++column) {
            auto list = browser->getColumnView()->getList(column);
            ASSERT_TRUE(list);
            const int row = c.rows[static_cast<std::size_t>(column)];
            if (row < 0) {
                // A column beyond the path is empty or shows nothing selected.
                if (column >= static_cast<int>(expected.size())) {
                    EXPECT_EQ(list->size(), 0) << c.path;
                }
                continue;
            }
            EXPECT_EQ(list->getSelectedIndex(), row) << c.path << ", column " << column;
        }
        EXPECT_EQ(browser->getSelectionPathString('/'), c.text) << c.path;
    }
    // The alias does the same.
    browser->setSelectionPathString("Other/x", '/');
    EXPECT_EQ(browser->getSelectionPathString('/'), "Other/x");
}

TEST_F(ColumnBrowserPath, AChildWithAnEmptyTextMatchesTheEmptyPiece) {
    auto browser = StringColumnBrowser::create();
    browser->setBounds(0, 0, 500, 300);
    browser->validate();
    const PathNode root = browser->getRootNode();
    browser->addNode(root, "A");
    const PathNode empty = browser->addNode(root, "");
    const PathNode below = browser->addNode(empty, "A");
    browser->updateLists();
    browser->selectPath("/A", '/');
    EXPECT_EQ(browser->getSelectionPath(), (std::vector<PathNode>{root, empty, below}));
    EXPECT_EQ(browser->getSelectionPathString('/'), "/A");
}

}  // namespace columnBrowserPathTest
