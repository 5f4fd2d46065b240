// ctest-label: subsystem-5
// Opening the plug-in database: set-up, migration, and which files are rebuilt (damaged or not
// this program's) and which are kept (busy, locked, write-protected, links).
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <thread>

#include "com/PluginCollection.h"
#include "processing/testing/PluginCollectionKit.h"
#include "tarsel/com/Exception.h"
#include "tarsel/cpsqlite/DataBaseException.h"

namespace {

using namespace processing::testkit;
using com::PluginCollection;

// The test of a failed open compares the box's text with this, so it has to match character for
// character; the two literals join into one text at the blank that ends the first.
const char* const errorText =
    "Could not create/access the databasefile in your Gridwell folder. Please check write protection or try to run "
    "host as administrator.";

// Kept in alphabetical order because tables() sorts by name and vectors compare element by
// element; a table added to the program has to go in at its sorted place here.
const std::vector<std::string> ourTables = {"currentscan", "folders", "history", "plugins"};

// sqlite_sequence is left out because SQLite makes it by itself as soon as a table uses
// AUTOINCREMENT; what remains are the tables that were created by a statement.
std::vector<std::string> tables(Peek& peek) {
    return peek.rows(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' ORDER BY name;");
}

// Results are read through a Peek connection rather than through the collection under test, so a
// check sees what was committed to the file and not what the collection believes it wrote.
class PluginDatabase : public CollectionTest {
public:
    /// The columns of a folder row: id, parent, name, location, stamp, visible, doNotDelete.
    std::vector<std::string> folderRows() {
        Peek peek(databaseFile());
        // Columns come back joined by "|" and an SQL null as the word NULL. The root of a new
        // database therefore reads 1|NULL|root|/|NULL|1|0: id 1, no parent, its name, its
        // location, no stamp yet, visible, and free to be deleted.
        return peek.rows(
            "SELECT id, parentFolderID, name, location, scanstamp, visible, doNotDelete FROM folders ORDER BY id;");
    }
    /// Fills `databaseFile()` with the given SQL, using a connection of its own.
    void prepare(const std::string& sql) {
        Peek peek(databaseFile());
        // A fatal assertion ends just the function it stands in. If the SQL fails, the calling
        // test is marked as failed but still runs on with whatever was prepared.
        ASSERT_EQ(peek.exec(sql), SQLITE_OK) << sqlite3_errmsg(peek.handle());
    }
};

TEST_F(PluginDatabase, FirstRunMakesTheTablesAndTheRootFolder) {
    // Held to the end of the test, so the database is still open in the collection while the
    // second connection reads it.
    auto collection = PluginCollection::instance();
    Peek peek(databaseFile());
    EXPECT_EQ(tables(peek), ourTables);
    EXPECT_EQ(folderRows(), (std::vector<std::string>{"1|NULL|root|/|NULL|1|0"}));
    // The table exists but has no row until a scan stores its stamp, so readers of it have to cope
    // with no row at all.
    EXPECT_EQ(peek.rows("SELECT * FROM currentscan;").size(), 0u);
    // A missing file is the normal first start, not an error to tell the user about.
    EXPECT_EQ(dialogs->count(), 0u);
    EXPECT_EQ(collection->getDataBase()->getPath(), databaseFile());
}

TEST_F(PluginDatabase, AnIntactDatabaseIsLeftAsItIs) {
    {
        // The block ends the life of both shared pointers. While any holder is left, instance()
        // hands out the same collection, and the second call below would not open the file again.
        auto collection = PluginCollection::instance();
        auto executer = collection->getDataBase()->getExecuter();
        // This row gets id 2, as the root took 1, and the plug-in below refers to it by that
        // number. The order of the three inserts follows the references: folder, plug-in, history.
        executer->query(
            "INSERT INTO folders ( name, parentFolderID, location, scanstamp ) VALUES ( 'vst', 1, '/vst', 7 );");
        executer->query(
            "INSERT INTO plugins ( location, uid, name, folderID, access ) VALUES ( '/vst/a.so', 5, 'A', 2, 1 );");
        executer->query("INSERT INTO history ( plugId, timestamp ) VALUES ( 1, 99 );");
    }
    // Taken after the collection is gone and before it is opened again, so any difference found
    // below comes from the opening itself. The stamp 7 is part of the comparison.
    const auto before = folderRows();
    auto again = PluginCollection::instance();  // the last holder let go: opened again
    EXPECT_EQ(folderRows(), before);
    Peek peek(databaseFile());
    // Set-up adds a root to a new file; on a file that has one it must not add another.
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM folders WHERE name = 'root';"), "1");
    EXPECT_EQ(peek.value("SELECT location, uid, name, access FROM plugins;"), "/vst/a.so|5|A|1");
    EXPECT_EQ(peek.value("SELECT plugId, timestamp FROM history;"), "1|99");
}

TEST_F(PluginDatabase, AnOldDatabaseGetsTheNewColumnsAndKeepsItsRows) {
    // Both tables lack the doNotDelete column and there is no history table. The rows are given
    // values unlike the column defaults (a hidden folder, a non-zero uid, type, synth flag and
    // times), so a migration that remade the rows from defaults would show up.
    prepare(
        "CREATE TABLE folders ( id INTEGER PRIMARY KEY AUTOINCREMENT, parentFolderID INTEGER UNSIGNED NULL,name "
        "VARCHAR(45) NOT NULL, location TEXT NOT NULL, scanstamp INTEGER UNSIGNED NULL, visible BOOLEAN NOT NULL "
        "DEFAULT 1, FOREIGN KEY(parentFolderID) REFERENCES folders(id) ON UPDATE CASCADE ON DELETE CASCADE, UNIQUE ( "
        "location ) );"
        "CREATE TABLE plugins ( id INTEGER PRIMARY KEY AUTOINCREMENT, location TEXT NOT NULL, uid INTEGER NOT NULL, "
        "plugin_type INTEGER NOT NULL DEFAULT 0, is_synth INTEGER NOT NULL DEFAULT 0, folderID INTEGER UNSIGNED "
        "NULL,name VARCHAR(50) NOT NULL, access INTEGER DEFAULT 0, timestamp INTEGER NOT NULL DEFAULT 0, scanstamp "
        "INTEGER NOT NULL DEFAULT 0, FOREIGN KEY(folderID) REFERENCES folders(id) ON UPDATE CASCADE ON DELETE "
        "CASCADE,UNIQUE ( location ) );"
        "CREATE TABLE currentscan ( scanstamp INTEGER UNSIGNED NULL);"
        "INSERT INTO currentscan VALUES ( 1700000000 );"
        "INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'root', NULL, '/' );"
        "INSERT INTO folders ( name, parentFolderID, location, scanstamp, visible ) VALUES ( 'fx', 1, '/fx', "
        "1700000000, 0 );"
        "INSERT INTO plugins ( location, uid, plugin_type, is_synth, folderID, name, access, timestamp, scanstamp ) "
        "VALUES ( '/fx/verb.so', 1234, 1, 1, 2, 'Verb', 1, 1600000000, 1700000000 );");

    auto collection = PluginCollection::instance();
    // The added column reads 0 in the old rows, and the fx folder keeps its visible value of 0.
    EXPECT_EQ(folderRows(), (std::vector<std::string>{"1|NULL|root|/|NULL|1|0", "2|1|fx|/fx|1700000000|0|0"}));
    Peek peek(databaseFile());
    // The query names doNotDelete itself, so it would fail outright if the column had not been
    // added; the 0 at the end of the expected text is its value for the old row.
    EXPECT_EQ(peek.value("SELECT location, uid, plugin_type, is_synth, folderID, name, access, timestamp, scanstamp, "
                         "doNotDelete FROM plugins;"),
              "/fx/verb.so|1234|1|1|2|Verb|1|1600000000|1700000000|0");
    EXPECT_EQ(peek.value("SELECT scanstamp FROM currentscan;"), "1700000000");
    EXPECT_EQ(tables(peek), ourTables);  // the missing history table is made as well
}

TEST_F(PluginDatabase, DamagedOrForeignFilesAreReplacedSilently) {
    // `what` names the failing round in the output. `make` gets the fixture as an argument because
    // the lambdas capture nothing.
    struct Case {
        const char* what;
        std::function<void(PluginDatabase&)> make;
    };
    // Three kinds of unusable file: one that is no database, a sound database without this
    // program's tables, and one that starts like a database but has broken pages further in.
    const std::vector<Case> cases = {
        {"not a database",
         [](PluginDatabase& t) { std::ofstream(t.databaseFile().string()) << std::string(5000, 'g'); }},
        {"a database of another program",
         [](PluginDatabase& t) { t.prepare("CREATE TABLE songs ( title TEXT ); INSERT INTO songs VALUES ('x');"); }},
        {"a database whose pages were overwritten",
         [](PluginDatabase& t) {
             // The index stores the text a second time, so the 2000 rows of 40 characters fill
             // about 160,000 bytes in all. The range overwritten below, which ends at byte 28672,
             // thus lies well inside the file.
             t.prepare("CREATE TABLE t ( a TEXT ); CREATE INDEX ta ON t ( a );");
             {
                 // The inner block ends this connection before the file is opened as plain bytes,
                 // so nothing it still holds can be written over the garbage.
                 Peek peek(t.databaseFile());
                 // One transaction around the inserts; otherwise each of the 2000 would be
                 // committed, and written out to disk, by itself.
                 peek.exec("BEGIN;");
                 for (int row = 0; row < 2000; ++row)
                     peek.exec("INSERT INTO t VALUES ( '" + std::string(40, static_cast<char>('a' + row % 26)) +
                               "' );");
                 peek.exec("COMMIT;");
             }
             // Opened for reading and writing together because an output-only stream would cut the
             // file to zero length, and the case would turn into that of an empty file.
             std::fstream file(t.databaseFile().string(), std::ios::in | std::ios::out | std::ios::binary);
             // Skips 3 * 4096 = 12288 bytes. With pages of that size the header and the start of
             // the schema on the first page stay intact, so the damage is not visible from the
             // file's beginning; the next four pages, 16384 bytes, are overwritten.
             file.seekp(std::streamoff{4096} * 3);
             const std::string garbage(std::size_t{4096} * 4, '\x5a');
             file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boost::system::error_code ignored;
        // Clears away the database that the round before left, so that `make` starts from no file.
        // The error code form does not throw if the removal fails.
        fs::remove(databaseFile(), ignored);
        c.make(*this);
        // Lives for one round. It is gone before the next file is put in place, so the next
        // instance() really opens that file instead of sharing this collection.
        auto collection = PluginCollection::instance();
        Peek peek(databaseFile());
        // Finding exactly our tables also shows that the foreign ones, such as songs, went with
        // the replaced file.
        EXPECT_EQ(tables(peek), ourTables);
        EXPECT_EQ(folderRows(), (std::vector<std::string>{"1|NULL|root|/|NULL|1|0"}));
        EXPECT_EQ(dialogs->count(), 0u);
    }
}

TEST_F(PluginDatabase, AnEmptyFileIsSetUpInPlace) {
    // The temporary stream creates a file of zero bytes. SQLite takes such a file for a valid
    // database without tables, so there is nothing damaged to replace.
    std::ofstream(databaseFile().string()).close();
    auto collection = PluginCollection::instance();
    Peek peek(databaseFile());
    EXPECT_EQ(tables(peek), ourTables);
    EXPECT_EQ(folderRows().size(), 1u);
}

// The moment another process sets a new file up, between this process's failed look for its
// "currentscan" table and its look at what tables there are: the file it made is ours and stays.
namespace race {
std::string fileToSetUp;  // the file "the other process" sets up, once; empty afterwards

// SQLite calls this when a traced statement starts to run; for this kind of event the third
// argument is the statement. It runs inside the collection's own call, so the other process's work
// is finished before the look at the tables goes on.
int onStatement(unsigned, void*, void* statement, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    // rfind with position 0 can match at the very start only, so this asks whether the text begins
    // with the query for table names. Other statements pass untouched.
    if (fileToSetUp.empty() || sql == nullptr || std::string(sql).rfind("SELECT name FROM sqlite_master", 0) != 0)
        return 0;
    // The name is copied and cleared before the new connection does anything. That connection is
    // traced too, since the hook applies to every connection opened while it is registered, and
    // its statements come back into this function; the empty name makes those calls return at
    // once.
    const std::string file = fileToSetUp;
    fileToSetUp.clear();
    Peek other(file);
    // BEGIN IMMEDIATE takes the write lock at the start and one COMMIT publishes everything, so
    // the tables and rows appear together. The folder 'theirs' marks the file: if the collection
    // replaced it, that row would be missing.
    other.exec(
        "BEGIN IMMEDIATE;"
        "CREATE TABLE folders ( id INTEGER PRIMARY KEY AUTOINCREMENT, parentFolderID INTEGER UNSIGNED NULL, name "
        "VARCHAR(45) NOT NULL, location TEXT NOT NULL, scanstamp INTEGER UNSIGNED NULL, visible BOOLEAN NOT NULL "
        "DEFAULT 1, doNotDelete BOOLEAN NOT NULL DEFAULT 0, UNIQUE ( location ) );"
        "CREATE TABLE plugins ( id INTEGER PRIMARY KEY AUTOINCREMENT, location TEXT NOT NULL, uid INTEGER NOT NULL, "
        "plugin_type INTEGER NOT NULL DEFAULT 0, is_synth INTEGER NOT NULL DEFAULT 0, folderID INTEGER UNSIGNED NULL, "
        "name VARCHAR(50) NOT NULL, access INTEGER DEFAULT 0, timestamp INTEGER NOT NULL DEFAULT 0, scanstamp "
        "INTEGER NOT NULL DEFAULT 0, doNotDelete BOOLEAN NOT NULL DEFAULT 0, UNIQUE ( location ) );"
        "CREATE TABLE currentscan ( scanstamp INTEGER UNSIGNED NULL);"
        "CREATE TABLE history ( id INTEGER PRIMARY KEY AUTOINCREMENT, plugId INTEGER NOT NULL, timestamp INTEGER NOT "
        "NULL);"
        "INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'root', NULL, '/' );"
        "INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'theirs', 1, '/theirs' );"
        "COMMIT;");
    return 0;
}

// SQLite runs this for each connection it opens. A result other than SQLITE_OK would make the
// opening of that connection fail.
int traceEveryConnection(sqlite3* connection, const char**, const void*) {
    sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, onStatement, nullptr);
    return SQLITE_OK;
}
}  // namespace race

TEST_F(PluginDatabase, AFileThatAnotherProcessSetsUpMeanwhileIsKept) {
    using Entry = void (*)();
    race::fileToSetUp = databaseFile().string();
    // The interface takes a function without parameters although SQLite calls it with three, hence
    // the cast. The same pointer has to be passed again to cancel it.
    ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<Entry>(&race::traceEveryConnection)), SQLITE_OK);
    std::shared_ptr<PluginCollection> collection;
    // Expected rather than asserted: an exception must not end the test before the hook is
    // cancelled below.
    EXPECT_NO_THROW(collection = PluginCollection::instance());
    // The registration holds for the whole process, so it is taken back before folderRows() and
    // later tests open connections.
    sqlite3_cancel_auto_extension(reinterpret_cast<Entry>(&race::traceEveryConnection));
    EXPECT_TRUE(race::fileToSetUp.empty());  // the other process did come in between
    EXPECT_EQ(folderRows(), (std::vector<std::string>{"1|NULL|root|/|NULL|1|0", "2|1|theirs|/theirs|NULL|1|0"}));
    EXPECT_EQ(dialogs->count(), 0u);
}

// A process that opens the database while another one scans (a write transaction held for the
// whole walk) neither waits for it nor fails: a database that is set up is only read.
TEST_F(PluginDatabase, OpeningDoesNotWaitForAnotherProcesssScan) {
    PluginCollection::instance().reset();  // set up, then let go
    Peek other(databaseFile());
    // This lock lets others read but keeps them from writing. Any write during the opening, even
    // one that changes nothing, would run into it.
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE;"), SQLITE_OK);
    ASSERT_EQ(other.exec("INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'scanning', 1, '/s' );"),
              SQLITE_OK);
    const auto started = std::chrono::steady_clock::now();
    std::shared_ptr<PluginCollection> collection;
    EXPECT_NO_THROW(collection = PluginCollection::instance());
    // Far more than a few reads take, so the limit trips on waiting for the lock and not on a slow
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(dialogs->count(), 0u);
    ASSERT_EQ(other.exec("COMMIT;"), SQLITE_OK);
    // The root and 'scanning': the other connection's row was committed into the same file, which
    // was therefore not replaced.
    EXPECT_EQ(folderRows().size(), 2u);
}

TEST_F(PluginDatabase, ABusyDatabaseIsWaitedForAndKept) {
    {
        // Let go at the end of the block, so the call further down opens the file afresh and meets
        // the lock.
        auto collection = PluginCollection::instance();
        collection->getDataBase()->getExecuter()->query(
            "INSERT INTO folders ( name, parentFolderID, location, scanstamp ) VALUES ( 'kept', 1, '/kept', 3 );");
    }
    // Another process (here: another connection) writes and holds the file locked for a while.
    Peek other(databaseFile());
    // Unlike the lock of a scan, an exclusive one shuts out readers too under SQLite's rollback
    // journal, so here the opening has no choice but to wait.
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
    ASSERT_EQ(other.exec("INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'theirs', 1, '/theirs' );"),
              SQLITE_OK);
    // The lock has to be released from a second thread because the test's own thread is blocked
    // inside instance() by then. The two do not use `other` at the same time: this thread touches
    // it again just for the COMMIT.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        other.exec("COMMIT;");
    });
    const auto started = std::chrono::steady_clock::now();
    std::shared_ptr<PluginCollection> collection;
    EXPECT_NO_THROW(collection = PluginCollection::instance());
    release.join();
    // The clock starts after the thread was launched, so part of its 1500 ms may already be over.
    // The bound of 1000 leaves half a second for that and still proves a real wait.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    Peek peek(databaseFile());
    // 'kept' shows that the file was not rebuilt, 'theirs' that the other connection's write
    // survived.
    EXPECT_EQ(peek.rows("SELECT name FROM folders ORDER BY id;"), (std::vector<std::string>{"root", "kept", "theirs"}));
    EXPECT_EQ(dialogs->count(), 0u);
}

