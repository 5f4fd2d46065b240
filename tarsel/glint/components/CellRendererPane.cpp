/*
 * Paints a borrowed component into one cell. The component becomes a child on its first paint and
 * stays one, so later cells painted with it skip the adding and only move, draw and park it.
 */
#include "tarsel/glint/components/CellRendererPane.h"

#include "tarsel/glint/IDrawContext.h"

namespace tarsel::glint::components {

std::shared_ptr<CellRendererPane> CellRendererPane::create() { return AComponent::create<CellRendererPane>(); }

CellRendererPane::CellRendererPane() { setName("CellRendererPane"); }

CellRendererPane::~CellRendererPane() = default;

void CellRendererPane::postConstructor() {
    AContainer::setLayout(nullptr);
    setVisible(false);
}

void CellRendererPane::draw(std::shared_ptr<IDrawContext>) {}

void CellRendererPane::invalidate() {}

void CellRendererPane::update(std::shared_ptr<IDrawContext>) {}

void CellRendererPane::scrollRectToVisible(const Rectangle&) {}

std::shared_ptr<AComponent> CellRendererPane::addImpl(ComponentRef component, int index,
                                                      tarsel::com::ArbitraryPtr constraints) {
    std::shared_ptr<AComponent> child = component.lock();
    // The empty answer means "already here", not a failure. An expired handle has no parent to
    // compare and goes on to the base class.
    if (child && child->getParentComponent().get() == this) return nullptr;
    return AContainer::addImpl(std::move(component), index, std::move(constraints));
}

void CellRendererPane::paintComponent(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component,
                                      std::shared_ptr<AContainer> parent, const Rectangle& r, bool shouldValidate) {
    if (!context) return;
    if (!component) {
        if (!parent) return;
        context->setFillColor(parent->getBackgroundColor());
        context->rect(r);
        context->fill();
        return;
    }
    if (component->getParentComponent().get() != this) addImpl(ComponentRef(component), -1, nullptr);
    component->setBounds(r);
    // Runs after setBounds so that the layout works with the cell's size.
    if (shouldValidate) component->validate();
    context->save();
    try {
        // The origin moves to the cell's corner: for a cell at (5, 40) sized 80 by 20, the
        // component draws from there and is afterwards parked at (-80, -20).
        context->translate(Point2D(r.x, r.y));
        component->draw(context);
    } catch (...) {
        // Undoes the translation and parks the component before rethrowing, so a failed draw does
        // not shift what the caller paints next.
        context->restore();
        component->setBounds(-r.width, -r.height, 0, 0);
        throw;
    }
    context->restore();
    component->setBounds(-r.width, -r.height, 0, 0);
}

}  // namespace tarsel::glint::components
