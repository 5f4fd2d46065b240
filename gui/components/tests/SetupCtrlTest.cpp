// ctest-label: subsystem-23
// The setup controller on a temporary plug-in folder with fixture plug-ins and its own database:
// the per-file calls of a scan (status 0, then the outcome) and the completion with the counts of
// the whole database, the words on standard output, a second scan while one runs ending at once,
// joinScan without a scan, a scan without host information, the whole scan stopped (a stopped
// fast scan keeping what it scanned and what it did not visit), a failing count query reported
// and the next scan working; the folder operations with their error box, a settings file of many
// folder lines, the settings facade and the editor size without a view.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "com/PluginCollection.h"
#include "com/Settings.h"
#include "com/events/ScanEvents.h"
#include "gui/components/SetupCtrl.h"
#include "processing/testing/PluginCollectionKit.h"
#include "tarsel/com/Exception.h"

namespace {

using gwl::gui::components::SetupCtrl;
using processing::testkit::copyFixture;
using processing::testkit::fs::path;
namespace testkit = processing::testkit;

/// What a scan called back, in order, as texts ("load <name>", "<name> <status>", "complete s f k",
/// "failed <message>"), with a wait for its end.
struct ScanLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
    bool ended = false;
    std::atomic<bool> stopped{false};

    void add(std::string text, bool end = false) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(text));
        ended = ended || end;
        changed.notify_all();
    }
    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    /// Starts a scan that reports here; `stopAtFirstOutcome` stops it when the first file's
    /// outcome came.
    void start(SetupCtrl& ctrl, bool stopAtFirstOutcome = false) {
        ctrl.startScan(
            [this, &ctrl, stopAtFirstOutcome](const std::string& file, SetupCtrl::FileStatus status) {
                const std::string name = path(file).filename().string();
                add(status == SetupCtrl::Loading ? "load " + name : name + " " + std::to_string(status));
                if (stopAtFirstOutcome && status != SetupCtrl::Loading && !stopped.exchange(true)) ctrl.stopScan();
            },
            [this](int succeeded, int failed, int skipped) {
                add("complete " + std::to_string(succeeded) + " " + std::to_string(failed) + " " +
                        std::to_string(skipped),
                    true);
            },
            [this](std::string message) { add("failed " + message, true); });
    }
};

class SetupCtrlScan : public testkit::CollectionTest {
protected:
    void SetUp() override {
        CollectionTest::SetUp();
        plugins = folder / "plugins";
        copyFixture("gain", plugins / "gain.so");
        copyFixture("badmagic", plugins / "bad.so");
        testkit::setScanFolders({plugins.string()});
        testkit::setFastScan(false);
        ctrl.setHostInfo(host);
    }
    std::string count(const std::string& where) {
        testkit::Peek peek(databaseFile());
        return peek.value("SELECT COUNT(id) FROM plugins" + where + ";");
    }

    std::shared_ptr<processing::testkit::TestHost> host = std::make_shared<processing::testkit::TestHost>();
    path plugins;
    SetupCtrl ctrl;
};

TEST_F(SetupCtrlScan, EachFileIsCalledTwiceAndTheCompletionCountsTheWholeDatabase) {
    // A row of another folder counts too: the counts are the database's, not this scan's.
    {
        ScanLog first;
        testkit::setScanFolders({(folder / "other").string()});
        copyFixture("gain", folder / "other" / "kept.so");
        first.start(ctrl);
        ASSERT_TRUE(ctrl.joinScan());
        testkit::setScanFolders({(folder / "other").string(), plugins.string()});
    }
    ScanLog log;
    ::testing::internal::CaptureStdout();
    log.start(ctrl);
    ASSERT_TRUE(ctrl.joinScan());
    const std::string out = ::testing::internal::GetCapturedStdout();

    const auto calls = log.snapshot();
    ASSERT_EQ(calls.size(), 7u);
    // The folders in their order, each file announced and then reported; the files of one folder
    // in the order the system lists them.
    EXPECT_EQ(calls[0], "load kept.so");
    EXPECT_EQ(calls[1], "kept.so 1");
    std::string expectedOut = (folder / "other" / "kept.so").string() + "...SUCCEED";
    for (std::size_t i = 2; i < 6; i += 2) {
        const std::string name = calls[i].substr(5);
        ASSERT_TRUE(name == "bad.so" || name == "gain.so") << calls[i];
        const bool good = name == "gain.so";
        EXPECT_EQ(calls[i + 1], name + (good ? " 1" : " 2"));
        expectedOut += (plugins / name).string() + (good ? "...SUCCEED" : "...FAILED");
    }
    EXPECT_NE(calls[2], calls[4]);
    EXPECT_EQ(calls[6], "complete " + count(" WHERE access = 1") + " " + count(" WHERE access = 2") + " " +
                            count(" WHERE access = 0"));
    EXPECT_EQ(calls[6], "complete 2 1 0");
    EXPECT_EQ(out, expectedOut);
}

