#include "gui/components/ui/GwlSvgIOUI.h"

#include <chrono>
#include <cstdint>
#include <utility>

#include "gui/components/GwlIO.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"

namespace gwl::gui::components::ui {

std::shared_ptr<GwlSvgIOUI> GwlSvgIOUI::create() {
    auto made = std::make_shared<GwlSvgIOUI>();
    made->setSelf(made);
    return made;
}

GwlSvgIOUI::~GwlSvgIOUI() {
    propertyConnection.disconnect();
    displayElement.reset();
    activeElement.reset();
}

void GwlSvgIOUI::installUI(std::shared_ptr<AComponent> installed) {
    GwlSvgNodeUI::installUI(installed);
    const auto pin = std::dynamic_pointer_cast<GwlIO>(installed);
    const std::shared_ptr<SvgComponent> image = getImageComponent();
    if (!pin || !image) return;
    const auto graph = getSceneGraph(image);
    displayElement = graph->getElementById(DISPLAY_ID);
    setDisplayText(pin->getDisplayText());
    activeElement = graph->getElementById(ACTIVE_ID);
    showActive(pin->isState(GwlIO::ACTIVE_BIT));

    // The text follows the pin also in a skin without the mark.
    const std::weak_ptr<GwlSvgComponentUI> tracked = self;
    GwlSvgIOUI* me = this;
    propertyConnection = pin->propertyEvents().addTrackedEventListener(
        [me](void* sender, const tarsel::com::events::PropertyChanged& event) { me->onPropertyChanged(sender, event); },
        tracked);
}

void GwlSvgIOUI::addMenuItems(std::shared_ptr<PopupMenu>, std::shared_ptr<GwlCircuidView>,
                              std::shared_ptr<AComponent>) {}

// Named, not anonymous: the folder is compiled as one unit.
namespace skinnedPin {

// The image component's lock, as the painting of the skin holds it: a change of the pin on another
// thread never meets a paint half-way.
class ImageLock {
public:
    explicit ImageLock(tarsel::glint::components::SvgComponent& image)
        : lock(image.getLock(), tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse,
               "gui/components/ui/GwlSvgIOUI", 46) {}

private:
    tarsel::com::TimedLock<tarsel::glint::components::AComponent::Mutex> lock;
};

}  // namespace skinnedPin

void GwlSvgIOUI::setDisplayText(const std::string& text) {
    const auto shown = std::dynamic_pointer_cast<tarsel::glint::svg::graphicElements::Text>(displayElement.lock());
    const std::shared_ptr<SvgComponent> image = getImageComponent();
    if (!shown || !image) return;
    {
        const skinnedPin::ImageLock lock(*image);
        if (shown->text == text) return;
        shown->text = text;
        // The text changed in place: the next layout measures it again.
        getSceneGraph(image)->invalidateBounds();
    }
    image->redraw();
}

void GwlSvgIOUI::onPropertyChanged(void*, const tarsel::com::events::PropertyChanged& event) {
    if (event.name == GwlIO::STATE_PROPERTY) {
        std::pair<std::uint32_t, std::uint32_t> flags{0, 0};
        tarsel::com::getValue(event.value, flags);
        showActive((flags.second & (1u << GwlIO::ACTIVE_BIT)) != 0);
    } else if (event.name == GwlIO::DISPLAY_TEXT_PROPERTY) {
        std::pair<std::string, std::string> texts;
        tarsel::com::getValue(event.value, texts);
        setDisplayText(texts.second);
    }
}

void GwlSvgIOUI::showActive(bool shown) {
    const std::shared_ptr<SvgComponent> image = getImageComponent();
    const std::shared_ptr<tarsel::glint::IDrawable> mark = activeElement.lock();
    if (!image || !mark) return;
    const auto graph = getSceneGraph(image);
    {
        const skinnedPin::ImageLock lock(*image);
        // Drawing asks every element whether it is shown: neither the process list nor the
        // bounds change.
        graph->setVisible(mark, shown);
    }
    image->redraw();
}

}  // namespace gwl::gui::components::ui
