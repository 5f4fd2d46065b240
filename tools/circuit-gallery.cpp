// Shows one node of every processor kind with its pins in a circuit view of 1280 × 800, made through
// the component factory and the circuit controller as the browser does, with the plug-in's look and
// feel, in a headless window, and writes what the window shows as a PNG, so that a person can look
// at the drawn nodes without a display or a host. The pointer rests on the first node, half-way
// through its corona's fade-in. Each node, each pin and the corona go to standard output, one line
// each, in window coordinates:
//
//     circuit-gallery [--plugin FILE.so] [--styles FOLDER] out.png
//     node Volume 123 90 74 74
//     pin Volume input 1 "" 140 40 45 45
//     corona Volume 0.25
//
// Node centres lie at whole pixels, so that an icon lies at the same fraction of a pixel in every
// node of its size.
//
// The plug-in node shows FILE.so (by default the first of the test fixture's gain plug-in and
// Debian's 3BandEQ that exists; without one the plug-in node is left out and said so on standard
// error). The styles come from FOLDER (by default the source tree's "styles"), copied into a
// plug-in folder of the run's own.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "com/Settings.h"
#include "gui/GridwellInstanceFactory.h"
#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/components/ui/GwlNodeUI.h"
#include "platform/vst2/PluginEntry.h"
#include "processing/GridwellPlug.h"
#include "processing/PlugViewRegistry.h"
#include "processing/interprocess/RemoteChannelManager.h"
#include "processing/interprocess/SessionManager.h"
#include "processing/interprocess/Stream.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlProcessorNode;
using tarsel::glint::components::events::MouseEvent;
namespace fs = std::filesystem;

constexpr int width = 1280, height = 800;
constexpr int columns = 4, rows = 3;
const char* const usage = "usage: circuit-gallery [--plugin FILE.so] [--styles FOLDER] out.png";

using EffectWrapper = gwl::gui::GridwellWrapper<false, tarsel::dsp::vst::fourCharacterCode("_gw{")>;

AudioEffect* makeEffect(audioMasterCallback host) { return gwl::gui::createEffectInstanceOf<EffectWrapper>(host); }

intptr_t answerVersionOnly(AEffect*, std::int32_t opcode, std::int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

struct Options {
    std::string plugin;
    std::string styles = std::string(GRIDWELL_SOURCE_DIR) + "/styles";
    std::string out;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--plugin" || a == "--styles") && i + 1 < argc)
            (a == "--plugin" ? o.plugin : o.styles) = argv[++i];
        else if (!a.empty() && a[0] != '-' && o.out.empty())
            o.out = a;
        else
            throw std::invalid_argument(usage);
    }
    if (o.out.empty()) throw std::invalid_argument(usage);
    if (o.plugin.empty())
        for (const std::string& candidate :
             {std::string(GRIDWELL_BINARY_DIR) + "/fixtures/vst/gain.so", std::string("/usr/lib/vst/3BandEQ-vst.so")})
            if (fs::is_regular_file(candidate)) {
                o.plugin = candidate;
                break;
            }
    return o;
}

