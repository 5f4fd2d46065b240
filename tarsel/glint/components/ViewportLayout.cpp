#include "tarsel/glint/components/ViewportLayout.h"

#include <algorithm>

#include "tarsel/glint/components/IScrollable.h"
#include "tarsel/glint/components/Viewport.h"

namespace tarsel::glint::components {

std::shared_ptr<ViewportLayout> ViewportLayout::getSharedInstance() {
    static std::shared_ptr<ViewportLayout>* shared = [] {
        auto* made = new std::shared_ptr<ViewportLayout>(std::make_shared<ViewportLayout>());
        (*made)->setSelf(*made);
        return made;
    }();  // kept to the end: viewports may be laid out during exit
    return *shared;
}

ViewportLayout::~ViewportLayout() = default;

void ViewportLayout::addLayoutComponent(const ComponentRef&, tarsel::com::ArbitraryPtr) {}

void ViewportLayout::removeLayoutComponent(std::shared_ptr<AComponent>) {}

Dimension ViewportLayout::minimumLayoutSize(std::shared_ptr<AContainer>) { return Dimension(4.0, 4.0); }

std::string ViewportLayout::toString() const { return "ViewportLayout"; }

Dimension ViewportLayout::preferredLayoutSize(std::shared_ptr<AContainer> container) {
    auto* viewport = dynamic_cast<Viewport*>(container.get());
    std::shared_ptr<AComponent> view = viewport ? viewport->getView() : nullptr;
    if (!view) return Dimension(0, 0);
    if (auto* scrollable = dynamic_cast<IScrollable*>(view.get())) return scrollable->getPreferredViewportSize();
    return view->getPreferredSize();
}

void ViewportLayout::layoutContainer(std::shared_ptr<AContainer> container) {
    auto* viewport = dynamic_cast<Viewport*>(container.get());
    if (!viewport) return;
    std::shared_ptr<AComponent> view = viewport->getView();
    if (!view) return;
    auto* scrollable = dynamic_cast<IScrollable*>(view.get());
    const Dimension viewPrefSize = view->getPreferredSize();
    const Dimension vpSize = viewport->getSize();
    const Dimension extentSize = viewport->toViewCoordinates(vpSize);
    Dimension viewSize = viewPrefSize;
    if (scrollable) {
        if (scrollable->tracksViewportWidth()) viewSize.width = vpSize.width;
        if (scrollable->tracksViewportHeight()) viewSize.height = vpSize.height;
    }
    Point2D position = viewport->getViewPosition();
    double x = position.x();
    if (!scrollable || !viewport->getParent()) {
        if (x + extentSize.width > viewSize.width) x = std::max(viewSize.width - extentSize.width, 0.0);
    } else if (extentSize.width > viewSize.width) {
        x = viewSize.width - extentSize.width;
    } else {
        x = std::max(std::min(x, viewSize.width - extentSize.width), 0.0);
    }
    position = Point2D(x, position.y());
    if (!scrollable) {
        if (position.x() == 0 && vpSize.width > viewPrefSize.width) viewSize.width = vpSize.width;
        if (position.y() == 0 && vpSize.height > viewPrefSize.height) viewSize.height = vpSize.height;
    }
    viewport->setViewPosition(position);
    viewport->setViewSize(viewSize);
}

}  // namespace tarsel::glint::components
