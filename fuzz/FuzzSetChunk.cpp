// A chunk comes from the host's project file, which anything may have written or damaged: any
// bytes must be loaded whole or refused, never crash, and a refusal must leave the running state
// as it was. A state that loads must play a block, open its editor (in memory) on the view text it
// carries or on a fresh view when that text cannot be read, leaving the view-model map open either
// way, load again into the open editor, be written again with the editor open and closed, and
// read back.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "gui/ViewTypeRegistry.h"
#include "gui/components/GridwellEditor.h"
#include "gui/testing/CountedErrorLines.h"
#include "platform/vst2/AEffEditor.h"
#include "processing/Graph.h"
#include "processing/GridwellPlug.h"
#include "processing/HostParameterCount.h"
#include "processing/IViewModelMap.h"
#include "tarsel/dsp/IHost.h"
#include "tarsel/dsp/TimeInfo.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"

namespace {

class ChunkFuzzHost : public tarsel::dsp::IHost {
public:
    bool setInitialDelay(std::int32_t) override { return true; }
    bool setIO(std::int32_t, std::int32_t) override { return true; }
    bool automate(std::int32_t) override { return true; }
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t) override { return &time; }
    bool sizeWindow(std::int32_t, std::int32_t) override { return false; }
    AEffEditor* getEditor() override { return editor; }
    std::int32_t numInputs() override { return 2; }
    std::int32_t numOutputs() override { return 2; }
    std::int32_t numParams() override { return ::processing::hostParameterCount; }

    AEffEditor* editor = nullptr;
    tarsel::dsp::TimeInfo time{};
};

// No dialog waits for a person here; a refusal shows none (it is counted to be sure).
class ChunkFuzzDialogs : public com::IDialogs {
public:
    com::DialogAnswer show(const com::DialogRequest&) override {
        ++shown;
        return {};
    }
    int shown = 0;
};

constexpr std::int32_t chunkFuzzFrames = 64;

std::shared_ptr<tarsel::glint::components::HeadlessBackend> chunkFuzzScreen() {
    auto screen = tarsel::glint::components::HeadlessBackend::create();
    tarsel::glint::components::setNativeBackend(screen);
    return screen;
}

struct ChunkFuzzInstance {
    // The editor's windows live in memory, on a GUI loop that this thread drives.
    std::shared_ptr<tarsel::glint::components::HeadlessBackend> screen = chunkFuzzScreen();
    tarsel::glint::components::ManualGuiPump pump;
    void* hostWindow = screen->createHostWindow(tarsel::glint::Rectangle(0, 0, 800, 600));
    ChunkFuzzHost host;
    std::shared_ptr<ChunkFuzzDialogs> dialogs = std::make_shared<ChunkFuzzDialogs>();
    // Refusals are told on standard error (and in the editor's status): here they are counted.
    gwl::gui::testkit::CountedErrorLines told{
        {"Gridwell: serialization failed", "Gridwell: unhandled version exception"}};
    gwl::processing::GridwellPlug plug;
    gwl::gui::components::GridwellEditor editor{nullptr, &plug};
    std::vector<float> in = std::vector<float>(chunkFuzzFrames, 0.25f);
    std::vector<float> out = std::vector<float>(2 * chunkFuzzFrames);

    ChunkFuzzInstance() {
        // The views' classes, as the plug-in registers them at start: a chunk's map may pair views.
        gwl::gui::registerViewFactoryTypes();
        com::setDialogs(dialogs);
        host.editor = &editor;
        plug.setHost(&host);
        plug.setSampleRate(44100.0f);
        plug.setBlockSize(chunkFuzzFrames);
        plug.open();
    }

    void playBlock() {
        float* inputs[] = {in.data(), in.data()};
        float* outputs[] = {out.data(), out.data() + chunkFuzzFrames};
        plug.process(inputs, outputs, chunkFuzzFrames);
    }
};

ChunkFuzzInstance& chunkFuzzInstance() {
    static ChunkFuzzInstance* instance = new ChunkFuzzInstance();  // lives until the process ends
    return *instance;
}

}  // namespace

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