/// A plug-in folder of the run's own, holding a copy of the styles; gone with the run.
struct PluginFolder {
    fs::path path;
    explicit PluginFolder(const std::string& styles)
        : path(fs::temp_directory_path() / ("gridwell-gallery-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
        fs::copy(styles, path / "styles", fs::copy_options::recursive);
    }
    ~PluginFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

/// The instance of the effect build whose model the circuit changes; closed (and so deleted) at the
/// end.
struct Instance {
    AEffect* effect = vst2::pluginMain(&answerVersionOnly, &makeEffect);
    Instance() {
        if (!effect) throw std::runtime_error("the plug-in made no instance");
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, 512);
    }
    ~Instance() { dispatch(effClose); }
    intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    gwl::processing::GridwellPlug& plug() { return static_cast<EffectWrapper*>(AudioEffect::of(effect))->getPlug(); }
};

/// A remote channel published by this process, for the receiver node to listen to.
struct LocalChannel {
    using Sessions = gwl::processing::interprocess::SessionManager;
    std::string id = Sessions::createId();
    std::string streamName = "gridwell-gallery-" + std::to_string(::getpid());
    std::shared_ptr<gwl::processing::interprocess::Stream> stream;
    LocalChannel() {
        stream = gwl::processing::interprocess::Stream::create(streamName, 64, 2, 0);
        stream->setTimeStamp(Sessions::nowSeconds());
        gwl::processing::interprocess::RemoteChannelManager::getInstance().addSession(id, {streamName, "Gallery"});
    }
    ~LocalChannel() { gwl::processing::interprocess::RemoteChannelManager::getInstance().removeSession(id); }
};

/// The keys of the twelve kinds, in the order of the gallery.
std::vector<std::string> kindKeys(const Options& o, const LocalChannel& channel) {
    std::vector<std::string> keys = {
        "internal.Volume",
        "internal.Pan",
        "internal.InputStep",
        "internal.OutputStep",
        "internal.InputSwitch",
        "internal.OutputSwitch",
        "internal.ADSRTrigger",
        "internal.PeakTracker",
        "internal.MidiProcessor",
        "internal-private.DCTester",
        "interprocess.RemoteChReceiver('" + channel.id + "')",
    };
    if (o.plugin.empty())
        std::cerr << "circuit-gallery: no plug-in found; the plug-in node is left out\n";
    else
        keys.push_back("vst2x.Plugin('" + o.plugin + "')");
    return keys;
}

/// "gwl.gui.internal.Volume" shows as "Volume".
std::string typeOf(const std::shared_ptr<GwlProcessorNode>& node) {
    const std::string& id = node->getTypeId();
    return id.substr(id.find_last_of('.') + 1);
}

/// The alpha of the node's corona now, from its drawn delegate (the one in use behind a dual).
double coronaAlpha(const std::shared_ptr<GwlProcessorNode>& node) {
    std::shared_ptr<ui::AComponentUI> delegate = node->getUI();
    if (auto dual = std::dynamic_pointer_cast<gwl::gui::components::ui::AGwlDualUI>(delegate))
        delegate = dual->getCurrentUI();
    auto drawn = std::dynamic_pointer_cast<gwl::gui::components::ui::GwlNodeUI>(delegate);
    return drawn ? drawn->getCoronaAlpha() : 0.0;
}

void print(const std::string& what, const Rectangle& b, const Point2D& origin) {
    std::cout << what << ' ' << b.x - origin.x() << ' ' << b.y - origin.y() << ' ' << b.width << ' ' << b.height
              << '\n';
}

int run(const Options& o) {
    PluginFolder folder(o.styles);
    auto screen = HeadlessBackend::create();
    setNativeBackend(screen);
    int status = 0;
    {
        ManualGuiPump pump;
        Instance instance;
        ::com::Settings& settings = ::com::Settings::instance();
        settings.init(folder.path.string());
        settings.setString("style", "default");

        auto window = Window::create();
        window->setWindowBounds(Rectangle(0, 0, width, height));
        ui::UIManager::getInstance().installLookAndFeel(window->getRootPane(),
                                                        gwl::gui::components::ui::GwlLookAndFeel::create());
        auto view = GwlCircuidView::create();
        gwl::processing::registerPlugView(&instance.plug(), view);
        view->setBounds(Rectangle(0, 0, width, height));
        window->getContentPane()->add(view);
        window->open();
        pump.advance(60ms);
        window->validate();

        LocalChannel channel;
        auto& factory = gwl::gui::components::GwlComponentFactory::instance(view);
        auto control = gwl::gui::GwlControl::instance(view);
        const Point2D origin = view->getViewport()->getViewPosition();
        const double cellW = double(width) / columns, cellH = double(height) / rows;
        std::vector<std::shared_ptr<GwlProcessorNode>> nodes;
        const std::vector<std::string> keys = kindKeys(o, channel);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto node = std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator(keys[i])(view));
            if (!node) throw std::runtime_error("no node for " + keys[i]);
            // The controller places a new node, its knobs and its pins as one group inside the
            // visible part, clear of what is there; the group then moves so that the node's corner
            // lies in its cell (a little below the middle, to leave room for the inputs).
            const std::size_t column = i % columns, row = i / columns;
            const Point2D cell(std::round((double(column) + 0.5) * cellW) - 37,
                               std::round((double(row) + 0.55) * cellH) - 37);
            view->getSelection()->clearSelection();
            view->getViewport()->setViewPosition(Point2D(origin.x() + cell.x(), origin.y() + cell.y()));
            control->addProcessor(view, node);
            view->getSelection()->moveMembersBy(
                Point2D(origin.x() + cell.x() - node->getX(), origin.y() + cell.y() - node->getY()));
            nodes.push_back(node);
        }
        view->getViewport()->setViewPosition(origin);
        view->getSelection()->clearSelection();

        // The pointer enters the first node; its corona is half-way through the fade-in.
        const auto& hovered = nodes.front();
        const MouseEvent enter(hovered, hovered->getLocalCenter(), 0, MouseEvent::GLINT_MOUSE_ENTERED);
        hovered->mouseEvents().notifyListeners(hovered.get(), enter);
        pump.advance(75ms);

        // The whole window painted afresh at this moment, as a full paint of the editor paints it:
        // the pump stands still meanwhile, so the corona stays where its fade is.
        window->validate();
        IGlintFactory& drawing = CairoGlintFactory::getInstance();
        const std::shared_ptr<IImageSurface> image = drawing.createImageSurface(width, height);
        window->getRootPane()->draw(drawing.createContext(image));
        if (!image || image->writeToPng(o.out) != 0) {
            std::cerr << "circuit-gallery: cannot write " << o.out << '\n';
            status = 1;
        } else {
            for (const auto& node : nodes) {
                const std::string type = typeOf(node);
                print("node " + type, node->getBounds(), origin);
                auto pins = [&](const GwlProcessorNode::PinList& list, const char* side) {
                    for (std::size_t k = 0; k < list.size(); ++k)
                        print("pin " + type + ' ' + side + ' ' + std::to_string(k + 1) + " \"" +
                                  list[k]->getDisplayText() + '"',
                              list[k]->getBounds(), origin);
                };
                pins(node->getInputs(), "input");
                pins(node->getOutputs(), "output");
            }
            std::cout << "corona " << typeOf(hovered) << ' ' << coronaAlpha(hovered) << '\n';
        }
        window->close();
        pump.advance(100ms);
        gwl::processing::unregisterPlugView(view);
    }
    setNativeBackend(nullptr);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(parse(argc, argv));
    } catch (const std::invalid_argument& e) {
        std::cerr << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "circuit-gallery: " << e.what() << '\n';
        return 1;
    }
}
