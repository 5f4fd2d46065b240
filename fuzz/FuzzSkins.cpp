// A skin of a style folder is whatever its author wrote: any text, installed as the skin of a pin,
// a processor node, a plug-in node and a knob node through their dual delegates, painted into
// 128 × 128 and swept by the pointer with one drag, never crashes, hangs or lets an exception out
// of the installation: a skin that cannot be used leaves the drawn look.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "com/Settings.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/AComponentUI.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace {

namespace fs = std::filesystem;
using tarsel::glint::Point2D;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::events::MouseEvent;

const char* const typeIds[] = {"gwl.gui.io.Output", "gwl.gui.internal.Volume", "gwl.gui.vst2x.Plugin",
                               "gwl.gui.parameter.StdKnob"};

/// A plug-in folder of this process whose style "fuzz" holds the skins; made once.
const fs::path& styleFolder() {
    static const fs::path folder = [] {
        // Removed when the process exits.
        static const tarsel::com::testing::TempFolder plugin("gridwell-fuzz-skins");
        fs::create_directories(plugin / "styles" / "fuzz");
        com::Settings& settings = com::Settings::instance();
        settings.init(plugin.path.string());
        settings.setString("style", "fuzz");
        return plugin / "styles" / "fuzz";
    }();
    return folder;
}

/// The pointer from the top left to the bottom right of the component with the left button held,
/// handed to whatever lies under it (a skin's element, or the node itself).
void sweep(const std::shared_ptr<tarsel::glint::components::AContainer>& node) {
    const auto send = [](const std::shared_ptr<AComponent>& target, const Point2D& at, int buttons, int type) {
        if (!target) return;
        MouseEvent event(target, target->pointFromScreen(at), buttons, type);
        target->processMouseEvent(event);
    };
    const auto under = [&](const Point2D& local) {
        auto found = node->findComponentAt(local, true);
        return found ? found : node;
    };
    const Point2D start = node->pointToScreen(Point2D(1, 1));
    auto pressed = under(Point2D(1, 1));
    send(pressed, start, 0, MouseEvent::GLINT_MOUSE_ENTERED);
    send(pressed, start, MouseEvent::BUTTON_LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    for (int step = 1; step <= 8; ++step) {
        const Point2D local(1 + step * 15, 1 + step * 15);
        send(pressed, node->pointToScreen(local), MouseEvent::BUTTON_LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
        send(under(local), node->pointToScreen(local), 0, MouseEvent::GLINT_MOUSE_MOVED);
    }
    const Point2D end = node->pointToScreen(Point2D(121, 121));
    send(pressed, end, MouseEvent::BUTTON_LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    send(pressed, end, MouseEvent::BUTTON_LEFT, MouseEvent::GLINT_MOUSE_CLICKED);
    send(pressed, end, 0, MouseEvent::GLINT_MOUSE_EXITED);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarsel::glint::CairoGlintFactory;
    namespace gc = gwl::gui::components;
    namespace ui = gwl::gui::components::ui;
    for (const char* id : typeIds) {
        std::ofstream out(styleFolder() / (std::string(id) + ".svg"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    tarsel::glint::components::ui::UIManager::reset();
    static const auto lookAndFeel = ui::GwlLookAndFeel::create();
    const auto view = gc::GwlCircuidView::create();

    auto pin = gc::GwlConcreteIO<gc::ioTypes::Output>::create();
    auto volume = gc::GwlConcreteProcessor<gc::processorTypes::Volume>::create();
    volume->setTypeId(typeIds[1]);
    auto plugin = gc::GwlConcreteProcessor<gc::processorTypes::Plugin>::create();
    plugin->setTypeId(typeIds[2]);
    auto knob = gc::GwlConcreteParameter<gc::contollerTypes::StdKnob>::create();
    const std::vector<std::shared_ptr<gc::GwlComponent>> nodes = {pin, volume, plugin, knob};

    static const auto surface = CairoGlintFactory::getInstance().createImageSurface(128, 128);
    for (const auto& node : nodes) {
        view->addComponent(node, 4.0f, false);
        node->setLocation(20, 20);
        // Whatever the skin holds, the installation itself never throws: the drawn look stands in.
        node->installLookAndFeel(lookAndFeel);
        try {
            const auto context = CairoGlintFactory::getInstance().createContext(surface);
            if (const auto delegate = node->getUI()) delegate->paint(context, node);
            node->paintChildren(context);
        } catch (const std::exception&) {
            // A value that cairo refuses is reported by the context.
        }
        sweep(node);
        view->remove(node);
    }
    return 0;
}
