// ctest-label: subsystem-1
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tarsel/com/DirectoryWalker.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

namespace fs = boost::filesystem;
using tarsel::com::IWalkerVisitor;
using tarsel::com::walkDirectory;

// The walked folder: the shared temporary folder, its path as the walker's boost path.
struct WalkedTree {
    tarsel::com::testing::TempFolder made{"gw-walk"};
    const fs::path path{made.path.string()};
    void file(const std::string& relative) const {
        fs::create_directories((path / relative).parent_path());
        std::ofstream((path / relative).string()) << relative;
    }
    void folder(const std::string& relative) const { fs::create_directories(path / relative); }
    void link(const std::string& relative, const fs::path& target) const {
        fs::create_symlink(target, path / relative);
    }
};

/// Records every call as "d <path>" or "f <path>", with paths relative to the walked folder.
struct Recorder : IWalkerVisitor {
    fs::path root;
    bool descend = true;
    std::vector<std::string> calls;
    std::function<void()> onCall;

    explicit Recorder(fs::path root) : root(std::move(root)) {}
    std::string relative(const fs::path& p) const { return p.lexically_relative(root).generic_string(); }
    bool visitDirectory(const fs::path& p) override {
        calls.push_back("d " + relative(p));
        if (onCall) onCall();
        return descend;
    }
    void visitFile(const fs::path& p) override {
        calls.push_back("f " + relative(p));
        if (onCall) onCall();
    }
};

TEST(WalkDirectory, EmptyMissingAndWrongFolders) {
    WalkedTree dir;
    Recorder recorder(dir.path);
    walkDirectory(dir.path, recorder, nullptr);
    walkDirectory(dir.path / "missing", recorder, nullptr);
    EXPECT_TRUE(recorder.calls.empty());

    dir.file("plain.dll");
    EXPECT_THROW(walkDirectory(dir.path / "plain.dll", recorder, nullptr), fs::filesystem_error);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(WalkDirectory, VisitorDecidesWhetherToGoIn) {
    WalkedTree dir;
    dir.file("a/b/c.dll");
    Recorder yes(dir.path / "a");
    walkDirectory(dir.path / "a", yes, nullptr);
    EXPECT_EQ(yes.calls, (std::vector<std::string>{"d b", "f b/c.dll"}));

    Recorder no(dir.path / "a");
    no.descend = false;
    walkDirectory(dir.path / "a", no, nullptr);
    EXPECT_EQ(no.calls, (std::vector<std::string>{"d b"}));
}

TEST(WalkDirectory, PreOrderDepthFirst) {
    WalkedTree dir;
    for (const char* f : {"x/y/f1", "x/y/f2", "x/f3", "x/w/v/f4", "z/f5", "f6"}) dir.file(f);
    dir.folder("x/empty");
    Recorder recorder(dir.path);
    walkDirectory(dir.path, recorder, nullptr);

    const std::vector<std::string> expected = {"d x",     "d x/y",      "f x/y/f1",  "f x/y/f2", "f x/f3", "d x/w",
                                               "d x/w/v", "f x/w/v/f4", "d x/empty", "d z",      "f z/f5", "f f6"};
    ASSERT_EQ(recorder.calls.size(), expected.size());
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < recorder.calls.size(); ++i) position[recorder.calls[i].substr(2)] = i;
    for (const auto& call : expected) ASSERT_EQ(position.count(call.substr(2)), 1u) << call;
    for (const auto& call : recorder.calls)
        EXPECT_NE(std::find(expected.begin(), expected.end(), call), expected.end()) << call;

    // Every entry follows its folder, and a folder's whole subtree comes before its next sibling:
    // the entries below a folder are exactly the calls right after it.
    for (const auto& [name, at] : position) {
        const fs::path parent = fs::path(name).parent_path();
        if (!parent.empty()) {
            EXPECT_LT(position[parent.generic_string()], at) << name;
        }
        std::size_t below = 0;
        for (const auto& [other, unused] : position)
            if (other.rfind(name + "/", 0) == 0) ++below;
        for (std::size_t i = at + 1; i <= at + below; ++i)
            EXPECT_EQ(recorder.calls[i].substr(2).rfind(name + "/", 0), 0u) << recorder.calls[i] << " inside " << name;
    }
}