TEST_F(SetupCtrlScan, AnEmptyDatabaseCompletesWithZeros) {
    testkit::setScanFolders({(folder / "nothing").string()});
    boost::filesystem::create_directories(folder / "nothing");
    ScanLog log;
    log.start(ctrl);
    ASSERT_TRUE(ctrl.joinScan());
    EXPECT_EQ(log.snapshot(), std::vector<std::string>{"complete 0 0 0"});
}

TEST_F(SetupCtrlScan, ASecondScanWhileOneRunsEndsAtOnceAndTheFirstGoesOn) {
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> holding{false};
    ScanLog first;
    ctrl.startScan(
        [&](const std::string& file, SetupCtrl::FileStatus status) {
            holding = true;
            std::unique_lock<std::mutex> lock(gate);
            opened.wait(lock, [&] { return open; });
            first.add(path(file).filename().string() + " " + std::to_string(status));
        },
        [&](int s, int f, int k) { first.add("complete " + std::to_string(s + f + k), true); },
        [&](std::string message) { first.add("failed " + message, true); });
    while (!holding) std::this_thread::yield();

    SetupCtrl second;
    second.setHostInfo(host);
    ScanLog secondLog;
    secondLog.start(second);
    EXPECT_TRUE(second.joinScan()) << "it ends by itself while the first scan holds the lock";
    EXPECT_TRUE(secondLog.snapshot().empty()) << "and calls nothing back";

    {
        std::lock_guard<std::mutex> lock(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(ctrl.joinScan());
    const auto calls = first.snapshot();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls.back(), "complete 2");
}

TEST_F(SetupCtrlScan, StoppingEndsTheWholeScanNotOnlyTheFolderInProgress) {
    const path second = folder / "second";
    for (int i = 0; i < 3; ++i) copyFixture("gain", second / ("q" + std::to_string(i) + ".so"));
    testkit::setScanFolders({plugins.string(), second.string()});
    ScanLog log;
    std::atomic<bool> stopped{false};
    ctrl.startScan(
        [&](const std::string& file, SetupCtrl::FileStatus status) {
            log.add(path(file).filename().string() + " " + std::to_string(status));
            if (status != SetupCtrl::Loading && !stopped.exchange(true)) ctrl.stopScan();
        },
        [&](int, int, int) { log.add("complete", true); }, [&](std::string m) { log.add("failed " + m, true); });
    ASSERT_TRUE(ctrl.joinScan());
    // The first file of the first folder, then nothing of either folder; the scan still ends.
    const auto calls = log.snapshot();
    ASSERT_EQ(calls.size(), 3u);
    const std::string name = calls[0].substr(0, calls[0].find(' '));
    EXPECT_TRUE(name == "bad.so" || name == "gain.so") << calls[0];
    EXPECT_EQ(calls[0], name + " 0");
    EXPECT_EQ(calls[1].rfind(name + " ", 0), 0u);
    EXPECT_EQ(calls[2], "complete");
}

TEST_F(SetupCtrlScan, AStoppedFastScanKeepsWhatItScannedAndWhatItDidNotVisit) {
    // An earlier full scan knows the second folder.
    const path second = folder / "second";
    for (int i = 0; i < 3; ++i) copyFixture("gain", second / ("q" + std::to_string(i) + ".so"));
    testkit::setScanFolders({second.string()});
    {
        ScanLog earlier;
        earlier.start(ctrl);
        ASSERT_TRUE(ctrl.joinScan());
        ASSERT_EQ(earlier.snapshot().back(), "complete 3 0 0");
    }
    // A fast scan of both folders, stopped after the first file: the scan runs in one
    // transaction, and a stop is no failure that would undo it.
    testkit::setFastScan(true);
    testkit::setScanFolders({plugins.string(), second.string()});
    ScanLog log;
    log.start(ctrl, true);
    ASSERT_TRUE(ctrl.joinScan());
    const auto calls = log.snapshot();
    ASSERT_EQ(calls.size(), 3u);
    const std::string name = calls[0].substr(5);  // "load <name>"
    EXPECT_EQ(calls[1], name + " 3") << "recorded without opening it";
    EXPECT_EQ(calls[2], "complete 3 0 1") << "the scanned row and the unvisited ones";
    EXPECT_EQ(count(" WHERE location = '" + (plugins / name).string() + "' AND access = 0"), "1")
        << "the file scanned before the stop stays";
    EXPECT_EQ(count(" WHERE location LIKE '" + plugins.string() + "/%'"), "1") << "the rest was not visited";
    EXPECT_EQ(count(" WHERE location LIKE '" + second.string() + "/%' AND access = 1"), "3")
        << "the folder not visited keeps its rows";
}

TEST_F(SetupCtrlScan, AFailingCountIsReportedAndTheNextScanWorks) {
    {
        // Holding the collection, so that the scan uses this one: its tables go once it completed.
        auto collection = com::PluginCollection::instance();
        auto dropper =
            collection->on<com::events::ScanComplete>().addEventListener([&](void*, const com::events::ScanComplete&) {
                collection->getDataBase()->getExecuter()->query("DROP TABLE history; DROP TABLE plugins;");
            });
        ScanLog log;
        log.start(ctrl);
        ASSERT_TRUE(ctrl.joinScan());
        const auto calls = log.snapshot();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), std::string("failed ") + SetupCtrl::ACCESS_FAILED);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "gain.so 1"), 1);
        dropper.disconnect();
    }
    // The collection is opened again and sees its tables missing.
    ScanLog next;
    next.start(ctrl);
    ASSERT_TRUE(ctrl.joinScan());
    ASSERT_FALSE(next.snapshot().empty());
    EXPECT_EQ(next.snapshot().back(), "complete 1 1 0");
}

