// ctest-label: subsystem-1
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <fstream>
#include <thread>

#include "tarsel/cpsqlite/DataBase.h"

namespace {

namespace fs = boost::filesystem;
using tarsel::cpsqlite::DataBase;
using tarsel::cpsqlite::DataBaseConnectionFailed;
using tarsel::cpsqlite::DataBaseLocationIsLink;
using tarsel::cpsqlite::DataBaseQueryFailed;
using tarsel::cpsqlite::Int64Parameter;
using tarsel::cpsqlite::IntParameter;
using tarsel::cpsqlite::ParameterList;
using tarsel::cpsqlite::ResultList;
using tarsel::cpsqlite::TextParameter;

/// A fresh folder below the current folder (so that a relative path to it has no ".."),
/// removed at the end of the test.
struct TempDir {
    fs::path relative;
    fs::path absolute;
    TempDir() {
        relative = fs::unique_path("gw-dbtest-%%%%-%%%%-%%%%");
        fs::create_directory(relative);
        absolute = fs::current_path() / relative;
    }
    ~TempDir() {
        boost::system::error_code ignored;
        fs::remove_all(absolute, ignored);
    }
};

std::string one(DataBase::Executer& executer, const std::string& sql, const std::string& column) {
    ResultList rows;
    executer.query(sql, rows);
    if (rows.size() != 1) return "<" + std::to_string(rows.size()) + " rows>";
    return rows[0]->getColumnValue(column);
}

TEST(DataBase, OneObjectPerFileWhileHeld) {
    TempDir dir;
    const std::size_t before = DataBase::getNumberOfDataBases();
    auto byRelative = DataBase::getDataBase((dir.relative / "plugins.db").string());
    auto byAbsolute = DataBase::getDataBase((dir.absolute / "plugins.db").string());
    EXPECT_EQ(byRelative.get(), byAbsolute.get());
    EXPECT_EQ(byRelative->getPath(), dir.absolute / "plugins.db");
    EXPECT_EQ(DataBase::getNumberOfDataBases(), before + 1);

    auto other = DataBase::getDataBase((dir.absolute / "other.db").string());
    EXPECT_NE(other.get(), byRelative.get());
    EXPECT_EQ(DataBase::getNumberOfDataBases(), before + 2);

    std::weak_ptr<DataBase> old = byRelative;
    byRelative.reset();
    byAbsolute.reset();
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(DataBase::getNumberOfDataBases(), before + 1);
    auto again = DataBase::getDataBase((dir.absolute / "plugins.db").string());
    EXPECT_EQ(DataBase::getNumberOfDataBases(), before + 2);
    EXPECT_EQ(again->getPath(), dir.absolute / "plugins.db");
}

TEST(DataBase, SymbolicLinkIsRefusedAndMissingFileIsCreated) {
    TempDir dir;
    const fs::path file = dir.absolute / "real.db";
    const fs::path link = dir.absolute / "link.db";
    fs::create_symlink(file, link);  // dangling: a link is refused whatever it points at
    const std::size_t before = DataBase::getNumberOfDataBases();
    try {
        DataBase::getDataBase(link.string());
        FAIL() << "a link was accepted";
    } catch (const DataBaseLocationIsLink& e) {
        EXPECT_STREQ(e.what(), "data base location is link");
    }
    EXPECT_EQ(DataBase::getNumberOfDataBases(), before);

    auto db = DataBase::getDataBase(file.string());
    EXPECT_FALSE(fs::exists(file));
    auto executer = db->getExecuter();
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(DataBase, FolderOnThePathMayBeALink) {
    // A linked plug-in folder (~/.vst pointing elsewhere) is common; only the file itself may not
    // be a link.
    TempDir dir;
    fs::create_directory(dir.absolute / "real");
    fs::create_directory_symlink(dir.absolute / "real", dir.absolute / "linked");
    auto viaLink = DataBase::getDataBase((dir.absolute / "linked" / "plugins.db").string());
    EXPECT_EQ(viaLink->getPath(), dir.absolute / "real" / "plugins.db");
    EXPECT_EQ(viaLink.get(), DataBase::getDataBase((dir.absolute / "real" / "plugins.db").string()).get());
    auto executer = viaLink->getExecuter();
    executer->query("CREATE TABLE t ( x INTEGER );");
    EXPECT_TRUE(fs::is_regular_file(dir.absolute / "real" / "plugins.db"));

    fs::create_symlink(dir.absolute / "real" / "plugins.db", dir.absolute / "real" / "alias.db");
    EXPECT_THROW(DataBase::getDataBase((dir.absolute / "linked" / "alias.db").string()), DataBaseLocationIsLink);
}

TEST(DataBase, ConnectionIsSharedWhileHeldAndReopenedWithItsPragmas) {
    TempDir dir;
    auto db = DataBase::getDataBase((dir.absolute / "a.db").string());
    auto first = db->getExecuter();
    auto second = db->getExecuter();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(one(*first, "PRAGMA foreign_keys;", "foreign_keys"), "1");
    EXPECT_EQ(one(*first, "PRAGMA synchronous;", "synchronous"), "1");

    first->query("PRAGMA foreign_keys=OFF;");
    EXPECT_EQ(one(*second, "PRAGMA foreign_keys;", "foreign_keys"), "0");  // the same connection
    first.reset();
    second.reset();

    auto reopened = db->getExecuter();
    EXPECT_EQ(one(*reopened, "PRAGMA foreign_keys;", "foreign_keys"), "1");
}

TEST(DataBase, AHeldConnectionKeepsItsDatabase) {
    TempDir dir;
    const std::string path = (dir.absolute / "a.db").string();
    auto executer = DataBase::getDataBase(path)->getExecuter();
    executer->query("CREATE TABLE t (v); BEGIN TRANSACTION; INSERT INTO t VALUES (1);");
    // Asked for again while only the connection is held: the same database and connection, so the
    // open transaction covers this statement too instead of locking it out.
    auto again = DataBase::getDataBase(path)->getExecuter();
    EXPECT_EQ(again.get(), executer.get());
    again->query("INSERT INTO t VALUES (2); COMMIT TRANSACTION;");
    EXPECT_EQ(one(*executer, "SELECT count(*) AS n FROM t;", "n"), "2");
}

TEST(DataBase, ThreadsAskingAtOnceShareOneConnection) {
    TempDir dir;
    auto db = DataBase::getDataBase((dir.absolute / "a.db").string());
    constexpr int count = 6;
    std::vector<std::shared_ptr<DataBase::Executer>> got(count);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            got[static_cast<std::size_t>(i)] = db->getExecuter();
        });
    go = true;
    for (auto& thread : threads) thread.join();
    for (const auto& executer : got) EXPECT_EQ(executer.get(), got[0].get());
    EXPECT_EQ(one(*got[0], "PRAGMA foreign_keys;", "foreign_keys"), "1");
}

