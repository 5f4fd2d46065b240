// An instance of the plug-in for the chunk fuzz targets: the plug-in object with its real editor,
// whose windows live in memory on a GUI loop that the fuzzing thread drives, a host that answers
// what the plug-in asks, dialogs that only count what they are shown, and the refusals it tells on
// standard error counted.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzStandIns.h"
#include "gui/ViewTypeRegistry.h"
#include "gui/components/GridwellEditor.h"
#include "gui/testing/CountedErrorLines.h"
#include "platform/vst2/AEffEditor.h"
#include "processing/Graph.h"
#include "processing/GridwellPlug.h"
#include "processing/IViewModelMap.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"

namespace chunkfuzz {

using ChunkFuzzHost = fuzzkit::FuzzHost;
// No dialog waits for a person here; a refusal shows none (it is counted to be sure).
using ChunkFuzzDialogs = fuzzkit::CountingDialogs;

inline constexpr std::int32_t chunkFuzzFrames = 64;

inline std::shared_ptr<tarsel::glint::components::HeadlessBackend> chunkFuzzScreen() {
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
    std::vector<float> out = std::vector<float>(std::size_t{2} * chunkFuzzFrames);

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

inline ChunkFuzzInstance& chunkFuzzInstance() {
    static ChunkFuzzInstance* instance = new ChunkFuzzInstance();  // lives until the process ends
    return *instance;
}

}  // namespace chunkfuzz