TEST_F(PluginDatabase, AFileThatCannotBeMadeShowsTheBoxEveryTime) {
    // Neither creatable nor deletable: the plug-in folder is gone.
    usePluginFolder(folder / "missing");
    // Two rounds, because a failed opening must leave nothing behind for instance() to hand out:
    // the second call tries again, fails again and shows a second box.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_ANY_THROW(PluginCollection::instance());
        // Asserted, since back() on an empty list of requests would be undefined.
        ASSERT_EQ(dialogs->count(), static_cast<std::size_t>(attempt));
        EXPECT_EQ(dialogs->requests.back().kind, com::DialogKind::Warning);
        EXPECT_EQ(dialogs->requests.back().title, "Error.");
        EXPECT_EQ(dialogs->requests.back().text, errorText);
    }
    // The missing folder is not created on the way to the error either.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(PluginDatabase, ADatabaseFileThatIsALinkIsRefusedAndLeftAlone) {
    const fs::path target = folder / "elsewhere.db";
    // This text is no database. If the link were followed, the file would count as damaged and be
    // replaced, which would destroy a file that belongs to somebody else.
    std::ofstream(target.string()) << "mine";
    fs::create_symlink(target, databaseFile());
    EXPECT_THROW(PluginCollection::instance(), tarsel::cpsqlite::DataBaseLocationIsLink);
    EXPECT_EQ(dialogs->count(), 1u);
    // Both ends are checked: the link is still a link, and the file behind it still has its text.
    EXPECT_TRUE(fs::is_symlink(databaseFile()));
    std::ifstream in(target.string());
    std::string text;
    in >> text;
    EXPECT_EQ(text, "mine");
}