TEST(WalkDirectory, StopFlagSetBeforehandReportsNothing) {
    WalkedTree dir;
    dir.file("a/b.dll");
    std::atomic<bool> stop{true};
    Recorder recorder(dir.path);
    walkDirectory(dir.path, recorder, &stop);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(WalkDirectory, StopFromAnotherThreadEndsTheWalk) {
    WalkedTree dir;
    for (int i = 0; i < 20; ++i) dir.file("sub/f" + std::to_string(i));
    for (int i = 0; i < 20; ++i) dir.file("g" + std::to_string(i));

    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false;
    std::thread stopper([&] {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return asked; });
        stop = true;  // as the setup window's stop button does
        lock.unlock();
        changed.notify_all();
    });

    Recorder recorder(dir.path);
    recorder.onCall = [&] {
        if (recorder.calls.size() != 3) return;
        std::unique_lock<std::mutex> lock(mutex);
        asked = true;
        changed.notify_all();
        changed.wait(lock, [&] { return stop.load(); });
    };
    walkDirectory(dir.path, recorder, &stop);
    stopper.join();
    EXPECT_EQ(recorder.calls.size(), 3u);  // nothing after the stop, in this folder or above it
}

TEST(WalkDirectory, LinkedFolderIsWalkedInto) {
    WalkedTree dir;
    dir.file("real/p.dll");
    dir.folder("scan");
    dir.link("scan/linked", dir.path / "real");
    Recorder recorder(dir.path / "scan");
    walkDirectory(dir.path / "scan", recorder, nullptr);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"d linked", "f linked/p.dll"}));

    dir.link("scan/dangling", dir.path / "nowhere");
    Recorder again(dir.path / "scan");
    again.descend = false;
    walkDirectory(dir.path / "scan", again, nullptr);
    std::sort(again.calls.begin(), again.calls.end());
    EXPECT_EQ(again.calls, (std::vector<std::string>{"d linked", "f dangling"}));
}

TEST(WalkDirectory, LinkCyclesEndAndEachFolderIsEnteredOnce) {
    WalkedTree dir;
    dir.file("a/x.dll");
    dir.file("b/y.dll");
    dir.link("a/up", dir.path);          // back to the walked folder
    dir.link("a/self", dir.path / "a");  // to itself
    dir.link("a/toB", dir.path / "b");   // a and b lead into each other
    dir.link("b/toA", dir.path / "a");
    Recorder recorder(dir.path);
    walkDirectory(dir.path, recorder, nullptr);

    std::map<std::string, int> seen;
    for (const auto& call : recorder.calls) ++seen[call];
    EXPECT_EQ(seen["d a"] + seen["d b"], 2);
    // Whichever of a and b is walked first is entered there, the other through its link; x.dll,
    // y.dll and the links up and self are each reported once, under whichever name came first.
    auto endingIn = [&](const std::string& tail) {
        int n = 0;
        for (const auto& call : recorder.calls)
            if (call.size() >= tail.size() && call.compare(call.size() - tail.size(), tail.size(), tail) == 0) ++n;
        return n;
    };
    for (const char* tail : {"x.dll", "y.dll", "/up", "/self"}) EXPECT_EQ(endingIn(tail), 1) << tail;
    for (const auto& call : recorder.calls) {
        EXPECT_EQ(call.find("up/"), std::string::npos) << call;    // not entered
        EXPECT_EQ(call.find("self/"), std::string::npos) << call;  // not entered
    }
    EXPECT_EQ(recorder.calls.size(), 8u);  // a, b, x, y, up, self, toB, toA
}

TEST(WalkDirectory, FanOutOfLinksIsWalkedOncePerFolder) {
    // Each level links twice to the next: walked by names, 2^20 paths; by folders, 21 folders.
    WalkedTree dir;
    constexpr int levels = 20;
    for (int i = 0; i <= levels; ++i) dir.file("l" + std::to_string(i) + "/p.dll");
    for (int i = 0; i < levels; ++i)
        for (const char* name : {"one", "two"})
            dir.link("l" + std::to_string(i) + "/" + name, dir.path / ("l" + std::to_string(i + 1)));
    Recorder recorder(dir.path / "l0");
    walkDirectory(dir.path / "l0", recorder, nullptr);
    int plugins = 0;
    for (const auto& call : recorder.calls)
        if (call.rfind("f ", 0) == 0) ++plugins;
    EXPECT_EQ(plugins, levels + 1);
}

TEST(WalkDirectory, BadEntriesAreSkippedAndTheWalkGoesOn) {
    WalkedTree dir;
    dir.file("first/a.dll");
    dir.file("gone/b.dll");
    dir.file("last/c.dll");
    dir.link("loop", dir.path / "loop");  // a link to itself: its status is an error
    Recorder recorder(dir.path);
    // The folder "gone" vanishes between being reported and being walked into, as an unreadable
    // folder fails to open.
    recorder.onCall = [&] {
        if (recorder.calls.back() == "d gone") fs::remove_all(dir.path / "gone");
    };
    walkDirectory(dir.path, recorder, nullptr);
    std::sort(recorder.calls.begin(), recorder.calls.end());
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"d first", "d gone", "d last", "f first/a.dll", "f last/c.dll", "f loop"}));
}

}  // namespace
