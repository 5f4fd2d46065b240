// ctest-label: subsystem-22
// A musician adds to the circuit from the scene browser, with the pointer where the toolkit takes
// it: the editor open in the host's window, the browser opened over it as the circuit controller
// opens it, then Main Scene, Plugins, Internal, Volume and "add to scene". The node shows in what
// the editor draws and the browser says "Volume added to scene.". Then a real plug-in of Debian's
// dpf-plugins-vst, copied into a folder the plug-in database scans, is added the same way from
// "Add Plugin" and wired between the circuit's entry and exit: the instance, played by the host,
// rings on after an impulse, as a reverb does, and so does its saved chunk played by gridwell-host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "com/PluginCollection.h"
#include "com/Settings.h"
#include "gui/GwlControl.h"
#include "gui/ProcessorDescriptions.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/browser/GwlMainBrowserCtrl.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/PointerJourney.h"
#include "platform/host/WavFile.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gwl::gui::components::BrowserColumnList;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlMainBrowser;
using gwl::gui::components::GwlMainBrowserCtrl;
using gwl::gui::components::GwlProcessorNode;
using tarsel::glint::Point2D;

/// The scene browser over the editor's circuit, opened in the circuit controller's order, and the
/// pointer that clicks in it.
class SceneBrowserJourney {
public:
    explicit SceneBrowserJourney(gwl::gui::testkit::EditorRig& rig) : rig(rig) {
        view = rig.editor().getCurrentView();
        auto parent = view->getFirstContainer<tarsel::glint::components::Window>();
        window = GwlMainBrowser::create(parent);
        window->validate();
        window->pack();
        ctrl = GwlMainBrowserCtrl::create();
        window->setController(ctrl);
        window->setTitle("Scene Browser:");
        window->setWindowSize(tarsel::glint::Dimension(800, 400));
        window->setLocationRelativeTo(parent);
        window->open();
        rig.settle();
        window->init(view);
        window->validate();
        rig.settle();
    }
    ~SceneBrowserJourney() {
        window->close();
        rig.settle();
    }

    /// Clicks the row named `name` in column `index`; false when the column has no such row.
    bool clickRow(int index, const std::string& name) { return pointer.clickRow(window, index, name); }
    /// The names of column `index`.
    std::vector<std::string> column(int index) {
        std::vector<std::string> names;
        auto list = window->getBrowserComponent()->getColumnView()->getList(index);
        for (int i = 0; list && i < list->size(); ++i) names.push_back(list->getElementAt(i).value.name);
        return names;
    }
    void clickAdd() { pointer.click(gwl::gui::testkit::PointerJourney::centreOf(window->getAddButton())); }
    std::string status() const { return window->getStatusBar()->getLabel()->getText(); }

    gwl::gui::testkit::EditorRig& rig;
    std::shared_ptr<GwlCircuidView> view;
    std::shared_ptr<GwlMainBrowser> window;
    std::shared_ptr<GwlMainBrowserCtrl> ctrl;
    gwl::gui::testkit::PointerJourney pointer{rig.screen};
};

template <class T>
std::vector<std::shared_ptr<T>> onPane(const std::shared_ptr<GwlCircuidView>& view) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto match = std::dynamic_pointer_cast<T>(child.lock())) found.push_back(match);
    return found;
}

