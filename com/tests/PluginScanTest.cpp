// ctest-label: subsystem-5
// Scans of temporary trees of fixture plug-ins: fast and full, the decisions per file, the guard
// against plug-ins that take the host down, plug-ins read in processes of their own, cancelling,
// stamps and the clean-up.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <thread>

#include "com/PluginCollection.h"
#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/testing/GraphRig.h"
#include "processing/testing/PluginCollectionKit.h"

namespace {

using namespace processing::testkit;
using com::PluginCollection;
using processing::PluginInfo;
using namespace com::events;

/// Everything a scan sent, in order, as texts.
struct EventLog {
    // Guards the three containers below, because some tests run the scan on a thread of its own
    // while the test's thread reads the log.
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::pair<std::size_t, std::size_t>> progress;  // (done, total) of OnFileLoaded
    std::map<std::string, PluginInfo> loaded;                   // by path
    // Each of these disconnects its listener when destroyed. Being the last member they are
    // destroyed first, so no event can reach the containers after those are gone.
    std::vector<boost::signals2::scoped_connection> connections;

    // The listeners capture `this`, so the log has to stay where it was built and must not outlive
    // its use in the test.
    explicit EventLog(PluginCollection& collection) {
        connections.emplace_back(collection.on<OnLoadFile>().addEventListener(
            [this](void*, const OnLoadFile& e) { add("load " + fs::path(e.path).filename().string()); }));
        // Writes all three records under one lock, so a reader finds them in step. It cannot go
        // through add(), which locks the same mutex and would block itself.
        connections.emplace_back(collection.on<OnFileLoaded>().addEventListener([this](void*, const OnFileLoaded& e) {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back("loaded " + fs::path(e.path).filename().string());
            progress.emplace_back(e.done, e.total);
            loaded[e.path] = e.info;
        }));
        connections.emplace_back(collection.on<CleaningUpDataBase>().addEventListener(
            [this](void*, const CleaningUpDataBase&) { add("cleanup"); }));
        connections.emplace_back(
            collection.on<ScanComplete>().addEventListener([this](void*, const ScanComplete&) { add("complete"); }));
        connections.emplace_back(collection.on<ScanInterrupted>().addEventListener(
            [this](void*, const ScanInterrupted& e) { add("interrupted " + e.reason); }));
    }
    void add(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(text);
    }
    // Gives an empty text when nothing was sent, so it can be polled before the first event.
    std::string last() {
        std::lock_guard<std::mutex> lock(mutex);
        return events.empty() ? "" : events.back();
    }
    std::size_t count(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), text));
    }
};

class PluginScan : public CollectionTest {
protected:
    std::shared_ptr<processing::testkit::TestHost> host = std::make_shared<processing::testkit::TestHost>();
    fs::path plugins;

    void SetUp() override {
        CollectionTest::SetUp();
        // The configured scan folder is just a path so far; the tests create it by copying files
        // into it.
        plugins = folder / "plugins";
        setScanFolders({plugins.string()});
    }

    /// plugins/gain.so, plugins/sub/synth.so, plugins/sub/deeper/shell.so, plugins/bad/{badmagic,
    /// throws}.so, and files the scan ignores.
    void makeTree() {
        copyFixture("gain", plugins / "gain.so");
        copyFixture("synth", plugins / "sub" / "synth.so");
        copyFixture("shell", plugins / "sub" / "deeper" / "shell.so");
        copyFixture("badmagic", plugins / "bad" / "badmagic.so");
        copyFixture("throws", plugins / "bad" / "throws.so");
        writeFile(plugins / "notes.txt");
        // A working plug-in whose name ends in capitals. That the scan ignores it shows that the
        // ending is compared with case, as "Script.LUA" does for the other kind.
        copyFixture("gain", plugins / "Upper.SO");
        writeFile(plugins / "Script.LUA");
        // A folder without plug-ins is still walked and recorded, but as not visible.
        fs::create_directories(plugins / "empty");
    }

    /// A full scan on a thread of its own, each plug-in given `limit`; whether it ended within a
    /// minute (a scan that does not is left running).
    bool fullScanEnds(const std::shared_ptr<PluginCollection>& collection, std::chrono::milliseconds limit) {
        // The limit is a static member shared by the whole process, so the former value is put
        // back before returning, whether or not the scan ended.
        const auto savedLimit = PluginCollection::pluginCallLimit;
        PluginCollection::pluginCallLimit = limit;
        // Owned by the thread and by this function together. If the scan hangs, this function
        // returns first, and the flag must then still exist for the thread.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::thread([this, collection, finished] {
            runScan(false, collection);
            finished->store(true);
        }).detach();
        // Waits against a deadline and does not join, since joining a scan that hangs would hang
        // the test run with it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!finished->load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        PluginCollection::pluginCallLimit = savedLimit;
        return finished->load();
    }
    void runScan(bool fast, std::shared_ptr<PluginCollection> collection = nullptr) {
        setFastScan(fast);
        // Without a collection passed in, the one opened here is let go on return unless somebody
        // else holds it, so successive calls also cover closing and reopening the database.
        if (!collection) collection = PluginCollection::instance();
        collection->scan(host);
    }

    /// location → "access|name|uid|type|synth" of every plug-in row.
    std::map<std::string, std::string> pluginRows() {
        Peek peek(databaseFile());
        std::map<std::string, std::string> out;
        for (const auto& row : peek.rows("SELECT location, access, name, uid, plugin_type, is_synth FROM plugins;")) {
            // Splits at the first bar, after the location. A row "/x/gain.so|0|gain.so|0|0|0"
            // becomes the key "/x/gain.so" with the value "0|gain.so|0|0|0". This relies on the
            // test paths having no "|" in them.
            const auto bar = row.find('|');
            out[row.substr(0, bar)] = row.substr(bar + 1);
        }
        return out;
    }
    // Gives the location in the form in which the database stores it, so it can serve as a key of
    // pluginRows().
    std::string at(const fs::path& relative) const { return (plugins / relative).string(); }
};

