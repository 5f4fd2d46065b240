// ctest-label: subsystem-13
// A list of 10,000 entries in a scroll pane on a headless window with the basic look and feel:
// only the visible rows are measured and painted (counted renderer calls), the selected row shows
// the selection colour, a selection change redraws only its rows, and a press selects.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/testing/WindowRig.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using StringList = List<std::string>;

class CountingRenderer : public DefaultListCellRenderer<std::string> {
public:
    int calls = 0;
    std::shared_ptr<AComponent> getCellComponent(const std::shared_ptr<AComponent>& list, const std::string& value,
                                                 int index, bool selected, bool focus) override {
        ++calls;
        return DefaultListCellRenderer<std::string>::getCellComponent(list, value, index, selected, focus);
    }

protected:
    friend class tarsel::glint::components::AComponent;
    CountingRenderer() = default;
};

struct ListWindowTest : ::testing::Test {
    ListWindowTest() {
        auto window = rig.makeWindow(Rectangle(0, 0, 450, 350));
        list = StringList::create();
        renderer = AComponent::create<CountingRenderer>();
        list->setCellRenderer(renderer);
        std::vector<std::string> texts;
        for (int i = 0; i < 10000; ++i) texts.push_back("entry " + std::to_string(i));
        list->addElements(std::move(texts));
        list->setFixedCellHeight(20);
        pane = ScrollPane::create(list);
        pane->setBounds(10, 10, 400, 300);
        window->getContentPane()->add(pane);
        rig.show();
    }
    void settle() { rig.settle(); }
    std::uint32_t at(int x, int y) { return rig.pixel(x, y); }

    tarsel::glint::components::testing::WindowRig rig{tarsel::glint::components::testing::WindowRig::Screen::Headless};
    std::shared_ptr<StringList> list;
    std::shared_ptr<CountingRenderer> renderer;
    std::shared_ptr<ScrollPane> pane;
};

TEST_F(ListWindowTest, OnlyTheVisibleRowsAreMeasuredAndPainted) {
    ASSERT_EQ(list->getHeight(), 200000);
    EXPECT_LT(renderer->calls, 40);  // the first paint, the prototype and no per-row measuring
    renderer->calls = 0;
    list->redraw();
    settle();
    EXPECT_GE(renderer->calls, 15);  // 300 / 20 rows show
    EXPECT_LE(renderer->calls, 16);
    renderer->calls = 0;
    pane->getVerticalScrollBar()->setValue(100000);
    settle();
    EXPECT_EQ(list->getFirstVisibleIndex(), 5000);
    EXPECT_LE(renderer->calls, 16);
}

TEST_F(ListWindowTest, TheSelectedRowShowsTheSelectionColour) {
    const std::uint32_t plain = at(300, 10 + 2 * 20 + 10);
    list->setSelectedIndex(2);
    settle();
    const std::uint32_t selected = at(300, 10 + 2 * 20 + 10);
    EXPECT_NE(plain, selected);
    EXPECT_LT(selected >> 16 & 0xff, 160u) << std::hex << selected;  // half-transparent blue over the list
    EXPECT_GT(selected & 0xff, 200u) << std::hex << selected;
    EXPECT_EQ(at(300, 10 + 5 * 20 + 10), plain);
}

TEST_F(ListWindowTest, ASelectionChangeRedrawsItsRowsAndAPressSelects) {
    std::shared_ptr<RedrawManager> manager = RedrawManager::currentManager(list);
    manager->markCompletelyClean(list);
    list->setSelectedIndex(3);
    EXPECT_EQ(manager->getDirtyRegion(list), Rectangle(0, 55, list->getWidth(), 25));
    settle();
    const Point2D row7 = list->pointToScreen(Point2D(50, 7 * 20 + 10));
    rig.movePointer(row7);
    rig.pressLeft();
    rig.releaseLeft();
    rig.pump().runPending();
    EXPECT_EQ(list->getSelectedIndex(), 7);
}

}  // namespace
