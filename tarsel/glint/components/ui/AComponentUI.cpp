/*
 * Gives a component default look behaviour: sizes are reported as unset, hits are tested against
 * the bounding rectangle, and installing fills in style the component lacks. Drawing enters
 * through update, which fills the background of an opaque component and then calls paint, which
 * draws nothing here. The code keeps no state of its own.
 */
#include "tarsel/glint/components/ui/AComponentUI.h"

#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/PatternParser.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint::components::ui {

using tarsel::glint::svg::graphicElements::Style;

// The point is in the component's own coordinates, and the right and bottom edges lie outside: at
// width 50, x = 49.9 is inside and x = 50 is not.
bool AComponentUI::contains(std::shared_ptr<AComponent> component, const Point2D& p) {
    if (!component) return false;
    const double x = p.x();
    const double y = p.y();
    return x >= 0 && x < component->getWidth() && y >= 0 && y < component->getHeight();
}

int AComponentUI::getBaseline(std::shared_ptr<AComponent>, Coordinate, Coordinate) { return -1; }

Dimension AComponentUI::getMaximumSize(std::shared_ptr<AComponent>) { return Dimension::unset(); }

Dimension AComponentUI::getMinimumSize(std::shared_ptr<AComponent>) { return Dimension::unset(); }

Dimension AComponentUI::getPreferredSize(std::shared_ptr<AComponent>) { return Dimension::unset(); }

void AComponentUI::installUI(std::shared_ptr<AComponent> component) {
    if (!component) return;
    Style style;
    UIManager::getInstance().getProperty("global.style", style);
    // Each value is tested first, so a font or pattern the component already has set survives the
    // install.
    if (!component->isFontSet()) component->setFont(style.getFont());
    if (!component->isForegroundSet()) component->setForeground(style.getStrokePattern());
    if (!component->isBackgroundSet()) component->setBackground(style.getFillPattern());
}

void AComponentUI::paint(std::shared_ptr<IDrawContext>, std::shared_ptr<AComponent>) {}

void AComponentUI::uninstallUI(std::shared_ptr<AComponent>) {}

void AComponentUI::update(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    if (!context || !component) return;
    if (component->isOpaque()) {
        // An opaque component with no background anywhere up its parents fills nothing.
        if (std::shared_ptr<IPattern> background = component->getBackground()) {
            const Rectangle r(0, 0, component->getWidth(), component->getHeight());
            // A gradient is fitted to the component's rectangle before it becomes the fill; other
            // patterns are used as they are.
            if (isGradient(background)) fitPattern(background, r);
            context->setFillPattern(background);
            context->rect(r);
            context->fill();
        }
    }
    // Runs for non-opaque components too, and after the fill, which would otherwise cover what
    // paint draws.
    paint(context, component);
}

}  // namespace tarsel::glint::components::ui