TEST(DataBase, ConnectionFailure) {
    TempDir dir;
    auto db = DataBase::getDataBase((dir.absolute / "no-such-folder" / "a.db").string());
    try {
        db->getExecuter();
        FAIL() << "opened a file in a missing folder";
    } catch (const DataBaseConnectionFailed& e) {
        EXPECT_STREQ(e.what(), "data base connection failed");
        EXPECT_EQ(e.errorCode, SQLITE_CANTOPEN);
    }
    fs::create_directory(dir.absolute / "no-such-folder");
    EXPECT_NO_THROW(db->getExecuter());  // nothing of the failure was cached
}

TEST(DataBase, ColumnValuesByLowerCasedNameWithNullAndMissingAsNULL) {
    TempDir dir;
    auto executer = DataBase::getDataBase((dir.absolute / "a.db").string())->getExecuter();
    ResultList rows;
    executer->query("SELECT 1 AS Id, NULL AS Name, 'NULL' AS Text;", rows);
    ASSERT_EQ(rows.size(), 1u);
    const auto first = rows[0];  // the next query empties `rows`
    const auto& row = *first;
    for (const char* name : {"Id", "ID", "id"}) EXPECT_EQ(row.getColumnValue(name), "1") << name;
    EXPECT_EQ(row.getColumnValue("Name"), "NULL");
    EXPECT_EQ(row.getColumnValue("missing"), "NULL");
    EXPECT_EQ(row.size(), 3u);
    EXPECT_EQ(row.count("name"), 1u);  // keys are lower-cased

    executer->query("SELECT 1 AS a, 2 AS A;", rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->getColumnValue("a"), "1");
    EXPECT_EQ(rows[0]->size(), 1u);

    DataBase::Result empty;
    EXPECT_EQ(&empty.getColumnValue("x"), &row.getColumnValue("missing"));  // one shared "NULL"
}

