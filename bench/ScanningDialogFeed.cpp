// The scanning dialog fed by a scan thread: 10,000 files, each announced and then reported (20,000
// results) and the completion, while the GUI thread runs the toolkit (the fake clock moves 10 ms a
// turn, so the 100 ms flushes and the 50 ms report come without waiting in real time): the real
// time from the first result to the report's last line in the list. Against it, in the same run,
// the same 10,000 final lines added to a list of its own one by one on the GUI thread, then made
// visible, as a dialog without a queue would have to.
#include <benchmark/benchmark.h>

#include "Percentiles.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/components/ScanningDialog.h"
#include "gui/components/SetupCtrl.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/testing/WindowRig.h"

namespace {

using gwl::gui::components::ScanningDialog;
using gwl::gui::components::SetupCtrl;
namespace toolkit = tarsel::glint::components;

constexpr int files = 10000;
constexpr int reportLines = 7;

std::string pathOf(int i) {
    return "/home/musician/vst/folder" + std::to_string(i % 37) + "/plugin" + std::to_string(i) + ".so";
}

struct FeedScreen {
    toolkit::testing::WindowRig rig{toolkit::testing::WindowRig::Screen::Headless};
    std::vector<std::string> paths;
    FeedScreen() {
        for (int i = 0; i < files; ++i) paths.push_back(pathOf(i));
    }
};

FeedScreen& feedScreen() {
    static FeedScreen screen;
    return screen;
}

void DialogFedByAScanThread(benchmark::State& state) {
    FeedScreen& screen = feedScreen();
    for (auto _ : state) {
        auto dialog = ScanningDialog::create(nullptr);
        dialog->setWindowBounds(tarsel::glint::Rectangle(0, 0, 740, 360));
        dialog->open();
        screen.rig.pump().advance(std::chrono::milliseconds(60));
        const auto started = std::chrono::steady_clock::now();
        std::thread scan([&] {
            for (const auto& path : screen.paths) {
                dialog->onFileStatus(path, SetupCtrl::Loading);
                dialog->onFileStatus(path, SetupCtrl::Succeeded);
            }
            dialog->onScanComplete(files, 0, 0);
        });
        const auto list = dialog->getList();
        while (list->size() < files + reportLines) screen.rig.pump().advance(std::chrono::milliseconds(10));
        const auto ended = std::chrono::steady_clock::now();
        scan.join();
        state.SetIterationTime(std::chrono::duration<double>(ended - started).count());
        if (list->getElementAt(files - 1) != screen.paths.back() + "->SUCCEED") state.SkipWithError("wrong last line");
        dialog->close();
        screen.rig.pump().advance(std::chrono::milliseconds(100));
    }
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(DialogFedByAScanThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(benchkit::percentiles);

void LinesAddedToAListDirectly(benchmark::State& state) {
    FeedScreen& screen = feedScreen();
    for (auto _ : state) {
        auto window = toolkit::FramedWindow::create();
        window->setWindowBounds(tarsel::glint::Rectangle(0, 0, 740, 360));
        auto list = toolkit::List<std::string>::create();
        auto pane = toolkit::ScrollPane::create(list);
        window->getContentPane()->addImpl(toolkit::ComponentRef(pane), -1, nullptr);
        window->open();
        screen.rig.pump().advance(std::chrono::milliseconds(60));
        const auto started = std::chrono::steady_clock::now();
        for (const auto& path : screen.paths) list->addElement(path + "->SUCCEED");
        pane->revalidate();
        list->ensureIndexIsVisible(list->size() - 1);
        list->revalidate();
        list->redraw();
        const auto ended = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(ended - started).count());
        window->close();
        screen.rig.pump().advance(std::chrono::milliseconds(100));
    }
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(LinesAddedToAListDirectly)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(benchkit::percentiles);

}  // namespace
