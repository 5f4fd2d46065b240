// ctest-label: subsystem-5
// The collection's reading and recording operations on a prepared database, and the statements'
// bound values: outside texts never change a statement.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "com/PluginCollection.h"
#include "com/PluginStatements.h"
#include "processing/testing/PluginCollectionKit.h"
#include "tarsel/cpsqlite/DataBaseException.h"

namespace {

using namespace processing::testkit;
using com::FolderInfo;
using com::PluginCollection;
using processing::PluginInfo;

// Each test starts from the same small database. The plug-ins get their ids in the order of
// insertion: 1 Hall, 2 broken, 3 new.so, 4 Shell. Their access value is 1 for read successfully, 2
// for failed and 0 for not read yet, which is what the three counts go by.
class PluginQueries : public CollectionTest {
protected:
    // Held for the whole test, so every call works on one open database.
    std::shared_ptr<PluginCollection> collection;

    void SetUp() override {
        // The base class goes first here and last in TearDown, so the collection exists just while
        // the base's surroundings do.
        CollectionTest::SetUp();
        collection = PluginCollection::instance();
        // root 1 ─ fx 2 ─ verbs 3 (visible), hidden 4 (not visible)
        run("INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'fx', 1, '/p/fx' );"
            "INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'verbs', 2, '/p/fx/verbs' );"
            "INSERT INTO folders ( name, parentFolderID, location, visible ) VALUES ( 'hidden', 2, '/p/fx/h', 0 );"
            "INSERT INTO plugins ( location, uid, plugin_type, is_synth, folderID, name, access, timestamp ) VALUES "
            "( '/p/fx/verbs/hall.so', 100, 1, 0, 3, 'Hall', 1, 1600000000 );"
            "INSERT INTO plugins ( location, uid, plugin_type, is_synth, folderID, name, access ) VALUES "
            "( '/p/fx/verbs/broken.so', 0, 0, 0, 3, 'broken', 2 );"
            "INSERT INTO plugins ( location, uid, plugin_type, is_synth, folderID, name, access ) VALUES "
            "( '/p/fx/verbs/new.so', 0, 0, 0, 3, 'new.so', 0 );"
            "INSERT INTO plugins ( location, uid, plugin_type, is_synth, folderID, name, access ) VALUES "
            "( '/p/fx/shell.so', 200, 1, 1, 2, 'Shell', 1 );");
    }
    void TearDown() override {
        // Lets go of the database before the base class clears up. A collection kept longer would
        // also be handed to the next test by instance().
        collection.reset();
        CollectionTest::TearDown();
    }
    // Takes several statements in one text. A failing one throws, which ends the test at that
    // point.
    void run(const std::string& sql) { collection->getDataBase()->getExecuter()->query(sql); }