TEST(DataBase, BoundValuesAreStoredAsTheyAre) {
    TempDir dir;
    auto executer = DataBase::getDataBase((dir.absolute / "a.db").string())->getExecuter();
    executer->query("CREATE TABLE plugins (id INTEGER PRIMARY KEY, name TEXT, kind INTEGER, size INTEGER);");

    const std::string hostile = "x'); DROP TABLE plugins; -- \"quoted\" ''";
    const std::vector<std::string> names = {hostile, "", "Ünïcödé ✓", "NULL"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        ParameterList parameters;
        parameters.push_back(std::make_shared<IntParameter>(2, static_cast<int>(i) - 1));
        parameters.push_back(std::make_shared<TextParameter>(1, names[i]));
        parameters.push_back(std::make_shared<Int64Parameter>(3, 5'000'000'000LL + static_cast<long long>(i)));
        executer->query("INSERT INTO plugins (name, kind, size) VALUES (?, ?, ?);", parameters);
        EXPECT_TRUE(parameters.empty());
        EXPECT_EQ(executer->getLastInsertRowId(), static_cast<sqlite3_int64>(i + 1));
    }

    ResultList rows;
    ParameterList byName;
    byName.push_back(std::make_shared<TextParameter>(1, hostile));
    executer->query("SELECT id, name, kind, size, typeof(name) AS type FROM plugins WHERE name = ?;", byName, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->getColumnValue("name"), hostile);
    EXPECT_EQ(rows[0]->getColumnValue("kind"), "-1");
    EXPECT_EQ(rows[0]->getColumnValue("size"), "5000000000");
    EXPECT_EQ(rows[0]->getColumnValue("type"), "text");

    executer->query("SELECT name FROM plugins ORDER BY id;", rows);
    ASSERT_EQ(rows.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(rows[i]->getColumnValue("name"), names[i]);
}

TEST(DataBase, FailedQueriesCarryTheirTexts) {
    TempDir dir;
    auto executer = DataBase::getDataBase((dir.absolute / "a.db").string())->getExecuter();
    ResultList rows;
    executer->query("SELECT 1;", rows);
    ParameterList parameters{std::make_shared<IntParameter>(1, 3)};
    const std::string sql = "SELECT * FROM nowhere WHERE id = ?;";
    try {
        executer->query(sql, rows, parameters);
        FAIL() << "no exception";
    } catch (const DataBaseQueryFailed& e) {
        EXPECT_EQ(e.message.rfind("SQLite3 query failed: ", 0), 0u) << e.message;
        EXPECT_NE(e.message.find("no such table: nowhere"), std::string::npos) << e.message;
        EXPECT_STREQ(e.what(), e.message.c_str());
        EXPECT_EQ(e.errorCode, SQLITE_ERROR);
        EXPECT_EQ(e.query, sql);
    }
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(parameters.empty());
}

TEST(DataBase, StatementsRunInOrderAndEarlierOnesKeepTheirEffects) {
    TempDir dir;
    auto executer = DataBase::getDataBase((dir.absolute / "a.db").string())->getExecuter();
    ResultList rows;
    executer->query("SELECT 'first' AS v; SELECT 'second' AS v UNION ALL SELECT 'third';", rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->getColumnValue("v"), "first");
    EXPECT_EQ(rows[1]->getColumnValue("v"), "second");
    EXPECT_EQ(rows[2]->getColumnValue("v"), "third");

    EXPECT_THROW(executer->query("CREATE TABLE t (a); INSERT INTO t VALUES (1); SELEC 2;", rows), DataBaseQueryFailed);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(one(*executer, "SELECT count(*) AS n FROM t;", "n"), "1");
}

TEST(DataBase, AFileThatIsNoDatabaseIsRefusedAndLeftAlone) {
    TempDir dir;
    const fs::path file = dir.absolute / "text.db";
    std::ofstream(file.string()) << "this is not a database, but it is long enough to have a header of sorts\n";
    auto db = DataBase::getDataBase(file.string());
    try {
        db->getExecuter();  // the opening pragmas read the file
        FAIL() << "read a text file as a database";
    } catch (const DataBaseConnectionFailed& e) {
        EXPECT_STREQ(e.what(), "data base connection failed");
        EXPECT_EQ(e.errorCode, SQLITE_NOTADB);
    }
    std::ifstream in(file.string());
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content.rfind("this is not a database", 0), 0u);  // left as it was
}

TEST(DataBase, TwoThreadsShareOneDatabase) {
    TempDir dir;
    const std::string path = (dir.absolute / "shared.db").string();
    DataBase::getDataBase(path)->getExecuter()->query("CREATE TABLE hits (thread INTEGER, n INTEGER);");

    constexpr int perThread = 100;
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    auto work = [&](int thread) {
        while (!go.load()) std::this_thread::yield();
        for (int n = 0; n < perThread; ++n) {
            try {
                // Every round goes through the registry and the connection cache again.
                auto executer = DataBase::getDataBase(path)->getExecuter();
                ParameterList parameters{std::make_shared<IntParameter>(1, thread),
                                         std::make_shared<IntParameter>(2, n)};
                executer->query("INSERT INTO hits VALUES (?, ?);", parameters);
                ResultList rows;
                ParameterList mine{std::make_shared<IntParameter>(1, thread)};
                executer->query("SELECT count(*) AS c FROM hits WHERE thread = ?;", mine, rows);
                if (rows.size() != 1 || rows[0]->getColumnValue("c") != std::to_string(n + 1)) ++failures;
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failures;
            }
        }
    };
    std::thread a(work, 1), b(work, 2);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(one(*DataBase::getDataBase(path)->getExecuter(), "SELECT count(*) AS c FROM hits;", "c"),
              std::to_string(2 * perThread));
}

}  // namespace
