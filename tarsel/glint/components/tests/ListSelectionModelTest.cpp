// ctest-label: subsystem-12
// The list selection model: modes, anchor and lead, intervals, index insertion and removal, the
// adjusting flag, one event per change with its range, and negative and huge indices.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tarsel/glint/components/DefaultListSelectionModel.h"

namespace {

using tarsel::glint::components::DefaultListSelectionModel;
using tarsel::glint::components::events::ListSelectionEvent;

// Pairs a model with a copy of the events it sends. The listener captures this, so a Recorded must
// stay where it was built for as long as the connection lives.
struct Recorded {
    Recorded() {
        connection = model.selectionEvents().addEventListener([this](void* sender, const ListSelectionEvent& e) {
            EXPECT_EQ(sender, &model);
            events.push_back(e);
        });
    }
    std::vector<int> selected() const {
        std::vector<int> rows;
        // Asks for rows 0 to 299 one by one, so a selected row from 300 up would go unnoticed; the
        // highest row in the table below is 100. Most of these queries lie past the model's bits
        // and must answer false.
        for (int i = 0; i < 300; ++i)
            if (model.isSelectedIndex(i)) rows.push_back(i);
        return rows;
    }
    DefaultListSelectionModel model;
    std::vector<ListSelectionEvent> events;
    // Declared last and so destroyed first: the listener is disconnected before the events and the
    // model it uses are gone.
    boost::signals2::scoped_connection connection;
};

using Rows = std::vector<int>;

TEST(ListSelectionModel, ANewModelSelectsNothing) {
    DefaultListSelectionModel model;
    EXPECT_TRUE(model.isSelectionEmpty());
    // -1 stands for no index, for the minimum as well as for anchor and lead.
    EXPECT_EQ(model.getMinSelectionIndex(), -1);
    EXPECT_EQ(model.getAnchorSelectionIndex(), -1);
    EXPECT_EQ(model.getLeadSelectionIndex(), -1);
    EXPECT_EQ(model.getSelectionMode(), 0);
    EXPECT_FALSE(model.getValueIsAdjusting());
    EXPECT_FALSE(model.isSelectedIndex(0));
}

TEST(ListSelectionModel, OperationsAsATableOfRowsAnchorLeadAndEvent) {
    using M = DefaultListSelectionModel;
    struct Case {
        const char* label;
        // As the cases show, 0 allows separate intervals, 1 keeps one contiguous interval and 2
        // keeps a single row: in mode 2 the interval 2 to 7 selects just 7, its second index.
        int mode;
        // Builds the starting state; its events are thrown away before act runs.
        std::function<void(M&)> before;
        std::function<void(M&)> act;
        Rows rows;
        int anchor, lead;
        int first, last;  // the one event; first -1 and last -1: no event
    };
    const auto none = [](M&) {};
    // The event's range spans rows that changed and also the old and new anchor and lead. Removing
    // 4 to 5 from 2 to 8 in mode 1 drops rows 4 to 8, yet the event starts at 2, because the
    // anchor moved from 2 to 4. Inserting two rows before row 0 shifts selected row 1 to 3, so the
    // event runs from 1 to 3.
    const std::vector<Case> cases = {
        {"one row", 0, none, [](M& m) { m.setSelectionInterval(3, 3); }, {3}, 3, 3, 3, 3},
        {"a wider interval",
         0,
         [](M& m) { m.setSelectionInterval(3, 3); },
         [](M& m) { m.setSelectionInterval(2, 5); },
         {2, 3, 4, 5},
         2,
         5,
         2,
         5},
        {"-1 first", 0, none, [](M& m) { m.setSelectionInterval(-1, 4); }, {}, -1, -1, -1, -1},
        {"-1 second", 0, none, [](M& m) { m.setSelectionInterval(4, -1); }, {}, -1, -1, -1, -1},
        {"-2 counts as none", 0, none, [](M& m) { m.setSelectionInterval(-2, -7); }, {}, -1, -1, -1, -1},
        {"single index", 2, none, [](M& m) { m.setSelectionInterval(2, 7); }, {7}, 7, 7, 7, 7},
        {"clear", 0, [](M& m) { m.setSelectionInterval(2, 5); }, [](M& m) { m.clearSelection(); }, {}, 2, 5, 2, 5},
        {"clear an empty one", 0, none, [](M& m) { m.clearSelection(); }, {}, -1, -1, -1, -1},
        {"remove splits nothing in single interval",
         1,
         [](M& m) { m.setSelectionInterval(2, 8); },
         [](M& m) { m.removeSelectionInterval(4, 5); },
         {2, 3},
         4,
         5,
         2,
         8},  // the old anchor counts
        {"remove in multiple intervals",
         0,
         [](M& m) { m.setSelectionInterval(2, 8); },
         [](M& m) { m.removeSelectionInterval(4, 5); },
         {2, 3, 6, 7, 8},
         4,
         5,
         2,
         8},
        {"add beside a single interval",
         1,
         [](M& m) { m.setSelectionInterval(2, 4); },
         [](M& m) { m.addSelectionInterval(5, 6); },
         {2, 3, 4, 5, 6},
         5,
         6,
         2,
         6},
        {"add away from a single interval",
         1,
         [](M& m) { m.setSelectionInterval(2, 4); },
         [](M& m) { m.addSelectionInterval(8, 9); },
         {8, 9},
         8,
         9,
         2,
         9},
        {"add a second interval",
         0,
         [](M& m) { m.setSelectionInterval(2, 4); },
         [](M& m) { m.addSelectionInterval(8, 9); },
         {2, 3, 4, 8, 9},
         8,
         9,
         2,
         9},
        {"insert before a selected row",
         0,
         [](M& m) { m.setSelectionInterval(1, 1); },
         [](M& m) { m.insertIndexInterval(0, 2, true); },
         {3},
         3,
         3,
         1,
         3},
        {"remove rows before the selection",
         0,
         [](M& m) { m.setSelectionInterval(2, 3); },
         [](M& m) { m.removeIndexInterval(0, 1); },
         {0, 1},
         0,
         1,
         0,
         3},
        {"lead inside the removed rows",
         0,
         [](M& m) {
             // This must come first, since it moves anchor and lead to 5 as well. The next two
             // calls bring both to 1 and leave row 5 selected. Removing rows 1 to 2 then shifts 5
             // to 3, while anchor and lead, which sat inside the removed rows, fall back to 0.
             m.setSelectionInterval(5, 5);
             m.setAnchorSelectionIndex(1);
             m.moveLeadSelectionIndex(1);
         },
         [](M& m) { m.removeIndexInterval(1, 2); },
         {3},
         0,
         0,
         0,
         5},
        {"move the lead to -1 with an anchor",
         0,
         [](M& m) { m.setSelectionInterval(4, 4); },
         [](M& m) { m.moveLeadSelectionIndex(-1); },
         {4},
         4,
         4,
         -1,
         -1},
        {"a huge index", 0, none, [](M& m) { m.setSelectionInterval(100, 100); }, {100}, 100, 100, 100, 100},
    };
    for (const Case& c : cases) {
        Recorded r;
        // The mode has to be set before the starting state is built, because it decides what the
        // calls in before select.
        r.model.setSelectionMode(c.mode);
        c.before(r.model);
        r.events.clear();
        c.act(r.model);
        EXPECT_EQ(r.selected(), c.rows) << c.label;
        EXPECT_EQ(r.model.getAnchorSelectionIndex(), c.anchor) << c.label;
        EXPECT_EQ(r.model.getLeadSelectionIndex(), c.lead) << c.label;
        if (c.first == -1 && c.last == -1) {
            EXPECT_TRUE(r.events.empty()) << c.label;
            // Rows, anchor and lead are already checked here; only the event checks and the two
            // summary getters are skipped.
            continue;
        }
        // An ASSERT, because the lines below index the first event. A failure ends the whole test,
        // so later cases do not run.
        ASSERT_EQ(r.events.size(), 1u) << c.label;
        EXPECT_EQ(r.events[0].getFirstIndex(), c.first) << c.label;
        EXPECT_EQ(r.events[0].getLastIndex(), c.last) << c.label;
        EXPECT_FALSE(r.events[0].getValueIsAdjusting()) << c.label;
        EXPECT_EQ(r.model.isSelectionEmpty(), c.rows.empty()) << c.label;
        EXPECT_EQ(r.model.getMinSelectionIndex(), c.rows.empty() ? -1 : c.rows.front()) << c.label;
    }
}

TEST(ListSelectionModel, HugeAndNegativeIndicesStayInsideTheBits) {
    DefaultListSelectionModel model;
    model.setSelectionInterval(100, 100);
    // The bits reach from 0 to the highest selected index, so selecting row 100 gives 101 of them.
    EXPECT_EQ(model.bitCount(), 101u);
    EXPECT_TRUE(model.isSelectedIndex(100));
    EXPECT_FALSE(model.isSelectedIndex(200));
    EXPECT_FALSE(model.isSelectedIndex(-5));
    // -1 is left out as the plain marker for no index; the last value is one above the smallest
    // int.
    for (int negative : {-2, -100, -2147483647}) {
        // The model is not reset between calls or rounds, so any call that altered row 100 or grew
        // the bits would show in the checks below. Even this call must leave the old selection
        // alone rather than clear it.
        model.setSelectionInterval(negative, negative);
        model.addSelectionInterval(negative, 3);
        model.removeSelectionInterval(negative, negative);
        model.removeIndexInterval(negative, negative);
        model.insertIndexInterval(negative, 3, true);
        model.setAnchorSelectionIndex(negative);
        EXPECT_TRUE(model.isSelectedIndex(100)) << negative;
        EXPECT_EQ(model.bitCount(), 101u) << negative;
    }
}

TEST(ListSelectionModel, AdjustingEndsWithOneEventOverEveryChange) {
    Recorded r;
    r.model.setValueIsAdjusting(true);
    // Raising the flag sends nothing by itself.
    EXPECT_TRUE(r.events.empty());
    r.model.setSelectionInterval(2, 2);
    r.model.setSelectionInterval(6, 6);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_TRUE(r.events[0].getValueIsAdjusting());
    EXPECT_TRUE(r.events[1].getValueIsAdjusting());
    // Lowering the flag sends a closing event although no row changes at this point. It spans what
    // changed while the flag was up: row 2 was selected and then dropped for row 6, so the range
    // is 2 to 6.
    r.model.setValueIsAdjusting(false);
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_FALSE(r.events[2].getValueIsAdjusting());
    EXPECT_EQ(r.events[2].getFirstIndex(), 2);
    EXPECT_EQ(r.events[2].getLastIndex(), 6);
}

TEST(ListSelectionModel, AListenerMayChangeTheSelectionAgain) {
    Recorded r;
    // Runs after the recorder, which was connected first, so the recorder sees the events in the
    // order they arise. Selecting 9 sends a nested event from 1 to 9, which starts at 1 and enters
    // this listener again; the repeated call must then send no further such event, or the
    // recursion would not end.
    auto again = r.model.selectionEvents().addEventListener([&](void*, const ListSelectionEvent& e) {
        if (e.getFirstIndex() == 1) r.model.setSelectionInterval(9, 9);
    });
    r.model.setSelectionInterval(1, 1);
    EXPECT_EQ(r.selected(), Rows{9});
    // The lines below read the second event, so it has to exist.
    ASSERT_GE(r.events.size(), 2u);
    EXPECT_EQ(r.events[1].getFirstIndex(), 1);
    EXPECT_EQ(r.events[1].getLastIndex(), 9);
}

}  // namespace
