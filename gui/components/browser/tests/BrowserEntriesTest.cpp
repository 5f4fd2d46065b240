// ctest-label: subsystem-22
// Browser entries: kinds and whether they are folders (by constructor, by kind, by folder flag, a
// kind of another case, a kind changed later), the default values, identity equality (an entry
// equals itself, never a copy), running an action or none, and the row image of a kind.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "gui/components/browser/BrowserNodeData.h"
#include "gui/components/browser/testing/BrowserImages.h"

namespace {

using gwl::gui::components::BrowserNodeData;
using gwl::gui::components::getEntryImage;

/// A box that tells which action made it.
struct Made : tarsel::com::ArbitraryType {
    // Derives from ArbitraryType so that an action can return it as an ArbitraryPtr and the test
    // can cast it back to read the id.
    explicit Made(int id) : id(id) {}
    int id;
};

TEST(BrowserEntries, KindsAndFoldersAsATable) {
    // Fills the constructors' action parameter. The table never runs it, so an empty result is
    // enough.
    auto action = [] { return tarsel::com::ArbitraryPtr(); };
    // One row of the table: an entry made by one of the constructors, with the kind and the folder
    // flag expected of it.
    struct Case {
        const char* what;
        BrowserNodeData entry;
        const char* kind;
        bool hasChildren;
    } cases[] = {
        {"the empty name", BrowserNodeData(), "default", false},
        {"a plain name", BrowserNodeData("Volume"), "default", false},
        {"folder flag set", BrowserNodeData("Plugins", true, action), "folder", true},
        {"folder flag clear", BrowserNodeData("Volume", false, action), "default", false},
        {"kind folder", BrowserNodeData("f", "folder", action), "folder", true},
        {"kind historyFolder", BrowserNodeData("History", "historyFolder", action), "historyFolder", true},
        {"kind addContent", BrowserNodeData("Plugins", "addContent", action), "addContent", true},
        {"kind Folder of another case", BrowserNodeData("f", "Folder", action), "Folder", false},
        {"kind plugin", BrowserNodeData("p", "plugin", action), "plugin", false},
        {"kind pluginInstrument", BrowserNodeData("p", "pluginInstrument", action), "pluginInstrument", false},
        {"kind processor", BrowserNodeData("p", "processor", action), "processor", false},
        {"kind preset", BrowserNodeData("p", "preset", action), "preset", false},
        {"kind parameter", BrowserNodeData("p", "parameter", action), "parameter", false},
        {"the empty kind", BrowserNodeData("p", std::string(), action), "", false},
    };
    for (const Case& c : cases) {
        // Adds the row's description to a failure message, as the checks in the loop are the same
        // for each row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.entry.kind, c.kind);
        EXPECT_EQ(c.entry.hasChildren, c.hasChildren);
        // The stored flag and the one computed from the kind must agree right after construction;
        // the next test shows how they part later.
        EXPECT_EQ(c.entry.computeHasChildren(), c.hasChildren);
        EXPECT_EQ(c.entry.actionText, "add to scene");
        EXPECT_EQ(c.entry.extraText, "");
        EXPECT_EQ(c.entry.objectId, "");
        EXPECT_TRUE(c.entry.object.expired());
        EXPECT_FALSE(c.entry.prepareCell);
        EXPECT_FALSE(c.entry.setValue);
    }
    // Without an action the entry holds an empty function, which runAction has to cope with.
    EXPECT_FALSE(BrowserNodeData().action);
    EXPECT_EQ(BrowserNodeData().name, "");
    EXPECT_TRUE(BrowserNodeData("f", "folder", action).action);
}

TEST(BrowserEntries, AKindChangedLaterKeepsTheFlag) {
    // The constructor sets the flag from the kind, here false for "default". Assigning the public
    // kind field afterwards leaves the flag alone, so code that changes a kind has to set
    // hasChildren as well.
    BrowserNodeData entry("x", "default", nullptr);
    entry.kind = "folder";
    EXPECT_FALSE(entry.hasChildren) << "nothing recomputes the flag";
    EXPECT_TRUE(entry.computeHasChildren());
    // Code that makes preset entries sets the flag itself.
    BrowserNodeData preset("program 1", "preset", nullptr);
    preset.hasChildren = true;
    // A copy takes the stored flag, true here, and does not work it out again; computeHasChildren
    // still says false because "preset" is not a folder kind.
    BrowserNodeData copy = preset;
    EXPECT_TRUE(copy.hasChildren);
    EXPECT_FALSE(copy.computeHasChildren());
}

TEST(BrowserEntries, AnEntryEqualsItselfOnly) {
    BrowserNodeData entry("Volume", "processor", [] { return tarsel::com::ArbitraryPtr(); });
    const BrowserNodeData copy = entry;
    // Equality compares which object it is, not its content, so searching for an entry by a copy
    // of it finds nothing.
    EXPECT_TRUE(entry == entry);
    EXPECT_EQ(copy.name, entry.name);
    EXPECT_EQ(copy.kind, entry.kind);
    EXPECT_EQ(copy.objectId, entry.objectId);
    EXPECT_FALSE(copy == entry) << "a copy is another entry, although every text is equal";
    EXPECT_FALSE(entry == BrowserNodeData("Volume"));
    BrowserNodeData assigned;
    // Assignment brings over the kind and the action but not the identity: the target stays an
    // entry of its own.
    assigned = entry;
    EXPECT_FALSE(assigned == entry);
    EXPECT_TRUE(assigned == assigned);
    EXPECT_EQ(assigned.kind, "processor");
    EXPECT_TRUE(assigned.action);
}

TEST(BrowserEntries, RunActionGivesTheActionsResultOrNothing) {
    // Both ways to have no action, the constructor with just a name and an explicit nullptr, give
    // a null result and no exception.
    EXPECT_EQ(BrowserNodeData("empty").runAction(), nullptr);
    EXPECT_EQ(BrowserNodeData("empty", "default", nullptr).runAction(), nullptr);

    // Captured by reference, so the entry and its copy count in the same variable: the first run
    // makes id 1 and the copy's run id 2. It must outlive both entries.
    int calls = 0;
    BrowserNodeData entry("made", "processor", [&calls] {
        ++calls;
        return tarsel::com::ArbitraryPtr(std::make_shared<Made>(calls));
    });
    auto first = std::dynamic_pointer_cast<Made>(entry.runAction());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 1);
    // A copy carries a copy of the action with what is bound into it.
    const BrowserNodeData copy = entry;
    auto second = std::dynamic_pointer_cast<Made>(copy.runAction());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, 2);

    // The lambda names its return type because a body that just throws would be deduced as void
    // and would not fit the action's type.
    BrowserNodeData failing("failing", "processor",
                            []() -> tarsel::com::ArbitraryPtr { throw std::runtime_error("no such plug-in"); });
    EXPECT_THROW(failing.runAction(), std::runtime_error) << "the caller decides what the user sees";
}

TEST(BrowserEntries, TheImageOfAKindIsTheRegisteredOne) {
    // Registers images for these two kinds, so the lookups of "unknown" and of the empty kind
    // below have nothing to find and give null.
    gwl::gui::testkit::BrowserImages images({"plugin", "folder"});
    EXPECT_EQ(getEntryImage("plugin"), images.imageOf("plugin"));
    // Needed beside the comparison above, which two null pointers would pass as well.
    EXPECT_TRUE(getEntryImage("plugin"));
    EXPECT_EQ(getEntryImage("folder"), images.imageOf("folder"));
    EXPECT_NE(getEntryImage("folder"), getEntryImage("plugin"));
    EXPECT_EQ(getEntryImage("unknown"), nullptr);
    EXPECT_EQ(getEntryImage(""), nullptr);
}

}  // namespace
