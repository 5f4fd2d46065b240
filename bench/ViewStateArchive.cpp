// The saved view state: the map's lock (writing every paired view into a view archive) and unlock
// (reading them back and pairing them again) for 1,000 processor views, against a plain text
// archive of 1,000 records with the same fields (the component's flag texts, name, type id, bounds
// and visibility, the node's two empty pin lists) written and read in the same run. Reported per
// call: the median and the 99th percentile, and the archive's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "gui/ViewArchiveTypes.h"
#include "gui/ViewTypeRegistry.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/testing/EveryViewKit.h"
#include "processing/ViewModelMap.h"

namespace {

using ViewClock = std::chrono::steady_clock;
namespace gc = gwl::gui::components;
constexpr int viewCount = 1000;

double viewPercentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

template <class Call>
void sampleViews(benchmark::State& state, std::size_t bytes, Call&& call) {
    std::vector<double> ns;
    for (auto _ : state) {
        const auto begin = ViewClock::now();
        call();
        ns.push_back(std::chrono::duration<double, std::nano>(ViewClock::now() - begin).count());
    }
    state.counters["median_us"] = viewPercentile(ns, 0.5) / 1000.0;
    state.counters["p99_us"] = viewPercentile(ns, 0.99) / 1000.0;
    state.counters["archive_KB"] = static_cast<double>(bytes) / 1024.0;
}

/// An open map pairing 1,000 volume views (named, placed) with model objects.
std::shared_ptr<gwl::processing::ViewModelMap> pairedViews() {
    gwl::gui::registerViewFactoryTypes();
    auto map = std::make_shared<gwl::processing::ViewModelMap>();
    for (int i = 0; i < viewCount; ++i) {
        auto view = gc::GwlConcreteProcessor<gc::processorTypes::Volume>::create();
        view->setName("Volume " + std::to_string(i));
        view->setTypeId("gwl.gui.internal.Volume");
        view->setBounds(tarsel::glint::Rectangle(10.0 * i, 5.0 * i, 50, 50));
        map->registerPair(view, gwl::gui::testkit::pairableModel());
    }
    return map;
}

std::string lockViews(gwl::processing::ViewModelMap& map) {
    std::ostringstream text;
    boost::archive::text_oarchive out(text);
    gwl::gui::registerViewTypes(out, 2);
    map.lock(out);
    return text.str();
}

void unlockViews(gwl::processing::ViewModelMap& map, const std::string& text) {
    std::istringstream in(text);
    boost::archive::text_iarchive archive(in);
    gwl::gui::registerViewTypes(archive, 2);
    map.unlock(archive);
}

void BM_ViewArchiveLock(benchmark::State& state) {
    auto live = pairedViews();
    const std::size_t bytes = lockViews(*live->clone()).size();
    sampleViews(state, bytes, [&] {
        auto copy = live->clone();  // the plug-in object locks a copy of the open map as well
        benchmark::DoNotOptimize(lockViews(*copy));
    });
}

void BM_ViewArchiveUnlock(benchmark::State& state) {
    auto closed = pairedViews();
    const std::string text = lockViews(*closed);
    sampleViews(state, text.size(), [&] {
        auto copy = closed->clone();
        unlockViews(*copy, text);
        if (copy->size() != static_cast<std::size_t>(viewCount)) state.SkipWithError("not every view came back");
    });
}

// The baseline: the same fields as plain records.
struct PlainViewRecord {
    std::string upper, lower, name, typeId;
    double x = 0, y = 0, width = 0, height = 0;
    bool visible = true;
    std::vector<std::int32_t> inputs, outputs;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & upper& lower& name& typeId& x& y& width& height& visible& inputs& outputs;
    }
};

std::vector<PlainViewRecord> plainRecords() {
    std::vector<PlainViewRecord> records(viewCount);
    for (int i = 0; i < viewCount; ++i) {
        auto& r = records[static_cast<std::size_t>(i)];
        r.name = r.upper = "Volume " + std::to_string(i);
        r.typeId = "gwl.gui.internal.Volume";
        r.x = 10.0 * i;
        r.y = 5.0 * i;
        r.width = r.height = 50;
    }
    return records;
}

std::string writePlain(const std::vector<PlainViewRecord>& records) {
    std::ostringstream text;
    boost::archive::text_oarchive out(text);
    out << records;
    return text.str();
}

void BM_PlainArchiveWrite(benchmark::State& state) {
    const auto records = plainRecords();
    sampleViews(state, writePlain(records).size(), [&] { benchmark::DoNotOptimize(writePlain(records)); });
}

void BM_PlainArchiveRead(benchmark::State& state) {
    const std::string text = writePlain(plainRecords());
    sampleViews(state, text.size(), [&] {
        std::istringstream in(text);
        boost::archive::text_iarchive archive(in);
        std::vector<PlainViewRecord> read;
        archive >> read;
        benchmark::DoNotOptimize(read.data());
    });
}

}  // namespace

BENCHMARK(BM_ViewArchiveLock)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ViewArchiveUnlock)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PlainArchiveWrite)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PlainArchiveRead)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