/// A copy of what the editor's window shows now.
struct EditorSnapshot {
    int width = 0, height = 0;
    std::vector<tarsel::glint::testing::Pixel> pixels;
    explicit EditorSnapshot(gwl::gui::testkit::EditorRig& rig) {
        auto image = rig.picture();
        if (!image) return;
        const tarsel::glint::Rectangle size = image->getSize();
        width = static_cast<int>(size.width);
        height = static_cast<int>(size.height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(tarsel::glint::testing::Canvas::pixelOf(*image, x, y));
    }
};

/// How many pixels of a component's area differ between two snapshots of the editor.
int changedPixels(gwl::gui::testkit::EditorRig& rig, const EditorSnapshot& before, const EditorSnapshot& after,
                  const std::shared_ptr<tarsel::glint::components::AComponent>& component) {
    const Point2D origin = rig.editor().getMainWindow()->pointToScreen(Point2D(0, 0));
    const Point2D corner = component->pointToScreen(Point2D(0, 0));
    const int left = static_cast<int>(corner.x() - origin.x()), top = static_cast<int>(corner.y() - origin.y());
    int changed = 0;
    for (int y = std::max(top, 0); y < std::min(top + static_cast<int>(component->getHeight()), after.height); ++y)
        for (int x = std::max(left, 0); x < std::min(left + static_cast<int>(component->getWidth()), after.width);
             ++x) {
            const int was = y * before.width + x, is = y * after.width + x;
            if (!(before.pixels[static_cast<std::size_t>(was)] == after.pixels[static_cast<std::size_t>(is)]))
                ++changed;
        }
    return changed;
}

/// gridwell-host loads the saved circuit into a fresh effect and plays an impulse after half a
/// second of silence: silence before it, a reverb's tail after it.
void expectHeardInTheStandInHost(const fs::path& folder, const std::vector<char>& chunk) {
    const fs::path host = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwell-host";
    const fs::path plugin = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwellEffect.so";
    if (!fs::exists(host) || !fs::exists(plugin)) return;
    std::ofstream(folder / "circuit.chunk", std::ios::binary)
        .write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    constexpr std::size_t rate = 44100, impulseAt = rate / 2;
    gridwell::host::AudioData input;
    input.sampleRate = rate;
    input.channels.assign(2, std::vector<float>(3 * rate, 0.0f));
    input.channels[0][impulseAt] = input.channels[1][impulseAt] = 0.9f;
    gridwell::host::WavFile::write((folder / "in.wav").string(), input, gridwell::host::WavSampleFormat::Float32);
    const std::string command = "'" + host.string() + "' --load-chunk '" + (folder / "circuit.chunk").string() +
                                "' -b 64 -i '" + (folder / "in.wav").string() + "' -o '" +
                                (folder / "out.wav").string() + "' '" + plugin.string() + "' > '" +
                                (folder / "host.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(folder / "host.txt").rdbuf();
    const auto output = gridwell::host::WavFile::read((folder / "out.wav").string());
    ASSERT_EQ(output.channels.size(), 2u);
    ASSERT_EQ(output.frames(), input.frames());
    float before = 0.0f;
    double tail = 0.0;
    for (const auto& channel : output.channels) {
        for (std::size_t k = 0; k < impulseAt; ++k) before = std::max(before, std::abs(channel[k]));
        for (std::size_t k = impulseAt + rate / 10; k < channel.size(); ++k) tail += std::abs(channel[k]);
    }
    EXPECT_LT(before, 1e-6f) << "nothing before the impulse";
    EXPECT_GT(tail, 1e-3) << "the saved circuit's plug-in is heard in gridwell-host";
}

TEST(BrowserJourney, VolumeFromInternalShowsInTheEditor) {
    gwl::gui::testkit::EditorRig rig;
    ASSERT_EQ(rig.open(), 1);
    rig.settle();
    SceneBrowserJourney browser(rig);
    EXPECT_EQ(browser.column(0), (std::vector<std::string>{"Main Scene"}));
    const std::string volume = gwl::gui::processorDisplayName("Volume");
    ASSERT_TRUE(browser.clickRow(0, "Main Scene"));
    ASSERT_TRUE(browser.clickRow(1, "Plugins"));
    ASSERT_TRUE(browser.clickRow(2, "Internal"));
    ASSERT_TRUE(browser.clickRow(3, volume));
    ASSERT_TRUE(browser.window->getAddButton()->isEnabled());
    const EditorSnapshot before(rig);
    ASSERT_GT(before.width, 0);
    browser.clickAdd();

    const auto nodes = onPane<GwlProcessorNode>(browser.view);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(browser.status(), nodes[0]->getName() + " added to scene.");
    EXPECT_EQ(browser.status(), "Volume added to scene.");
    browser.view->getSelection()->clearSelection();
    rig.settle();
    const std::vector<unsigned char> png = rig.png("browser-journey-volume.png");
    EXPECT_FALSE(png.empty());
    const EditorSnapshot after(rig);
    ASSERT_EQ(after.width, before.width);
    // Where the node sits the editor now draws the node, not the background it drew before.
    EXPECT_GT(changedPixels(rig, before, after, nodes[0]), 50) << "the node is drawn in the editor";
}

TEST(BrowserJourney, ADebianPluginFromAScannedFolderIsHeard) {
    const fs::path original = "/usr/lib/vst/MaFreeverb-vst.so";
    if (!fs::exists(original)) GTEST_SKIP() << "dpf-plugins-vst is not installed";
    const tarsel::com::testing::TempFolder folder("gw-browser-journey");
    const fs::path plugins = folder / "reverbs";
    fs::create_directories(plugins);
    fs::copy_file(original, plugins / original.filename());
    std::vector<char> chunk;
    {
        gwl::gui::testkit::EditorRig rig(gwl::gui::testkit::CircuitViewRig::Background::Missing);
        com::Settings::instance().addScanFolder(plugins.string());
        com::PluginCollection::instance()->scan(std::make_shared<processing::testkit::TestHost>());
        ASSERT_EQ(rig.open(), 1);
        rig.settle();
        SceneBrowserJourney browser(rig);
        ASSERT_TRUE(browser.clickRow(0, "Main Scene"));
        ASSERT_TRUE(browser.clickRow(1, "Plugins"));
        ASSERT_TRUE(browser.clickRow(2, "Add Plugin"));
        const std::vector<std::string> folders = browser.column(3);
        ASSERT_EQ(folders.size(), 1u) << "the scanned folder";
        ASSERT_TRUE(browser.clickRow(3, folders[0]));
        EXPECT_EQ(browser.column(4), (std::vector<std::string>{"MaFreeverb-vst.so"}));
        ASSERT_TRUE(browser.clickRow(4, "MaFreeverb-vst.so"));
        browser.clickAdd();
        const auto nodes = onPane<GwlProcessorNode>(browser.view);
        ASSERT_EQ(nodes.size(), 1u) << browser.status();
        EXPECT_EQ(browser.status(), nodes[0]->getName() + " added to scene.");

        using Entry = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Entry>;
        using Exit = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Exit>;
        auto control = gwl::gui::GwlControl::instance(browser.view);
        ASSERT_EQ(onPane<Entry>(browser.view).size(), 1u);
        ASSERT_EQ(onPane<Exit>(browser.view).size(), 1u);
        ASSERT_TRUE(control->connect(browser.view, onPane<Entry>(browser.view)[0], nodes[0]->getInput(0)));
        ASSERT_TRUE(control->connect(browser.view, onPane<Exit>(browser.view)[0], nodes[0]->getOutput(0)));
        // The instance plays it: silence while the graph settles, then an impulse.
        constexpr std::int32_t frames = 64;
        std::vector<float> inLeft(frames), inRight(frames), outLeft(frames), outRight(frames);
        float* inputs[] = {inLeft.data(), inRight.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        for (int block = 0; block < 100; ++block) rig.host.process(inputs, outputs, frames);
        inLeft[0] = inRight[0] = 0.9f;
        rig.host.process(inputs, outputs, frames);
        inLeft[0] = inRight[0] = 0.0f;
        // A straight wire would give the impulse alone; the reverb rings on after it.
        double tail = 0.0;
        for (int block = 1; block < 700; ++block) {
            rig.host.process(inputs, outputs, frames);
            if (block < 100) continue;
            for (std::int32_t k = 0; k < frames; ++k) tail += std::abs(outLeft[k]) + std::abs(outRight[k]);
        }
        EXPECT_GT(tail, 1e-3) << "the plug-in in the circuit is heard";
        chunk = rig.host.getChunk();
    }
    ASSERT_FALSE(chunk.empty());
    expectHeardInTheStandInHost(folder.path, chunk);
}

}  // namespace
