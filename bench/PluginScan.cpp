// A fast scan of a plug-in folder of 10,000 files in 100 folders, 300 of them plug-ins, with the
// clean-up that follows it, against a bare walk of the same tree (the in-house directory walker
// with a visitor that only counts) in the same run. Walks and scans alternate, so both see the
// same machine and the same file-system caches. Two cases: the first scan into an empty database
// (every row inserted) and a rescan (every row there; fast-scanned rows count as changed, so each
// plug-in row is rewritten). Counters: median and 99th percentile in milliseconds of the walk, the
// scan and the scan's clean-up (stale rows and folder visibility), and the scan's ratio to the walk.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include "bench/Percentiles.h"
#include "com/PluginCollection.h"
#include "com/Settings.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/com/DirectoryWalker.h"

namespace {

namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int rounds = 15;

/// The tree, made once for the program and removed at its end: plugins/f<i>/g<j>/ with 100 files
/// each, 3 of them ".so". The process's settings point at it.
struct Tree {
    fs::path folder;
    Tree() {
        folder = fs::temp_directory_path() / fs::unique_path("gw-scanbench-%%%%-%%%%");
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                const fs::path dir = folder / "plugins" / ("f" + std::to_string(i)) / ("g" + std::to_string(j));
                fs::create_directories(dir);
                for (int k = 0; k < 100; ++k) {
                    const char* extension = k < 3 ? ".so" : (k % 2 ? ".wav" : ".txt");
                    std::ofstream((dir / ("file" + std::to_string(k) + extension)).string()) << k;
                }
            }
        auto& settings = com::Settings::instance();
        settings.init(folder.string());
        settings.addScanFolder((folder / "plugins").string());
        settings.setBool("fastScan", true);
    }
    ~Tree() {
        boost::system::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const fs::path& tree() {
    static const Tree made;
    return made.folder;
}

struct Counter : tarsel::com::IWalkerVisitor {
    std::size_t entries = 0;
    bool visitDirectory(const fs::path&) override {
        ++entries;
        return true;
    }
    void visitFile(const fs::path&) override { ++entries; }
};

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void scanAgainstWalk(benchmark::State& state, bool fresh) {
    const fs::path& folder = tree();
    auto host = std::make_shared<processing::testkit::TestHost>();
    std::vector<double> walks, scans, cleanups;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            Counter counter;
            auto start = Clock::now();
            tarsel::com::walkDirectory(folder / "plugins", counter, nullptr);
            walks.push_back(millis(Clock::now() - start));
            benchmark::DoNotOptimize(counter.entries);

            if (fresh) fs::remove(com::Settings::instance().getDatabasePath());
            auto collection = com::PluginCollection::instance();
            // A scan in the same second as the last one would wait for the next second.
            collection->getDataBase()->getExecuter()->query("UPDATE currentscan SET scanstamp = scanstamp - 1000;");
            Clock::time_point cleanupStart{}, end{};
            auto c1 = collection->on<com::events::CleaningUpDataBase>().addEventListener(
                [&](void*, const com::events::CleaningUpDataBase&) { cleanupStart = Clock::now(); });
            auto c2 = collection->on<com::events::ScanComplete>().addEventListener(
                [&](void*, const com::events::ScanComplete&) { end = Clock::now(); });
            start = Clock::now();
            collection->scan(host);
            if (end == Clock::time_point{}) {
                state.SkipWithError("the scan did not complete");
                return;
            }
            scans.push_back(millis(end - start));
            cleanups.push_back(millis(end - cleanupStart));
            c1.disconnect();
            c2.disconnect();
            if (fresh) collection.reset();
        }
    }
    state.counters["walk_median_ms"] = benchkit::percentile(walks, 0.5);
    state.counters["walk_p99_ms"] = benchkit::percentile(walks, 0.99);
    state.counters["scan_median_ms"] = benchkit::percentile(scans, 0.5);
    state.counters["scan_p99_ms"] = benchkit::percentile(scans, 0.99);
    state.counters["cleanup_median_ms"] = benchkit::percentile(cleanups, 0.5);
    state.counters["cleanup_p99_ms"] = benchkit::percentile(cleanups, 0.99);
    state.counters["scan_per_walk"] = benchkit::percentile(scans, 0.5) / benchkit::percentile(walks, 0.5);
}

void BM_FirstFastScan10k(benchmark::State& state) { scanAgainstWalk(state, true); }
void BM_FastRescan10k(benchmark::State& state) { scanAgainstWalk(state, false); }

BENCHMARK(BM_FirstFastScan10k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastRescan10k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