TEST(SetupCtrl, JoinWithoutAScanAndAScanWithoutHostInformation) {
    SetupCtrl ctrl;
    EXPECT_FALSE(ctrl.joinScan());
    ScanLog log;
    try {
        log.start(ctrl);
        FAIL() << "a scan without host information starts";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "tried to start scan with hostInfo == NULL");
    }
    EXPECT_FALSE(ctrl.joinScan()) << "no thread was started";
    ctrl.stopScan();  // nothing runs: nothing happens
    EXPECT_TRUE(log.snapshot().empty());
}

TEST(SetupCtrl, TheEditorSizeWithoutAViewIsUnset) {
    SetupCtrl ctrl;
    const auto size = ctrl.getEditorSize();
    EXPECT_TRUE(std::isinf(size.width));
    EXPECT_TRUE(std::isinf(size.height));
    ctrl.setEditorSize(tarsel::glint::Dimension(10, 10));  // nothing to resize
}

class SetupCtrlFolders : public testkit::CollectionTest {};

TEST_F(SetupCtrlFolders, AddingRefusesEmptyKnownAndNestedFoldersWithTheRightWords) {
    SetupCtrl ctrl;
    const std::string top = (folder / "vst").string();
    EXPECT_FALSE(ctrl.addFolder(""));
    EXPECT_EQ(dialogs->count(), 0u) << "an empty path is refused silently";
    EXPECT_TRUE(ctrl.addFolder(top));
    EXPECT_FALSE(ctrl.addFolder(top));
    EXPECT_EQ(dialogs->count(), 0u) << "a folder there already as well";

    EXPECT_FALSE(ctrl.addFolder(top + "/sub"));
    EXPECT_FALSE(ctrl.addFolder(folder.string()));
    ASSERT_EQ(dialogs->count(), 2u);
    EXPECT_EQ(dialogs->requests[0].kind, com::DialogKind::Warning);
    EXPECT_EQ(dialogs->requests[0].title, "Error");
    EXPECT_EQ(dialogs->requests[0].text, "adding folder failed: " + top + "/sub is subfolder of " + top);
    EXPECT_EQ(dialogs->requests[1].text, "adding folder failed: " + folder.string() + " is parent folder of " + top);
    EXPECT_EQ(ctrl.getNumFolders(), 1u);

    std::list<std::string> listed{"kept"};
    EXPECT_TRUE(ctrl.addFolder((folder / "another").string()));
    ctrl.getFolders(listed);
    EXPECT_EQ(listed, (std::list<std::string>{"kept", (folder / "another").string(), top}))
        << "appended in the settings' order";
    EXPECT_TRUE(ctrl.removeFolder(top));
    EXPECT_FALSE(ctrl.removeFolder(top));
}