// Whole seconds since the epoch, the unit of the timestamp column.
std::int64_t mtime(const fs::path& path) { return static_cast<std::int64_t>(fs::last_write_time(path)); }

TEST_F(PluginScan, FastScanRecordsEveryPluginFileWithoutLoadingIt) {
    makeTree();
    auto collection = PluginCollection::instance();
    // Built before the scan starts, or the first events would be missed.
    EventLog log(*collection);
    runScan(true, collection);

    // Without loading, all that is known is the file name, ending included, so uid, type and synth
    // flag stay 0 and access says "not read". Even files that would fail to load get such a row.
    EXPECT_EQ(pluginRows(), (std::map<std::string, std::string>{
                                {at("gain.so"), "0|gain.so|0|0|0"},
                                {at("sub/synth.so"), "0|synth.so|0|0|0"},
                                {at("sub/deeper/shell.so"), "0|shell.so|0|0|0"},
                                {at("bad/badmagic.so"), "0|badmagic.so|0|0|0"},
                                {at("bad/throws.so"), "0|throws.so|0|0|0"},
                            }));
    EXPECT_FALSE(processing::testkit::isLoaded(at("gain.so")));
    Peek peek(databaseFile());
    // The file's time is not recorded, since nothing was read from the file yet.
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM plugins WHERE timestamp != 0;"), "0");
    // The stamp of the latest scan. Rows that the scan visited carry the same number, which the
    // folder query below checks as 1. The root has no stamp, so comparing it gives NULL there.
    const std::string stamp = peek.value("SELECT scanstamp FROM currentscan;");
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM plugins WHERE scanstamp != " + stamp + ";"), "0");

    // The folder tree: the configured folder below the root, the others below their parents.
    EXPECT_EQ(
        peek.rows("SELECT f.location, p.location, f.scanstamp = " + stamp +
                  ", f.visible FROM folders f LEFT JOIN folders p ON f.parentFolderID = p.id ORDER BY f.location;"),
        (std::vector<std::string>{
            "/|NULL|NULL|1", plugins.string() + "|/|1|1", at("bad") + "|" + plugins.string() + "|1|1",
            at("empty") + "|" + plugins.string() + "|1|0", at("sub") + "|" + plugins.string() + "|1|1",
            at("sub/deeper") + "|" + at("sub") + "|1|1"}));

    // Five files announced and handled, with progress; nothing for the files of other kinds.
    EXPECT_EQ(log.count("complete"), 1u);
    EXPECT_EQ(log.count("cleanup"), 1u);
    EXPECT_EQ(log.count("load notes.txt") + log.count("load Upper.SO") + log.count("load Script.LUA"), 0u);
    ASSERT_EQ(log.progress.size(), 5u);
    // Runs (1, 5), (2, 5) up to (5, 5): the total is right from the first event on, so the files
    // were counted before any was handled.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(log.progress[i], std::make_pair(i + 1, std::size_t{5}));
    EXPECT_EQ(collection->countSkipped(), 5u);
    // A finished scan removes the guard file; one that is left over means that a scan did not get
    // to its end.
    EXPECT_FALSE(fs::exists(guardFile()));
}

