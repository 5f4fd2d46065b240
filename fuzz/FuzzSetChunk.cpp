// A chunk comes from the host's project file, which anything may have written or damaged: any
// bytes must be loaded whole or refused, never crash, and a refusal must leave the running state
// as it was. A state that loads must play a block, open its editor (in memory) on the view text it
// carries or on one rebuilt from the circuit when that text cannot be read, leaving the view-model map open either
// way, load again into the open editor, be written again with the editor open and closed, and
// read back.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/ChunkFuzzInstance.h"

using chunkfuzz::ChunkFuzzInstance;
using chunkfuzz::chunkFuzzInstance;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    ChunkFuzzInstance& instance = chunkFuzzInstance();
    auto& plug = instance.plug;
    const auto graphBefore = plug.getGraph();
    const auto mapBefore = plug.getViewModelMap();
    const auto infoBefore = plug.getHostInfoAdapter();
    const auto scriptsBefore = plug.getScriptData();
    const std::size_t toldBefore = instance.told.count();
    const int shownBefore = instance.dialogs->shown;

    // The host's buffer holds exactly the chunk: reading past it is caught by the sanitizers.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::int32_t answer =
        plug.setChunk(bytes.empty() ? nullptr : bytes.data(), static_cast<std::int32_t>(bytes.size()), 2);
    if (answer == 0) {
        // Refused: nothing of the running state was replaced, and the user was told once (an
        // empty chunk loads nothing and says nothing).
        if (plug.getGraph() != graphBefore || plug.getViewModelMap() != mapBefore ||
            plug.getHostInfoAdapter() != infoBefore || plug.getScriptData() != scriptsBefore)
            std::abort();
        if (size > 0 && instance.told.count() != toldBefore + 1) std::abort();
        if (instance.dialogs->shown != shownBefore) std::abort();
        return 0;
    }
    if (answer != static_cast<std::int32_t>(size) || !plug.getGraph() || !plug.getViewModelMap()) std::abort();
    instance.playBlock();

    // The editor shows the loaded view, or a fresh one: either way its map is open.
    auto& editor = instance.editor;
    editor.open(instance.hostWindow);
    if (!editor.isOpen() || !editor.getCurrentView() || plug.getViewModelMap()->isClosed()) std::abort();
    instance.pump.advance(std::chrono::milliseconds(60));

    // The same bytes loaded while the editor is open replace the shown view (a view text that
    // cannot be read gives a fresh one): the editor still shows a view, over an open map.
    const std::int32_t again = plug.setChunk(bytes.data(), static_cast<std::int32_t>(bytes.size()), 2);
    if (again != static_cast<std::int32_t>(size) && again != 0) std::abort();
    if (!editor.isOpen() || !editor.getCurrentView() || plug.getViewModelMap()->isClosed()) std::abort();
    instance.pump.advance(std::chrono::milliseconds(60));

    // What loaded is written again with the editor open, and reads back into the open editor.
    void* written = nullptr;
    std::int32_t length = plug.getChunk(&written);
    if (length <= 1 || !written) std::abort();
    const std::vector<char> open(static_cast<const char*>(written), static_cast<const char*>(written) + length);
    if (plug.getViewModelMap()->isClosed()) std::abort();
    if (plug.setChunk(open.data(), length, 2) != length) std::abort();
    if (!editor.getCurrentView() || plug.getViewModelMap()->isClosed()) std::abort();
    instance.playBlock();

    // And with the editor closed.
    editor.close();
    instance.pump.advance(std::chrono::milliseconds(60));
    length = plug.getChunk(&written);
    if (length <= 1 || !written || editor.getKeptViewState().empty()) std::abort();
    const std::vector<char> closed(static_cast<const char*>(written), static_cast<const char*>(written) + length);
    if (plug.setChunk(closed.data(), length, 2) != length) std::abort();
    instance.playBlock();
    return 0;
}
