// A chunk comes from the host's project file, which anything may have written or damaged: any
// bytes must be loaded whole or refused, never crash, and a refusal must leave the running state
// as it was. A state that loads must play a block, be written again and read back.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "gui/ViewTypeRegistry.h"
#include "platform/vst2/AEffEditor.h"
#include "processing/Graph.h"
#include "processing/GridwellPlug.h"
#include "processing/HostParameterCount.h"
#include "processing/IPlugEditor.h"
#include "tarsel/dsp/IHost.h"
#include "tarsel/dsp/TimeInfo.h"

namespace {

// The editor is closed: it keeps the view text of the last load.
class ChunkFuzzEditor : public AEffEditor, public gwl::processing::IPlugEditor {
public:
    bool isEditorOpen() override { return false; }
    std::string getKeptViewState() override { return text; }
    int getKeptViewStateVersion() override { return version; }
    void keepViewState(const std::string& kept, int keptVersion) override {
        text = kept;
        version = keptVersion;
    }
    std::string writeViewState() override { return text; }
    void readViewState(const std::string& read, int readVersion) override { keepViewState(read, readVersion); }

private:
    std::string text;
    int version = 2;
};

class ChunkFuzzHost : public tarsel::dsp::IHost {
public:
    bool setInitialDelay(std::int32_t) override { return true; }
    bool setIO(std::int32_t, std::int32_t) override { return true; }
    bool automate(std::int32_t) override { return true; }
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t) override { return &time; }
    bool sizeWindow(std::int32_t, std::int32_t) override { return false; }
    AEffEditor* getEditor() override { return &editor; }
    std::int32_t numInputs() override { return 2; }
    std::int32_t numOutputs() override { return 2; }
    std::int32_t numParams() override { return ::processing::hostParameterCount; }

    ChunkFuzzEditor editor;
    tarsel::dsp::TimeInfo time{};
};

// Refusals are shown to the user: here they are only counted.
class ChunkFuzzDialogs : public com::IDialogs {
public:
    com::DialogAnswer show(const com::DialogRequest&) override {
        ++shown;
        return {};
    }
    int shown = 0;
};

constexpr std::int32_t chunkFuzzFrames = 64;

struct ChunkFuzzInstance {
    ChunkFuzzHost host;
    std::shared_ptr<ChunkFuzzDialogs> dialogs = std::make_shared<ChunkFuzzDialogs>();
    gwl::processing::GridwellPlug plug;
    std::vector<float> in = std::vector<float>(chunkFuzzFrames, 0.25f);
    std::vector<float> out = std::vector<float>(2 * chunkFuzzFrames);

    ChunkFuzzInstance() {
        // The views' classes, as the plug-in registers them at start: a chunk's map may pair views.
        gwl::gui::registerViewFactoryTypes();
        com::setDialogs(dialogs);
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
    const int shownBefore = instance.dialogs->shown;

    // The host's buffer holds exactly the chunk: reading past it is caught by the sanitizers.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::int32_t answer =
        plug.setChunk(bytes.empty() ? nullptr : bytes.data(), static_cast<std::int32_t>(bytes.size()), 2);
    if (answer == 0) {
        // Refused: nothing of the running state was replaced, and the user was told (an empty
        // chunk loads nothing and says nothing).
        if (plug.getGraph() != graphBefore || plug.getViewModelMap() != mapBefore ||
            plug.getHostInfoAdapter() != infoBefore || plug.getScriptData() != scriptsBefore)
            std::abort();
        if (size > 0 && instance.dialogs->shown == shownBefore) std::abort();
        return 0;
    }
    if (answer != static_cast<std::int32_t>(size) || !plug.getGraph() || !plug.getViewModelMap()) std::abort();
    instance.playBlock();

    // What loaded is written again and reads back.
    void* written = nullptr;
    const std::int32_t length = plug.getChunk(&written);
    if (length <= 1 || !written) std::abort();
    const std::vector<char> again(static_cast<const char*>(written), static_cast<const char*>(written) + length);
    if (plug.setChunk(again.data(), length, 2) != length) std::abort();
    instance.playBlock();
    return 0;
}