TEST_F(PluginDatabase, APluginFolderBehindALinkOpens) {
    // The counterpart of the refused link: just the database file itself may not be one. A link
    // among the folders above it is followed, so the file is looked for under the real folder.
    const fs::path real = folder / "real";
    fs::create_directory(real);
    fs::create_directory_symlink(real, folder / "linked");
    usePluginFolder(folder / "linked");
    auto collection = PluginCollection::instance();
    EXPECT_TRUE(fs::is_regular_file(real / "gridwell_plugin_db_dump"));
    EXPECT_EQ(dialogs->count(), 0u);
}

TEST_F(PluginDatabase, SettingsWithoutAPluginFolderOpenNoCollectionAndNoBox) {
    usePluginFolder("");
    EXPECT_THROW(PluginCollection::instance(), tarsel::com::exceptions::IllegalStateException);
    EXPECT_EQ(dialogs->count(), 0u);
    // An empty folder joined with the file name could end up in the file system's root directory,
    // so this makes sure that nothing was put there.
    EXPECT_FALSE(fs::exists("/gridwell_plugin_db_dump"));
    // A refused opening is not remembered: as soon as the setting names a folder, the same process
    // can open the collection.
    usePluginFolder(folder);
    EXPECT_NO_THROW(PluginCollection::instance());
    EXPECT_TRUE(fs::exists(databaseFile()));
}