TEST_F(PluginScan, FullScanLoadsEachPluginForItsIdentity) {
    makeTree();
    auto collection = PluginCollection::instance();
    EventLog log(*collection);
    std::vector<std::string> guardDuringThrows;
    // Reads the guard file from within the scan, because it is gone by the time the scan is
    // complete. The event for a file comes after the attempt to read it, so the file's "?" line is
    // there already.
    auto watch = collection->on<OnFileLoaded>().addEventListener([&](void*, const OnFileLoaded& e) {
        if (fs::path(e.path).filename() != "script.lua") return;
        std::ifstream in(guardFile().string());
        for (std::string line; std::getline(in, line);) guardDuringThrows.push_back(line);
    });
    writeFile(plugins / "bad" / "script.lua", "not a plug-in");  // reading it throws: Lua plug-ins cannot be made
    runScan(false, collection);
    // The listener refers to local variables of the test, so it is cut off once it has done its
    // work.
    watch.disconnect();

    // The uid is the plug-in's four-character code as a number, which the fixtures gain and synth
    // have in common.
    const std::string gw = std::to_string(processing::testkit::fourCC('G', 'w', 'F', 'x'));
    // Names now come from the plug-in itself where it gave one, otherwise from the file name
    // without its ending. Failed files have access 2 and uid 0; the ones that were recognised as
    // this type of plug-in keep type 1.
    EXPECT_EQ(pluginRows(), (std::map<std::string, std::string>{
                                {at("gain.so"), "1|Fixture gain|" + gw + "|1|0"},
                                {at("sub/synth.so"), "1|Fixture synth|" + gw + "|1|1"},
                                {at("sub/deeper/shell.so"), "1|shell|0|0|0"},
                                {at("bad/badmagic.so"), "2|badmagic|0|1|0"},
                                {at("bad/throws.so"), "2|throws|0|1|0"},
                                {at("bad/script.lua"), "2|script|0|0|0"},
                            }));
    Peek peek(databaseFile());
    // After a full scan the file's own time is stored, and later scans compare with it to see
    // whether the file changed.
    EXPECT_EQ(peek.value("SELECT timestamp FROM plugins WHERE name = 'Fixture gain';"),
              std::to_string(mtime(at("gain.so"))));
    // The vendor is not kept in the database, so listeners get it from this event or not at all.
    EXPECT_EQ(log.loaded[at("gain.so")].vendor, "Gridwell Fixtures");  // the event carries what was read
    EXPECT_FALSE(processing::testkit::isLoaded(at("gain.so")));        // closed again

    // Each load is announced in the guard file first; a load that threw is marked with "?".
    ASSERT_GE(guardDuringThrows.size(), 3u);
    EXPECT_EQ(guardDuringThrows.front(), "plugin init log:");
    // Indexing from the end needs the two lines asserted above. The plain path is written before
    // the load and the "?" line after the failure, so a crash in between leaves the plain path as
    // the last line.
    EXPECT_EQ(guardDuringThrows[guardDuringThrows.size() - 2], at("bad/script.lua"));
    EXPECT_EQ(guardDuringThrows.back(), "?" + at("bad/script.lua"));
    EXPECT_FALSE(fs::exists(guardFile()));  // gone after a complete scan

    // gain, synth and shell loaded; badmagic, throws and script.lua did not.
    EXPECT_EQ(collection->countSucceeded(), 3u);
    EXPECT_EQ(collection->countFailed(), 3u);
    EXPECT_EQ(collection->countSkipped(), 0u);
}

/// The resident memory of this process in bytes.
std::uint64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// A named pipe with a plug-in's name, a plug-in that never returns from its entry, one that never
// returns from effOpen and one that declares 50 million parameters: the scan ends, each plug-in
// recorded as failed (the pipe not at all), in little memory, and the plug-ins after them load.
TEST_F(PluginScan, FullScanEndsOverPipesHangsAndAbsurdCounts) {
    fs::create_directories(plugins);
    // Opening a pipe for reading blocks until somebody opens it for writing, so the scan must tell
    // by the file's kind that this is no plug-in before it opens it. The name alone fits.
    ASSERT_EQ(mkfifo((plugins / "x.so").c_str(), 0600), 0);
    copyFixture("hangload", plugins / "a-hangload.so");
    copyFixture("hangopen", plugins / "b-hangopen.so");
    copyFixture("hugeparams", plugins / "c-huge.so");
    // The letters place the good plug-in after the bad ones by name, so that it can show the scan
    // getting past them.
    copyFixture("gain", plugins / "d-gain.so");
    auto collection = PluginCollection::instance();
    EventLog log(*collection);
    // Measured before the scan, so that the check covers just what the scan adds.
    const std::uint64_t before = residentBytes();
    ASSERT_TRUE(fullScanEnds(collection, std::chrono::milliseconds(1000))) << "the scan did not end";
    // Even 4 bytes for each of 50 million parameters would make 200 million bytes, about twice the
    // growth allowed here, so an attempt to hold them shows up.
    EXPECT_LT(residentBytes(), before + std::uint64_t{100} * 1024 * 1024);
    EXPECT_EQ(log.last(), "complete");

    const std::string gw = std::to_string(processing::testkit::fourCC('G', 'w', 'F', 'x'));
    // The two that hang told nothing about themselves, so their type stays 0. The one with too
    // many parameters got far enough to be recognised, hence type 1, before it was refused.
    EXPECT_EQ(pluginRows(), (std::map<std::string, std::string>{
                                {at("a-hangload.so"), "2|a-hangload|0|0|0"},
                                {at("b-hangopen.so"), "2|b-hangopen|0|0|0"},
                                {at("c-huge.so"), "2|c-huge|0|1|0"},
                                {at("d-gain.so"), "1|Fixture gain|" + gw + "|1|0"},
                            }));
    EXPECT_EQ(collection->countFailed(), 3u);
}

