// Test stand-ins for the plug-in collection: a plug-in folder in a temporary folder with settings
// of the test's choosing, dialogs with prepared answers, a second connection to look at the
// database, and trees of fixture plug-ins.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <boost/filesystem.hpp>

#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "com/PluginCollection.h"
#include "com/Settings.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/com/testing/TestFiles.h"

namespace processing::testkit {

namespace fs = boost::filesystem;

/// Points the process's settings at a plug-in folder (reading its settings file, if any).
inline void usePluginFolder(const fs::path& folder) { com::Settings::instance().init(folder.string()); }

/// Makes `folders` the settings' folders to scan, in place of those there.
inline void setScanFolders(const std::set<std::string>& folders) {
    auto& settings = com::Settings::instance();
    for (const auto& known : settings.getScanFolders()) settings.removeScanFolder(known);
    for (const auto& folder : folders) settings.addScanFolder(folder);
}

inline void setFastScan(bool fast) { com::Settings::instance().setBool("fastScan", fast); }

/// Dialogs that record every request and answer from a queue (then No).
struct ScriptedDialogs : com::IDialogs {
    std::mutex mutex;
    std::vector<com::DialogRequest> requests;
    std::deque<com::DialogAnswer::Outcome> answers;

    com::DialogAnswer show(const com::DialogRequest& request) override {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(request);
        com::DialogAnswer answer;
        answer.outcome = com::DialogAnswer::Outcome::Declined;
        if (!answers.empty()) {
            answer.outcome = answers.front();
            answers.pop_front();
        }
        return answer;
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests.size();
    }
};

/// A plug-in folder of its own with settings and dialogs installed, removed at the end.
class CollectionTest : public ::testing::Test {
public:
    const tarsel::com::testing::TempFolder made{"gw-plugdb"};
    fs::path folder;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();

    void SetUp() override {
        folder = fs::canonical(made.path.string());
        setScanFolders({});
        setFastScan(true);
        usePluginFolder(folder);
        com::setDialogs(dialogs);
    }
    void TearDown() override {
        setScanFolders({});
        setFastScan(true);
        com::setDialogs(nullptr);
    }

    fs::path databaseFile() const { return com::Settings::instance().getDatabasePath(); }
    fs::path guardFile() const { return folder / "init_plug.log"; }
};

/// A connection of its own to a database file, for looking at what the collection wrote.
class Peek {
public:
    explicit Peek(const fs::path& file) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~Peek() { sqlite3_close_v2(db); }
    Peek(const Peek&) = delete;
    Peek& operator=(const Peek&) = delete;

    /// Every row of the query, the values of a row joined by "|" (NULL as "NULL").
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            out.push_back(std::string("<error: ") + sqlite3_errmsg(db) + ">");
            return out;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                if (i) row += "|";
                const unsigned char* text = sqlite3_column_text(statement, i);
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            out.push_back(row);
        }
        sqlite3_finalize(statement);
        return out;
    }
    /// The single value of a query, or "<n rows>".
    std::string value(const std::string& sql) {
        auto all = rows(sql);
        return all.size() == 1 ? all.front() : "<" + std::to_string(all.size()) + " rows>";
    }
    int exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
    sqlite3* handle() { return db; }

private:
    sqlite3* db = nullptr;
};

/// Writes a small file (not a plug-in) at `path`, making its folders.
inline void writeFile(const fs::path& path, const std::string& text = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path.string()) << text;
}

/// A copy of the fixture plug-in of `kind` at `path`.
inline void copyFixture(const std::string& kind, const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(processing::testkit::fixture(kind), path, fs::copy_options::overwrite_existing);
}

}  // namespace processing::testkit