TEST_F(PluginDatabase, RowsGoWithTheirFolderAndLocationsAreUnique) {
    auto collection = PluginCollection::instance();
    auto executer = collection->getDataBase()->getExecuter();
    executer->query(
        "INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'a', 1, '/a' );"    // 2
        "INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'b', 2, '/a/b' );"  // 3
        "INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'c', 1, '/c' );"    // 4
        "INSERT INTO plugins ( location, uid, name, folderID ) VALUES ( '/a/b/x.so', 1, 'x', 3 );"
        "INSERT INTO plugins ( location, uid, name, folderID ) VALUES ( '/c/y.so', 2, 'y', 4 );"
        "INSERT INTO history ( plugId, timestamp ) VALUES ( 1, 10 );"
        "INSERT INTO history ( plugId, timestamp ) VALUES ( 2, 11 );");
    // Takes folder 3 along as its child, then the plug-in x in folder 3, then the history entry of
    // plug-in 1. Folder 4, plug-in 2 and its history hang on the root by another branch and stay.
    executer->query("DELETE FROM folders WHERE id = 2;");
    Peek peek(databaseFile());
    EXPECT_EQ(peek.rows("SELECT location FROM folders ORDER BY id;"), (std::vector<std::string>{"/", "/c"}));
    EXPECT_EQ(peek.rows("SELECT location FROM plugins;"), (std::vector<std::string>{"/c/y.so"}));
    EXPECT_EQ(peek.rows("SELECT plugId FROM history;"), (std::vector<std::string>{"2"}));
    executer->query("DELETE FROM plugins WHERE id = 2;");
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM history;"), "0");

    // '/c' is still there, as its row survived the deletion above, so the unique location refuses
    // the second one.
    EXPECT_THROW(executer->query("INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'c', 1, '/c' );"),
                 tarsel::cpsqlite::DataBaseQueryFailed);
    executer->query("INSERT INTO plugins ( location, uid, name, folderID ) VALUES ( '/c/z.so', 3, 'z', 4 );");
    EXPECT_THROW(
        executer->query("INSERT INTO plugins ( location, uid, name, folderID ) VALUES ( '/c/z.so', 4, 'z', 4 );"),
        tarsel::cpsqlite::DataBaseQueryFailed);
}

TEST_F(PluginDatabase, ThreadsAskingAtOnceShareOneCollection) {
    // Sized before any thread starts, so the slots do not move and every thread writes to a slot
    // of its own without a lock. The slots also keep the collection alive, so a late thread cannot
    // find it closed and open another.
    std::vector<std::shared_ptr<PluginCollection>> got(8);
    std::vector<std::thread> threads;
    for (auto& slot : got) threads.emplace_back([&slot] { slot = PluginCollection::instance(); });
    // All threads are joined before the slots are read.
    for (auto& thread : threads) thread.join();
    for (const auto& one : got) EXPECT_EQ(one.get(), got.front().get());
}

}  // namespace