// With the bridge executable at hand, each plug-in is read in a process of its own: one whose
// library constructor never returns (it holds the dynamic loader's lock there), one that never
// returns from its entry and one that takes its process down cost their own entries only. The
// others are read, the scan ends in time, and this process loads plug-ins as before.
TEST_F(PluginScan, PluginsReadInProcessesOfTheirOwnCostOnlyTheirOwnEntries) {
    auto& manager = gwl::processing::interprocess::BridgeSessionManager::getInstance();
    // The manager is shared by the whole process. Its path is saved here and put back right after
    // the scan, ahead of the assertions that could end the test.
    const std::string usedBridge = manager.getExecutablePath();
    std::string bridge = GRIDWELL_BINARY_DIR;
    bridge += "/main/Gridwell.bridge";
    // Asserted before the scan: without the executable the crashing fixture would be loaded here
    // and take the whole test run down.
    ASSERT_TRUE(fs::exists(bridge)) << "the crashing fixture is read in this process without it";
    manager.setExecutablePath(bridge);
    copyFixture("hangctor", plugins / "a-hangctor.so");
    copyFixture("hangload", plugins / "b-hangload.so");
    copyFixture("crashload", plugins / "c-crashload.so");
    copyFixture("gain", plugins / "d-gain.so");
    copyFixture("synth", plugins / "e-synth.so");
    auto collection = PluginCollection::instance();
    EventLog log(*collection);
    const auto start = std::chrono::steady_clock::now();
    // Both plug-ins that hang use up their 1500 ms, about 3 seconds together, which leaves plenty
    // of room under the 20 seconds checked below.
    const bool ended = fullScanEnds(collection, std::chrono::milliseconds(1500));
    manager.setExecutablePath(usedBridge);
    ASSERT_TRUE(ended) << "the scan did not end";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(log.last(), "complete");

    const std::string gw = std::to_string(processing::testkit::fourCC('G', 'w', 'F', 'x'));
    // A crash looks like a hang in the database: access 2, the file's name, and zeros for what
    // could not be read.
    EXPECT_EQ(pluginRows(), (std::map<std::string, std::string>{
                                {at("a-hangctor.so"), "2|a-hangctor|0|0|0"},
                                {at("b-hangload.so"), "2|b-hangload|0|0|0"},
                                {at("c-crashload.so"), "2|c-crashload|0|0|0"},
                                {at("d-gain.so"), "1|Fixture gain|" + gw + "|1|0"},
                                {at("e-synth.so"), "1|Fixture synth|" + gw + "|1|1"},
                            }));
    // What the other process read comes back in full, including the vendor, which is not in the
    // database.
    EXPECT_EQ(log.loaded[at("d-gain.so")].vendor, "Gridwell Fixtures");
    for (const char* file : {"a-hangctor.so", "b-hangload.so", "c-crashload.so", "d-gain.so"})
        EXPECT_FALSE(processing::testkit::isLoaded(at(file))) << file << " was loaded into the scanning process";
    // The dynamic loader of this process is free: a plug-in loads here at once.
    auto loaded = std::make_shared<std::atomic<bool>>(false);
    std::thread([loaded, host = host] {
        gwl::processing::APluginImpl::ParameterList parameters;
        // The fixture is opened from its original place and not from the scanned copy, so this is
        // a fresh load through this process's loader.
        auto impl = gwl::processing::createVSTPluginImpl(host, &parameters, processing::testkit::fixture("gain"));
        impl->open();
        impl->close();
        loaded->store(true);
    }).detach();
    const auto asked = std::chrono::steady_clock::now();
    while (!loaded->load() && std::chrono::steady_clock::now() < asked + std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(loaded->load());
}

// Opening the plug-in anywhere, not only in the scan, refuses what it cannot host and says why.
TEST_F(PluginScan, APluginNodeRefusesAbsurdCountsWithItsReason) {
    // Taken before the rig is made, since making it is what opens the plug-in.
    const std::uint64_t before = residentBytes();
    processing::testkit::GraphRig rig = processing::testkit::makeRig(processing::testkit::fixture("hugeparams"));
    ASSERT_TRUE(rig.node);
    // The node itself exists although its plug-in was refused, and the status text is where the
    // user learns why. The whole sentence is compared, with the declared number and the range that
    // is accepted.
    EXPECT_EQ(rig.node->getStatusText(), processing::testkit::fixture("hugeparams") +
                                             " refused: it declares 50000000 parameters (0 to 100000 can be hosted)");
    // The counts are those of a node without a plug-in, not the 50 million that the plug-in
    // declared.
    EXPECT_EQ(rig.node->numParameters(), 0u);
    EXPECT_EQ(rig.node->getNumPrograms(), 0);
    EXPECT_EQ(rig.node->getNumInputNodes(), 0u);
    // The refused library is closed again.
    EXPECT_FALSE(processing::testkit::isLoaded(processing::testkit::fixture("hugeparams")));
    EXPECT_LT(residentBytes(), before + std::uint64_t{100} * 1024 * 1024);
}

TEST_F(PluginScan, LaterScansReadOnlyWhatChangedAndFailedPluginsStayFailed) {
    makeTree();
    runScan(false);
    Peek peek(databaseFile());
    // Ids are what history entries and saved records refer to, so the rows have to be updated in
    // place. The comparison after the second scan would show rows that were deleted and inserted
    // anew.
    const auto firstIds = peek.rows("SELECT location, id FROM plugins ORDER BY location;");

    // gain.so becomes the synth; badmagic.so gets a new time (and stays failed); the rest stay.
    fs::copy_file(processing::testkit::fixture("synth"), at("gain.so"), fs::copy_options::overwrite_existing);
    // Times are compared in whole seconds, and the copy may fall into the same second as the first
    // scan's file; 100 seconds ahead makes the change certain.
    fs::last_write_time(at("gain.so"), mtime(at("gain.so")) + 100);
    fs::last_write_time(at("bad/badmagic.so"), mtime(at("bad/badmagic.so")) + 100);
    // The old stored time, read before the second scan for the comparison below.
    const std::string oldBadTime = peek.value("SELECT timestamp FROM plugins WHERE name = 'badmagic';");
    runScan(false);

    const std::string gw = std::to_string(processing::testkit::fourCC('G', 'w', 'F', 'x'));
    EXPECT_EQ(pluginRows()[at("gain.so")], "1|Fixture synth|" + gw + "|1|1");
    EXPECT_EQ(pluginRows()[at("bad/badmagic.so")], "2|badmagic|0|1|0");
    // The file's time moved on but the stored one did not: a plug-in marked as failed is not read
    // again just because its file has changed.
    EXPECT_EQ(peek.value("SELECT timestamp FROM plugins WHERE name = 'badmagic';"), oldBadTime);
    EXPECT_EQ(peek.rows("SELECT location, id FROM plugins ORDER BY location;"), firstIds);  // rows kept, not remade
    const std::string stamp = peek.value("SELECT scanstamp FROM currentscan;");
    // Rows that were not read again, unchanged or failed, get the new stamp as well. They were
    // seen, and it is the stamp that tells them from files that are gone.
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM plugins WHERE scanstamp != " + stamp + ";"), "0");

    // A fast scan leaves loaded, unchanged plug-ins as they are.
    runScan(true);
    // A fast scan records unread files with access 0, but it must not set a row back to that when
    // the file was read before and is unchanged.
    EXPECT_EQ(pluginRows()[at("sub/synth.so")], "1|Fixture synth|" + gw + "|1|1");
}

TEST_F(PluginScan, FastScannedFilesAreLoadedByTheNextFullScan) {
    copyFixture("gain", plugins / "gain.so");
    runScan(true);
    runScan(true);  // still recorded without loading
    // The row exists from the first fast scan, and a second one has nothing to add to it.
    EXPECT_EQ(pluginRows()[at("gain.so")], "0|gain.so|0|0|0");
    runScan(false);
    // The 15 characters are "1|Fixture gain|", that is 2 + 12 + 1, so the comparison stops before
    // the uid.
    EXPECT_EQ(pluginRows()[at("gain.so")].substr(0, 15), "1|Fixture gain|");
}

TEST_F(PluginScan, GuardFileQuestionAndSkipList) {
    // The guard file's last line decides whether to ask. A plain path there means that the program
    // ended while loading that file; a header or a "?" line means that the last load came to an
    // end. A "?" line further up still puts its own file on the skip list without a question.
    struct Case {
        const char* what;
        std::vector<std::string> guard;  // lines; "@" stands for the gain plug-in's location
        bool asks;
        com::DialogAnswer::Outcome answer;
        std::string row;  // of gain.so afterwards
    };
    const auto yes = com::DialogAnswer::Outcome::Confirmed;
    const auto no = com::DialogAnswer::Outcome::Declined;
    const std::string gw = std::to_string(processing::testkit::fourCC('G', 'w', 'F', 'x'));
    const std::vector<Case> cases = {
        {"crashed, skip it", {"plugin init log:", "@"}, true, yes, "2||0|0|0"},
        {"crashed, load it again", {"plugin init log:", "@"}, true, no, "1|Fixture gain|" + gw + "|1|0"},
        {"ends with the header",
         {"plugin init log:", "@", "?@", "plugin init log:"},
         false,
         no,
         "2||0|0|0"},  // the "?" line alone puts it on the skip list
        {"ends with a ? line", {"plugin init log:", "?/nowhere.so"}, false, no, "1|Fixture gain|" + gw + "|1|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boost::system::error_code ignored;
        // Each case begins without a database, so gain.so counts as unread and the row found
        // afterwards comes from this scan alone.
        fs::remove(databaseFile(), ignored);
        fs::remove_all(plugins, ignored);
        copyFixture("gain", plugins / "gain.so");
        {
            // The block closes the stream, so the lines are in the file before the scan reads it.
            std::ofstream guard(guardFile().string());
            for (std::string line : c.guard) {
                // Turns "?@" into "?" followed by the full path, and "@" into the path alone. The
                // local `at` hides the method of that name, which is why the method is called
                // through `this`.
                const auto at = line.find('@');
                if (at != std::string::npos) line.replace(at, 1, this->at("gain.so"));
                guard << line << "\n";
            }
        }
        // The list of requests is carried over from case to case, so it is emptied for the count
        // below to be 0 or 1.
        dialogs->requests.clear();
        // Given for the silent cases too; there the answer goes unused because no question is
        // asked.
        dialogs->answers = {c.answer};
        auto collection = PluginCollection::instance();
        EventLog log(*collection);
        runScan(false, collection);
        EXPECT_EQ(log.last(), "complete");
        // Asserted, since the checks that follow look at the first request.
        ASSERT_EQ(dialogs->requests.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(dialogs->requests[0].kind, com::DialogKind::Question);
            EXPECT_EQ(dialogs->requests[0].title, "Attention!");
            EXPECT_EQ(dialogs->requests[0].text,
                      "The last try to access on " + at("gain.so") + " failed!\n Do you want to skip this file?");
        }
        EXPECT_EQ(pluginRows()[at("gain.so")], c.row);
        // The old guard file is used up: after a complete scan the next one does not ask again.
        EXPECT_FALSE(fs::exists(guardFile()));
    }
}

TEST_F(PluginScan, CancellingEndsOnlyTheFolderInProgressAndDeletesNothingUnvisited) {
    const fs::path second = folder / "second";
    setScanFolders({plugins.string(), second.string()});
    for (int i = 0; i < 6; ++i) copyFixture("gain", plugins / ("p" + std::to_string(i) + ".so"));
    for (int i = 0; i < 3; ++i) copyFixture("gain", second / ("q" + std::to_string(i) + ".so"));
    // Records all nine files first, so the cancelled scan has older rows that it might wrongly
    // delete.
    runScan(true);
    ASSERT_EQ(pluginRows().size(), 9u);

    auto collection = PluginCollection::instance();
    EventLog log(*collection);
    int announced = 0;
    auto stopper = collection->on<OnLoadFile>().addEventListener([&](void*, const OnLoadFile& e) {
        // The folder is tested first, so files of the second folder are not counted. The flag is
        // set from within the scan, at the announcement of the second file; that file is still
        // handled.
        if (fs::path(e.path).parent_path() == plugins && ++announced == 2) collection->stopFlag = true;
    });
    runScan(true, collection);
    EXPECT_EQ(announced, 2);  // the rest of the first folder was not walked
    // The flag ends the walk of one configured folder and does not carry over to the next, so all
    // three files there are announced.
    EXPECT_EQ(log.count("load q0.so") + log.count("load q1.so") + log.count("load q2.so"), 3u);  // the next was
    // A cancelled scan still ends with "complete" and not with "interrupted".
    EXPECT_EQ(log.last(), "complete");
    EXPECT_EQ(log.count("cleanup"), 1u);
    EXPECT_EQ(pluginRows().size(), 9u);  // the four unvisited rows stay
    Peek peek(databaseFile());
    const std::string stamp = peek.value("SELECT scanstamp FROM currentscan;");
    // Two files of the first folder and three of the second have the new stamp. The other four
    // keep the old one, and the clean-up must not take that for files that are gone.
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM plugins WHERE scanstamp = " + stamp + ";"), "5");

    // The next scan that runs to its end removes what is really gone.
    fs::remove(plugins / "p5.so");
    stopper.disconnect();
    // This scan walks the first folder to its end, so the old stamp of p5.so now does mean that
    // the file is missing: 9 - 1 = 8.
    runScan(true, collection);
    EXPECT_EQ(pluginRows().size(), 8u);
}

TEST_F(PluginScan, WithoutConfiguredFoldersOnlyTheRootAndKeptRowsStay) {
    copyFixture("gain", plugins / "a" / "gain.so");
    copyFixture("gain", folder / "kept" / "gain.so");
    setScanFolders({plugins.string(), (folder / "kept").string()});
    // Both folders are recorded while they are configured, as there has to be something to remove
    // and something to keep.
    runScan(true);
    {
        Peek peek(databaseFile());
        // Marks the folder that the removal has to leave alone although it is no longer
        // configured. The path is put into the SQL directly, which works for a test path without
        // quotes.
        peek.exec("UPDATE folders SET doNotDelete = 1 WHERE location = '" + (folder / "kept").string() + "';");
    }
    setScanFolders({});
    auto collection = PluginCollection::instance();
    EventLog log(*collection);
    runScan(true, collection);
    // Nothing is walked, so there are no load events, and the removal of the folders is not
    // announced as a clean-up. The log can be read without its lock because the scan ran on this
    // thread.
    EXPECT_EQ(log.events, (std::vector<std::string>{"complete"}));
    Peek peek(databaseFile());
    EXPECT_EQ(peek.rows("SELECT location FROM folders ORDER BY id;"),
              (std::vector<std::string>{"/", (folder / "kept").string()}));
    // The plug-ins of removed folders went with them; the kept folder's plug-in stays.
    EXPECT_EQ(pluginRows().size(), 1u);
    EXPECT_EQ(pluginRows().count((folder / "kept" / "gain.so").string()), 1u);
    // The kept folder counts against the setting: with no folders configured, any child of the
    // root means "not up to date".
    EXPECT_TRUE(collection->foldersUpToDate() == false);  // the root has a child
}

TEST_F(PluginScan, NoHostInfoInterruptsAtTheFirstFileToReadAndRollsBack) {
    makeTree();
    auto collection = PluginCollection::instance();
    {
        EventLog log(*collection);
        setFastScan(true);
        // Even a fast scan asks for the host when it comes to a file it has no record of. Without
        // one it stops there.
        collection->scan(nullptr);
        EXPECT_EQ(log.last(), "interrupted Unkown Exception");
        EXPECT_EQ(log.count("complete"), 0u);
    }
    EXPECT_TRUE(pluginRows().empty());
    Peek peek(databaseFile());
    // The walk and its rows form one transaction, so the interruption undoes the folders entered
    // before the first file too and just the root is left.
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM folders;"), "1");  // the walk's folders rolled back too
    // Unlike after a complete scan the guard file stays, as this scan did not get to its end.
    EXPECT_TRUE(fs::exists(guardFile()));

    // With every file read before and unchanged, no plug-in has to be read: the scan completes.
    runScan(false, collection);
    EventLog log(*collection);
    setFastScan(false);
    collection->scan(nullptr);
    // The null host does no harm here because the host is needed for reading a file, not for
    // finding it unchanged.
    EXPECT_EQ(log.last(), "complete");
    EXPECT_EQ(pluginRows().size(), 5u);
}

TEST_F(PluginScan, StampsGrowAcrossScansInOneSecondAndAreSixtyFourBit) {
    copyFixture("gain", plugins / "gain.so");
    runScan(true);
    Peek peek(databaseFile());
    const auto first = std::stoll(peek.value("SELECT scanstamp FROM currentscan;"));
    // Runs right after the first, most likely within the same second, so the clock alone would
    // give both the same stamp and make rows from the first scan look as if this one had seen
    // them.
    runScan(true);
    const auto second = std::stoll(peek.value("SELECT scanstamp FROM currentscan;"));
    EXPECT_GT(second, first);
    // The new stamp replaces the old one; the table holds a single row.
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM currentscan;"), "1");

    // A stamp beyond 32 bits (here: a clock that was far ahead) is stored in full everywhere.
    peek.exec("UPDATE currentscan SET scanstamp = 5000000000;");
    runScan(true);
    // The stored stamp lies ahead of the clock, so the next one is the stored one plus 1. It also
    // exceeds 32 bits, and the rows of plug-in and folder below must show the same number uncut.
    EXPECT_EQ(peek.value("SELECT scanstamp FROM currentscan;"), "5000000001");
    EXPECT_EQ(peek.value("SELECT scanstamp FROM plugins;"), "5000000001");
    EXPECT_EQ(peek.value("SELECT scanstamp FROM folders WHERE location = '" + plugins.string() + "';"), "5000000001");
    EXPECT_EQ(pluginRows().size(), 1u);
}

TEST_F(PluginScan, RelativeAndSlashedFolderTextsNameOneFolder) {
    copyFixture("gain", plugins / "gain.so");
    // A relative text is taken from the plug-in folder, so "plugins/" means the same folder as the
    // absolute path in `plugins`.
    setScanFolders({"plugins/"});  // below the plug-in folder
    auto collection = PluginCollection::instance();
    EXPECT_FALSE(collection->foldersUpToDate());
    runScan(true, collection);
    EXPECT_EQ(pluginRows().count(at("gain.so")), 1u);
    // The id 0 stands for "not found", so two failed look-ups would be equal too; the next check
    // rules that out.
    EXPECT_EQ(collection->findFolder(plugins).id, collection->findFolder(plugins.string() + "/").id);
    EXPECT_NE(collection->findFolder(plugins).id, 0);
    EXPECT_TRUE(collection->foldersUpToDate());
    setScanFolders({plugins.string()});
    // Changing the setting from one spelling to the other asks for no new scan, as both lead to
    // the recorded location.
    EXPECT_TRUE(collection->foldersUpToDate());
}

TEST_F(PluginScan, ASecondScanInTheProcessReturnsAtOnce) {
    copyFixture("gain", plugins / "gain.so");
    copyFixture("gain", plugins / "gain2.so");
    auto collection = PluginCollection::instance();
    EventLog log(*collection);
    bool secondReturned = false;
    auto inner = collection->on<OnLoadFile>().addEventListener([&](void*, const OnLoadFile&) {
        // Just the first file starts a second scan; for the next file this listener does nothing.
        if (secondReturned) return;
        // The scan in progress waits here for the other thread. If the second call waited for the
        // first scan to finish instead of returning, neither would get on and the test would hang.
        std::thread([&] { collection->scan(host); }).join();  // while this scan runs
        secondReturned = true;
    });
    runScan(true, collection);
    EXPECT_TRUE(secondReturned);
    // One "complete" and two files announced: the second call walked nothing and sent no events of
    // its own.
    EXPECT_EQ(log.count("complete"), 1u);
    EXPECT_EQ(log.count("load gain.so") + log.count("load gain2.so"), 2u);
}

TEST_F(PluginScan, OneBadEntryLosesNoOtherPlugin) {
    copyFixture("gain", plugins / "first" / "a.so");
    copyFixture("gain", plugins / "last" / "b.so");
    // Asking for the kind of this entry fails with an error instead of giving an answer, and the
    // error must not end the walk. The dangling link below points to nothing at all.
    fs::create_symlink(plugins / "loop.so", plugins / "loop.so");  // a link to itself
    fs::create_symlink(plugins / "nowhere", plugins / "dangling");
    // A fan of links: each level reaches the next twice. Walked by names this is 2^16 paths.
    for (int i = 0; i <= 16; ++i) copyFixture("gain", plugins / "fan" / ("l" + std::to_string(i)) / "p.so");
    // Each level has two links, x and y, to the next one. Ways to reach a level double from step
    // to step: 2 for l1, 4 for l2, 65536 for l16. A walk has to recognise folders by what they are
    // and not by their path.
    for (int i = 0; i < 16; ++i)
        for (const char* name : {"x", "y"})
            fs::create_directory_symlink(plugins / "fan" / ("l" + std::to_string(i + 1)),
                                         plugins / "fan" / ("l" + std::to_string(i)) / name);
    auto collection = PluginCollection::instance();
    EventLog log(*collection);
    const auto started = std::chrono::steady_clock::now();
    runScan(true, collection);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(log.last(), "complete");
    const auto rows = pluginRows();
    EXPECT_EQ(rows.count(at("first/a.so")), 1u);
    EXPECT_EQ(rows.count(at("last/b.so")), 1u);
    // a.so and b.so plus one p.so for each of the 17 levels l0 to l16. A plug-in reached by two
    // paths would add a row.
    EXPECT_EQ(rows.size(), 2u + 17u);  // each plug-in of the fan once
}

TEST_F(PluginScan, ScanOnItsOwnThreadReportsProgressAndCanBeStopped) {
    for (int i = 0; i < 40; ++i) copyFixture("gain", plugins / ("p" + std::to_string(i) + ".so"));
    auto collection = PluginCollection::instance();
    EventLog log(*collection);
    // Counted on the scanning thread and read on this one, hence atomic.
    std::atomic<int> seen{0};
    auto counter =
        collection->on<OnFileLoaded>().addEventListener([&](void*, const OnFileLoaded&) { seen.fetch_add(1); });
    setFastScan(true);
    std::thread scanner([&] { collection->scan(host); });
    while (seen.load() < 10 && log.last() != "complete") std::this_thread::yield();
    // At least ten files are done by now, or the scan is over. The number handled in the end
    // depends on timing, so the checks below hold for any length.
    collection->stopFlag = true;  // as the setup window's stop button, from another thread
    // The thread uses the collection and the log by reference, so it has to be finished before
    // either goes away and before the progress is read.
    scanner.join();
    EXPECT_EQ(log.last(), "complete");
    // Taken after the call of last(), which locks the same mutex itself and would block if it were
    // already held here.
    std::lock_guard<std::mutex> lock(log.mutex);
    ASSERT_FALSE(log.progress.empty());
    for (std::size_t i = 0; i < log.progress.size(); ++i) {
        EXPECT_EQ(log.progress[i].first, i + 1);
        // The total is that of the files found, 40, and is not lowered when the scan is stopped
        // early.
        EXPECT_EQ(log.progress[i].second, 40u);
    }
}

TEST_F(PluginScan, ASavedNodeWhosePluginMovedIsFoundThroughTheDatabase) {
    copyFixture("gain", plugins / "old" / "gain.so");
    processing::testkit::TestHost facts;
    std::string saved;
    {
        // The rig lives in this block alone, so its plug-in is closed before the folder is
        // renamed. What remains is the saved text with the old path in it.
        processing::testkit::GraphRig rig = processing::testkit::makeRig(at("old/gain.so"));
        ASSERT_TRUE(rig.node);
        saved = processing::testkit::save(rig);
    }
    fs::rename(plugins / "old", plugins / "new");
    // Has to be a full scan: a fast one would store the file name and the uid 0, neither of which
    // the saved node could be matched with.
    runScan(false);  // the scan records it at its new place, with its identity

    // The saved path no longer exists, so the node is matched by its name or uid and kind, and the
    // row found supplies the new path.
    processing::testkit::GraphRig back = processing::testkit::restore(saved, facts);
    ASSERT_TRUE(back.node);
    EXPECT_EQ(back.node->getPluginInfo().location, at("new/gain.so"));
    EXPECT_EQ(back.node->getName(), "Fixture gain");
    // An empty status means that the plug-in was opened and nothing was refused or missing.
    EXPECT_EQ(back.node->getStatusText(), "");
}

}  // namespace