TEST_F(SetupCtrlFolders, AFileOfManyFolderLinesLoadsAtOnceAndKeepsTheFirstOfNestingOnes) {
    // Tens of thousands of lines (damage, or another program's writing): each folder is checked
    // against every one read before it, as the same text or as the same existing folder.
    const path top = folder / "many";
    boost::filesystem::create_directories(top / "real");
    boost::filesystem::create_directory_symlink(top / "real", top / "link");
    constexpr int lines = 20000;
    std::string text;
    for (int i = 0; i < lines; ++i) text += "in_dir=" + (top / ("f" + std::to_string(i))).string() + "\n";
    const std::vector<path> refused{
        top / "f7" / "inner",                 // inside a folder read before
        top,                                  // holding folders read before
        top / "link" / "sub",                 // inside "real" through the link, read below
        top / "f9" / ".." / "f9" / "deeper",  // inside "f9" in its normal form
        top / std::string(PATH_MAX, 'a')      // longer than the system lets a path be
    };
    text += "in_dir=" + (top / "real").string() + "\n";
    for (const auto& nested : refused) text += "in_dir=" + nested.string() + "\n";
    std::ofstream(folder / "gridwell.conf") << text;

    com::Settings settings;
    const auto started = std::chrono::steady_clock::now();
    settings.init(folder.string());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    SetupCtrl ctrl(settings);
    std::list<std::string> listed;
    ctrl.getFolders(listed);
    EXPECT_EQ(listed.size(), lines + 1u);
    const std::set<std::string> kept(listed.begin(), listed.end());
    EXPECT_EQ(kept.count((top / "real").string()), 1u);
    for (const auto& nested : refused) EXPECT_EQ(kept.count(nested.string()), 0u) << nested;
    // Checked against each folder in turn, this file took tens of minutes.
    EXPECT_LT(seconds, 20.0);
}

TEST_F(SetupCtrlFolders, TheFacadeForwardsAndRefusesUnknownKeys) {
    SetupCtrl ctrl;
    ctrl.setBool("fastScan", false);
    EXPECT_FALSE(ctrl.getBool("fastScan"));
    ctrl.setInt("editorWidth", 1024);
    EXPECT_EQ(com::Settings::instance().getInt("editorWidth"), 1024);
    EXPECT_EQ(ctrl.getString("version"), com::Settings::getVersionString());
    try {
        ctrl.getInt("editorDepth");
        FAIL();
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Key: editorDepth not found.");
    }
    ctrl.setInt("editorWidth", 800);
    ctrl.setBool("fastScan", true);
}

TEST_F(SetupCtrlFolders, TheFolderChooserIsAskedForADirectoryAndCancelGivesNothing) {
    SetupCtrl ctrl;
    EXPECT_EQ(ctrl.selectFolder("/opt", nullptr), "");
    ASSERT_EQ(dialogs->count(), 1u);
    EXPECT_EQ(dialogs->requests[0].kind, com::DialogKind::ChooseDirectory);
    EXPECT_EQ(dialogs->requests[0].title, "select directory");
    EXPECT_EQ(dialogs->requests[0].initialFolder, "/opt");
    EXPECT_EQ(dialogs->requests[0].owner, 0u);
}

}  // namespace
