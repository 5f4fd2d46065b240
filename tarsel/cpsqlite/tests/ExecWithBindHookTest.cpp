// ctest-label: subsystem-1
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarsel/cpsqlite/ExecWithBindHook.h"

namespace {

using tarsel::cpsqlite::execWithBindHook;

/// An in-memory connection and a log of what the callbacks saw.
struct ExecWithBindHook : ::testing::Test {
    sqlite3* db = nullptr;
    std::vector<std::string> log;
    // The row callback decrements this before testing for zero: 1 stops at the first row, 2 at the
    // second, while the default -1 only moves further below zero and lets every row through.
    int stopAfterRows = -1;

    void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK); }
    void TearDown() override { sqlite3_close(db); }

    static int onRow(void* argument, int columns, char** values, char** names) {
        auto* self = static_cast<ExecWithBindHook*>(argument);
        std::string row = "row";
        // SQLite hands a NULL column over as a null pointer, which must not reach std::string.
        for (int i = 0; i < columns; ++i) row += std::string(" ") + names[i] + "=" + (values[i] ? values[i] : "<null>");
        self->log.push_back(row);
        return --self->stopAfterRows == 0 ? 1 : 0;
    }
    static void onBind(sqlite3_stmt* statement, void* argument) {
        auto* self = static_cast<ExecWithBindHook*>(argument);
        self->log.push_back("bind " + std::to_string(sqlite3_bind_parameter_count(statement)));
        // The result is ignored because the hook also runs for statements without parameters,
        // where SQLite refuses index 1 and the statement runs unchanged.
        sqlite3_bind_int(statement, 1, 7);
    }
    int run(const char* sql, char** error, bool rows = true) {
        return execWithBindHook(db, sql, rows ? onRow : nullptr, this, error, onBind, this);
    }
    // Runs without a bind hook and with its own row callback, so the log stays untouched; a query
    // without rows gives an empty string.
    std::string scalar(const char* sql) {
        std::string value;
        execWithBindHook(
            db, sql,
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "<null>";
                return 0;
            },
            &value, nullptr, nullptr, nullptr);
        return value;
    }
};

TEST_F(ExecWithBindHook, EmptyTextsCallNothing) {
    for (const char* sql : {"", "   \n\t", "-- a comment\n", "/* c */  ;  ;", static_cast<const char*>(nullptr)}) {
        // Starts as a non-null junk pointer, so the null check below proves that the call itself
        // cleared it.
        char* error = reinterpret_cast<char*>(1);
        EXPECT_EQ(run(sql, &error), SQLITE_OK);
        EXPECT_EQ(error, nullptr);
        // The streamed log.front() is evaluated only when the expectation fails, thus never on an
        // empty log.
        EXPECT_TRUE(log.empty()) << log.front();
    }
}

TEST_F(ExecWithBindHook, BindHookRunsBeforeEachStatementsRows) {
    char* error = nullptr;
    ASSERT_EQ(run("SELECT ? AS a, NULL AS b; SELECT ?1 + 1 AS c UNION ALL SELECT 9;", &error), SQLITE_OK);
    // The second statement yields two rows (7 + 1, then 9) after a single bind, so the hook runs
    // per statement and not per row.
    EXPECT_EQ(log, (std::vector<std::string>{"bind 1", "row a=7 b=<null>", "bind 1", "row c=8", "row c=9"}));
}

TEST_F(ExecWithBindHook, StatementWithoutRowsBindsOnce) {
    ASSERT_EQ(run("CREATE TABLE t (v);", nullptr), SQLITE_OK);
    // The CREATE statement went through the hook too and left a "bind 0" entry.
    log.clear();
    ASSERT_EQ(run("INSERT INTO t VALUES (?);", nullptr), SQLITE_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"bind 1"}));
    EXPECT_EQ(scalar("SELECT v FROM t;"), "7");
}

TEST_F(ExecWithBindHook, NonZeroFromTheRowCallbackAborts) {
    ASSERT_EQ(run("CREATE TABLE t (v);", nullptr), SQLITE_OK);
    stopAfterRows = 1;
    char* error = nullptr;
    // The first row takes stopAfterRows from 1 to 0 and the callback returns 1; neither the second
    // row nor the INSERT is reached, hence the count of 0 below.
    EXPECT_EQ(run("SELECT 1 UNION ALL SELECT 2; INSERT INTO t VALUES (1);", &error), SQLITE_ABORT);
    ASSERT_NE(error, nullptr);
    EXPECT_STRNE(error, "");
    sqlite3_free(error);
    EXPECT_EQ(scalar("SELECT count(*) FROM t;"), "0");
}

TEST_F(ExecWithBindHook, AnErrorInALaterStatementKeepsEarlierEffects) {
    char* error = nullptr;
    // The misspelt third statement fails only when its turn comes, after the first two have run
    // and committed on their own.
    EXPECT_EQ(run("CREATE TABLE t (v); INSERT INTO t VALUES (1); SELEC 2;", &error), SQLITE_ERROR);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("syntax error"), std::string::npos) << error;
    sqlite3_free(error);
    EXPECT_EQ(scalar("SELECT count(*) FROM t;"), "1");
}

TEST_F(ExecWithBindHook, WithoutRowCallbackEveryStatementRunsToItsEnd) {
    // The two-row SELECT has nobody to read it, yet the INSERT behind it must still run and
    // receive the bound 7.
    ASSERT_EQ(run("CREATE TABLE t (v); SELECT 1 UNION ALL SELECT 2; INSERT INTO t VALUES (?);", nullptr, false),
              SQLITE_OK);
    EXPECT_EQ(scalar("SELECT v FROM t;"), "7");
}

TEST_F(ExecWithBindHook, MissingConnectionIsMisuse) {
    char* error = reinterpret_cast<char*>(1);
    EXPECT_EQ(execWithBindHook(nullptr, "SELECT 1;", nullptr, nullptr, &error, nullptr, nullptr), SQLITE_MISUSE);
    EXPECT_EQ(error, nullptr);
}

}  // namespace
