// The view text of a chunk saved with the editor open comes from the host's project like the rest
// of the chunk, and anything may have changed it. An input is a real chunk taken apart at its view
// text: the archive before the view text's length, a byte 0x01, the view text, a byte 0x01, the
// archive after the view text. The target puts it together again with the length and the trailer
// written anew (so that the view text is read, not refused by the checksum) and loads it into the
// instance with the editor open, then again with the editor closed and opened after. Whatever the
// view text holds, the chunk loads (a damaged model part may refuse it, and then nothing changes
// and the user is told), and the open editor shows a view over an open map with the node of every
// processor the circuit has. GRIDWELL_VIEW_SEEDS=<folder> build/test_gui_damage_tests_subsystem6
// --gtest_filter=ViewTextLoad.* writes the seeds of the demonstration and of every built-in kind.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/ChunkFuzzInstance.h"
#include "gui/ViewStateReader.h"
#include "processing/StateTrailer.h"
#include "processing/ViewModelMap.h"

namespace {

using chunkfuzz::ChunkFuzzInstance;

// Every load ends within a second and a few megabytes beyond the circuit's own: a load that grows
// the process's peak by more aborts; the slow ones are counted and reported when the run ends
// (a machine that is busy otherwise may slow any load down).
constexpr long extraKilobytesAllowed = 64L * 1024;
constexpr double secondsAllowed = 1.0;

struct Tally {
    long loads = 0, slow = 0, refused = 0;
    double slowest = 0.0;
    long mostExtraKilobytes = 0;
    ~Tally() {
        std::fprintf(
            stderr, "view text loads: %ld (%ld refused), over %.0f s: %ld (slowest %.3f s), most extra memory %ld kB\n",
            loads, refused, secondsAllowed, slow, slowest, mostExtraKilobytes);
    }
};
Tally tally;

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// Runs `step` (a load, or an open that reads the view) and measures it.
template <class F>
auto measured(F step) {
    const long before = peakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    auto result = step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long extra = peakKilobytes() - before;
    tally.mostExtraKilobytes = std::max(tally.mostExtraKilobytes, extra);
    tally.slowest = std::max(tally.slowest, seconds);
    if (seconds > secondsAllowed) ++tally.slow;
    // The first loads make what lives until the process ends (the archive library's tables).
    if (extra > extraKilobytesAllowed && tally.loads > 2) std::abort();
    return result;
}

void requireEveryProcessorShown(ChunkFuzzInstance& instance) {
    auto map = std::dynamic_pointer_cast<gwl::processing::ViewModelMap>(instance.plug.getViewModelMap());
    const auto view = instance.editor.getCurrentView();
    if (!instance.editor.isOpen() || !view || !map || map->isClosed()) std::abort();
    if (!gwl::gui::showsEveryProcessor(view, *map)) std::abort();
}

/// Loads the chunk; false when it was refused, which must leave the running state as it was
/// and tell the user once, without a dialog.
bool loads(ChunkFuzzInstance& instance, const std::vector<char>& chunk) {
    auto& plug = instance.plug;
    const auto graphBefore = plug.getGraph();
    const auto mapBefore = plug.getViewModelMap();
    const std::size_t toldBefore = instance.told.count();
    const int shownBefore = instance.dialogs->shown;
    ++tally.loads;
    const std::int32_t answer =
        measured([&] { return plug.setChunk(chunk.data(), static_cast<std::int32_t>(chunk.size()), 2); });
    if (answer == static_cast<std::int32_t>(chunk.size())) return true;
    ++tally.refused;
    if (answer != 0 || plug.getGraph() != graphBefore || plug.getViewModelMap() != mapBefore ||
        instance.told.count() != toldBefore + 1 || instance.dialogs->shown != shownBefore)
        std::abort();
    return false;
}

}  // namespace

// libFuzzer's own mutations, where the program is linked with it (the corpus replay is not).
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize)
    __attribute__((weak));

// Only the view text is changed: a change to the archive around it is refused by the model's reader
// (the chunk target's work) before the view text is ever read. The view text may come to hold the
// marker byte itself: the input is taken apart at the first and the last one.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned /*seed*/) {
    if (!LLVMFuzzerMutate) return size;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\x01'), last = input.rfind('\x01');
    if (first == std::string_view::npos || first == last) return LLVMFuzzerMutate(data, size, maxSize);
    const std::size_t head = first + 1;
    const std::string tail(input.substr(last));
    if (maxSize <= head + tail.size()) return size;
    std::vector<std::uint8_t> text(maxSize - head - tail.size());
    std::copy(data + head, data + last, text.begin());
    const std::size_t length = LLVMFuzzerMutate(text.data(), last - head, text.size());
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), data + head);
    std::copy(tail.begin(), tail.end(), data + head + length);
    return head + length + tail.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\x01'), last = input.rfind('\x01');
    if (first == std::string_view::npos || first == last) return 0;
    const std::string_view viewText = input.substr(first + 1, last - first - 1);
    std::string text(input.substr(0, first));
    text += std::to_string(viewText.size()) + " ";
    text.append(viewText);
    text.append(input.substr(last + 1));
    gwl::processing::StateTrailer::append(text);
    // The host's buffer holds exactly the chunk: reading past it is caught by the sanitizers.
    const std::vector<char> chunk(text.begin(), text.end());

    ChunkFuzzInstance& instance = chunkfuzz::chunkFuzzInstance();
    auto& editor = instance.editor;
    editor.open(instance.hostWindow);
    if (!editor.isOpen()) std::abort();
    if (loads(instance, chunk)) {
        requireEveryProcessorShown(instance);
        instance.playBlock();
    }
    instance.pump.advance(std::chrono::milliseconds(60));

    editor.close();
    const bool loaded = loads(instance, chunk);
    measured([&] { return editor.open(instance.hostWindow); });
    if (loaded) requireEveryProcessorShown(instance);
    instance.pump.advance(std::chrono::milliseconds(60));
    return 0;
}