    // Keeps the list's order, so the comparisons below check the sorting as well as the contents.
    static std::vector<std::string> names(const std::list<PluginInfo>& plugins) {
        std::vector<std::string> out;
        for (const auto& p : plugins) out.push_back(p.name);
        return out;
    }
};

TEST_F(PluginQueries, FolderContentsAndCounts) {
    std::list<PluginInfo> plugins;
    // With false the failed plug-ins are left out: 'broken' has access 2. 'new.so' with 0 stays,
    // since not having been read is no failure.
    collection->getPluginsOfFolder(3, plugins, false);
    EXPECT_EQ(names(plugins), (std::vector<std::string>{"Hall", "new.so"}));
    plugins.clear();
    // The form that takes a folder record gives the same folder, here with the failed plug-ins
    // included.
    collection->getPluginsOfFolder(FolderInfo{"verbs", 3}, plugins, true);
    EXPECT_EQ(names(plugins), (std::vector<std::string>{"Hall", "broken", "new.so"}));
    // Refers into the list, so `plugins` must not be cleared while `hall` is in use.
    const PluginInfo& hall = plugins.front();
    EXPECT_EQ(hall.location, "/p/fx/verbs/hall.so");
    EXPECT_EQ(hall.id, 1);
    EXPECT_EQ(hall.uid, 100);
    EXPECT_EQ(hall.plugin_type, 1);
    EXPECT_EQ(hall.timestamp, 1600000000);
    EXPECT_EQ(hall.access, 1);
    // The vendor is not stored in the plug-in's row, so a record read from the database has none.
    EXPECT_TRUE(hall.vendor.empty());

    std::list<FolderInfo> folders;
    collection->getSubFolders(2, folders);
    ASSERT_EQ(folders.size(), 1u);  // the hidden one is left out
    EXPECT_EQ(folders.front().name, "verbs");
    EXPECT_EQ(folders.front().id, 3);

    // Hall and Shell succeeded, broken failed, new.so is still to be read.
    EXPECT_EQ(collection->countSucceeded(), 2u);
    EXPECT_EQ(collection->countFailed(), 1u);
    EXPECT_EQ(collection->countSkipped(), 1u);
    run("DELETE FROM plugins;");
    // The counts follow the table at the time of the call. They are unsigned, so a sum of 0 means
    // that each of them is 0.
    EXPECT_EQ(collection->countSucceeded() + collection->countFailed() + collection->countSkipped(), 0u);
}

TEST_F(PluginQueries, LookUpsThatFindNothingGiveEmptyRecords) {
    const PluginInfo none = collection->findPlugin("/p/fx/none.so");
    EXPECT_TRUE(none.location.empty());
    // The two kinds of record mark "not found" differently: a plug-in has id -1, a folder has id
    // 0.
    EXPECT_EQ(none.id, -1);
    EXPECT_EQ(collection->findFolder("/p/none").id, 0);
    EXPECT_EQ(collection->findFolder("/p/fx/").id, 2);  // trailing "/" or not: one folder
    EXPECT_EQ(collection->findFolder("/p/./fx").id, 2);
    EXPECT_EQ(collection->getFolder(3).name, "verbs");
    EXPECT_EQ(collection->getFolder(99).id, 0);
}

TEST_F(PluginQueries, HistoryNewestFirstAndFavouritesByCount) {
    PluginInfo hall = collection->findPlugin("/p/fx/verbs/hall.so");
    PluginInfo shell = collection->findPlugin("/p/fx/shell.so");
    // Hall has id 1 and Shell id 4. The times are chosen so that the order by time differs from
    // the order of insertion: the Shell entry is inserted last but lies between the two of Hall.
    run("INSERT INTO history ( plugId, timestamp ) VALUES ( 1, 1000000000 ), ( 1, 1000000100 ), ( 4, 1000000050 );");
    collection->addToHistory(hall);  // now
    std::list<PluginInfo> plugins;
    std::vector<std::string> labels;
    collection->getHistory(plugins, labels);
    // The three inserted uses and the one just added. Its label, labels[0], is the current time
    // and so is not compared.
    ASSERT_EQ(plugins.size(), 4u);
    EXPECT_EQ(names(plugins), (std::vector<std::string>{"Hall", "Hall", "Shell", "Hall"}));
    // 1000000000 seconds after the epoch is 2001-09-09 01:46:40 UTC; 100 seconds more give
    // 01:48:20 and 50 more give 01:47:30.
    EXPECT_EQ(labels[1], "[2001-Sep-09 01:48:20]");
    EXPECT_EQ(labels[2], "[2001-Sep-09 01:47:30]");
    EXPECT_EQ(labels[3], "[2001-Sep-09 01:46:40]");
    EXPECT_EQ(plugins.back().timestamp, 1600000000);  // the plug-in row's own time, not the use's

    plugins.clear();
    labels.clear();
    // Each plug-in comes once, with its number of uses as the label: two inserted plus one added
    // for Hall, one for Shell.
    collection->getFavourites(plugins, labels);
    EXPECT_EQ(names(plugins), (std::vector<std::string>{"Hall", "Shell"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"[3]", "[1]"}));

    // Lists of different lengths: nothing is done.
    std::list<PluginInfo> one(1);
    std::vector<std::string> none;
    collection->getHistory(one, none);
    collection->getFavourites(one, none);
    EXPECT_EQ(one.size(), 1u);
    EXPECT_TRUE(none.empty());

    PluginInfo unknown;
    unknown.id = 77;
    // No plug-in has the id 77. The insert is refused, and the failure reaches the caller instead
    // of being dropped.
    EXPECT_THROW(collection->addToHistory(unknown), tarsel::cpsqlite::DataBaseQueryFailed);
    (void)shell;
}

TEST_F(PluginQueries, ResolvingSavedRecords) {
    // Found by its path: the saved fields stay, a shell sub-plug-in keeps its number.
    PluginInfo saved;
    // The database holds "/p/fx/shell.so"; the "@3" picks a sub-plug-in within that file. The
    // look-up has to ignore the suffix, while the record has to keep it, together with its own
    // name.
    saved.location = "/p/fx/shell.so@3";
    saved.name = "Sub Three";
    saved.uid = 7;
    // The call changes the record it is given and returns one as well, so both are checked.
    PluginInfo copy = collection->resolvePlugin(saved);
    EXPECT_EQ(saved.location, "/p/fx/shell.so@3");
    EXPECT_EQ(saved.name, "Sub Three");
    EXPECT_EQ(copy.location, saved.location);

    // Moved: found by name or uid with the same identity, at its stored place.
    PluginInfo moved;
    // No row has this path and none the name "Renamed". The uid 100 with type 1 and no synth flag
    // fits Hall alone, and the location, name and id are then taken from that row.
    moved.location = "/old/place/hall.so";
    moved.name = "Renamed";
    moved.uid = 100;
    moved.plugin_type = 1;
    copy = collection->resolvePlugin(moved);
    EXPECT_EQ(moved.location, "/p/fx/verbs/hall.so");
    EXPECT_EQ(moved.name, "Hall");
    EXPECT_EQ(moved.id, 1);
    EXPECT_EQ(copy.location, moved.location);

    // Not found at all: the record keeps its whole location.
    PluginInfo lost;
    // Neither path, name nor uid fits a row. The suffix "@2" must not get lost in the attempt,
    // because the record may be saved again as it is.
    lost.location = "/gone/x.so@2";
    lost.uid = 5;
    copy = collection->resolvePlugin(lost);
    EXPECT_EQ(lost.location, "/gone/x.so@2");
    EXPECT_TRUE(copy.location.empty());
}

TEST_F(PluginQueries, AUidOfZeroIsNeverMatchedByIdAlone) {
    // Two unopened plug-ins elsewhere share uid 0, type 0 and synth 0 with this saved record.
    PluginInfo unopened;
    unopened.location = "/moved/other.so";
    unopened.name = "other.so";
    // The rows 'broken' and 'new.so' both have uid 0, the value of a plug-in that was not read.
    // Matching on that number would pick one of them at random for a record that belongs to
    // neither.
    EXPECT_FALSE(collection->findPluginByIdentity(unopened));
    EXPECT_EQ(unopened.location, "/moved/other.so");
    // By name, the same identity is still found.
    unopened.name = "new.so";
    EXPECT_TRUE(collection->findPluginByIdentity(unopened));
    EXPECT_EQ(unopened.location, "/p/fx/verbs/new.so");
    // A different kind with the same uid is a different plug-in.
    PluginInfo other;
    // Hall has uid 100 too, but type 1. The uid counts together with the kind, not alone.
    other.uid = 100;
    other.plugin_type = 5;
    EXPECT_FALSE(collection->findPluginByIdentity(other));
}

TEST_F(PluginQueries, FoldersUpToDate) {
    // Without configured folders the root should have no children, but the prepared 'fx' is one.
    setScanFolders({});
    EXPECT_FALSE(collection->foldersUpToDate());  // the root has children
    run("DELETE FROM folders WHERE id != 1;");
    EXPECT_TRUE(collection->foldersUpToDate());
    run("INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'a', 1, '/a' );");
    // The setting has "/a/" and the row "/a"; both name one folder, so what is missing here is
    // just "/b".
    setScanFolders({"/a/", "/b"});
    EXPECT_FALSE(collection->foldersUpToDate());  // /b was never scanned
    run("INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'b', 1, '/b' );");
    EXPECT_TRUE(collection->foldersUpToDate());
}

TEST_F(PluginQueries, OutsideTextsAreValuesNeverStatements) {
    // Plug-in files may be called anything; their names and paths reach SQL only as values.
    const std::vector<std::string> hostile = {"x'; DROP TABLE plugins; --.so", "a\" OR 1=1 --.so",
                                              "\xc3\xa9t\xc3\xa9.so", "quote''s.so", "semi;colon?.so"};
    for (const auto& name : hostile) {
        PluginInfo info;
        info.location = "/p/fx/" + name;
        info.name = name;
        info.access = 1;
        collection->insertPlugin(FolderInfo{"fx", 2}, info);
        const PluginInfo found = collection->findPlugin(info.location);
        EXPECT_EQ(found.location, info.location);
        EXPECT_EQ(found.name, name);
        // Filled with the name alone; the uid stays 0, so the text itself has to find the row.
        PluginInfo byName;
        byName.name = name;
        EXPECT_TRUE(collection->findPluginByIdentity(byName));
        collection->updateScanstamp(found);
    }
    Peek peek(databaseFile());
    // Four prepared plug-ins plus five new ones make 9. A second statement that got through, or a
    // name that failed to insert, would change the number.
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM plugins;"), std::to_string(4 + hostile.size()));
    EXPECT_EQ(collection->findFolder("/p/fx/x'; DROP TABLE folders; --").id, 0);
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM folders;"), "4");

    // Empty locations write nothing.
    collection->insertPlugin(FolderInfo{"fx", 2}, PluginInfo());
    collection->updateScanstamp(PluginInfo());
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM plugins;"), std::to_string(4 + hostile.size()));
}

TEST(PluginStatements, TextsAndBoundValues) {
    namespace st = com::statements;
    tarsel::cpsqlite::ParameterList parameters;
    // No database is needed, as these functions just build text and parameters. The trailing "/"
    // is dropped before the path is split into the name "verbs" and the parent "/p/fx", whose id
    // the inner SELECT finds when the statement runs.
    EXPECT_EQ(st::insertSubFolderStatement(parameters, "/p/fx/verbs/", 5000000000LL),
              "INSERT INTO folders ( name, parentFolderID, location, scanstamp ) VALUES ( ?, ( SELECT id FROM folders "
              "WHERE location = ? ), ?, ? );");
    ASSERT_EQ(parameters.size(), 4u);
    auto it = parameters.begin();
    // The cast gives null for a parameter of another type, so the list's entries are checked for
    // their type as well as their value.
    auto text = [](const std::shared_ptr<tarsel::cpsqlite::IParameter>& p) {
        return std::dynamic_pointer_cast<tarsel::cpsqlite::TextParameter>(p);
    };
    // Values are bound by position, so the list must follow the question marks: name, parent's
    // location, own location, stamp.
    EXPECT_EQ(text(*it++)->value, "verbs");
    EXPECT_EQ(text(*it++)->value, "/p/fx");
    EXPECT_EQ(text(*it++)->value, "/p/fx/verbs");
    auto stamp = std::dynamic_pointer_cast<tarsel::cpsqlite::Int64Parameter>(*it);
    ASSERT_TRUE(stamp);  // stamps are bound as 64-bit
    // 5000000000 is above 4294967295, the largest 32-bit number, so a narrower parameter would cut
    // it.
    EXPECT_EQ(stamp->value, 5000000000LL);

    // The functions add to the list they are given; without clearing it the three locations below
    // would follow the four values from above.
    parameters.clear();
    // No locations give no statement at all, since a WHERE without a condition would not be valid
    // SQL. Callers must check for the empty text.
    EXPECT_EQ(st::selectFoldersByLocationsStatement(parameters, {}), "");
    EXPECT_EQ(st::selectFoldersByLocationsStatement(parameters, {"/a", "/b", "/c"}),
              "SELECT * FROM folders WHERE location = ? OR location = ? OR location = ?;");
    EXPECT_EQ(parameters.size(), 3u);
    // Numbers such as the folder id are written into the text directly; it is the texts that are
    // bound.
    EXPECT_EQ(st::selectSubFoldersStatement(7, false),
              "SELECT * FROM folders WHERE parentFolderID = 7 AND visible = 1;");
    EXPECT_EQ(st::selectPluginsOfFolderStatement(7, false), "SELECT * FROM plugins WHERE folderID=7 AND access <> 2;");
    // Repeated and final slashes and "." parts are removed, but "/" stays as it is: stripped of
    // its slash, the root would have no location.
    for (const auto& [path, normal] : std::vector<std::pair<std::string, std::string>>{
             {"/a/b/", "/a/b"}, {"/a/b//", "/a/b"}, {"/a/./b", "/a/b"}, {"/a/b/.", "/a/b"}, {"/", "/"}})
        EXPECT_EQ(st::folderLocationText(path), normal) << path;
}

}  // namespace
