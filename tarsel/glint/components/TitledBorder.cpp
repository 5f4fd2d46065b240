#include "tarsel/glint/components/TitledBorder.h"

#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/SolidBorder.h"

namespace tarsel::glint::components {

namespace {
constexpr double frameInset = 2.5;
}

std::shared_ptr<TitledBorder> TitledBorder::create() { return std::make_shared<TitledBorder>(); }

TitledBorder::TitledBorder() : titleStyle(SolidBorder::defaultStyle(12)) {}

std::shared_ptr<IBorder> TitledBorder::getBorder() {
    if (!inner) inner = SolidBorder::create();
    return inner;
}

Point2D TitledBorder::getTitlePosition(const std::shared_ptr<AComponent>&, const Rectangle&) const { return {10, 8}; }

std::string TitledBorder::getTitle(const std::shared_ptr<AComponent>& component) const {
    return component ? component->getName() : std::string();
}

Rectangle TitledBorder::getTitleBounds(const std::shared_ptr<IDrawContext>& context,
                                       const std::shared_ptr<AComponent>& component, const Rectangle& r) {
    context->moveTo(getTitlePosition(component, r));
    return context->textBounds(getTitle(component));
}

Rectangle TitledBorder::getBorderInsets(std::shared_ptr<AComponent> component) {
    return getBorder()->getBorderInsets(std::move(component));
}

bool TitledBorder::isBorderOpaque() { return getBorder()->isBorderOpaque(); }

void TitledBorder::paintBorder(std::shared_ptr<AComponent> component, std::shared_ptr<IDrawContext> context,
                               const Rectangle& r) {
    if (!context) return;
    titleStyle.intoContext(context);
    const Rectangle title = getTitleBounds(context, component, r);
    const Rectangle frame(r.x + frameInset, r.y + frameInset, r.width - 2 * frameInset, r.height - 2 * frameInset);
    if (title.width > frame.width || title.height > frame.height) {
        getBorder()->paintBorder(component, context, r);
        return;
    }
    context->save();
    context->rect(r);
    context->rect(title);
    context->setFillRule(FILL_RULE_EVEN_ODD);
    context->clip();
    getBorder()->paintBorder(component, context, frame);
    context->restore();
    context->moveTo(getTitlePosition(component, r));
    context->textPath(getTitle(component));
    context->setFillColor(ColorRGBA(0, 0, 0, 1));
    context->fill();
}

}  // namespace tarsel::glint::components
