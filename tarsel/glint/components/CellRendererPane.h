// The hidden container through which a list delegate paints its cells: it adopts the renderer
// component a cell was configured on, sizes it to the cell, lets it draw there and parks it again.
// The pane never paints, never invalidates and is never visible, so painting renderers neither
// schedules a redraw nor a new layout of the list.
#pragma once

#include <memory>

#include "tarsel/glint/components/AContainer.h"

namespace tarsel::glint::components {

class CellRendererPane : public AContainer {
public:
    static std::shared_ptr<CellRendererPane> create();

    /// Nothing: renderers appear only where paintComponent draws them.
    void draw(std::shared_ptr<IDrawContext> context) override;
    /// No layout manager; invisible.
    void postConstructor() override;
    ~CellRendererPane() override;
    void invalidate() override;
    void update(std::shared_ptr<IDrawContext> context) override;
    /// A component already in the pane is not added again (an empty answer).
    std::shared_ptr<AComponent> addImpl(ComponentRef component, int index,
                                        tarsel::com::ArbitraryPtr constraints) override;
    /// Ends a child's request to be scrolled into view.
    void scrollRectToVisible(const Rectangle& r) override;

    using AContainer::paintComponent;
    /// Paints `component` into `r` of the context (translated there, not clipped), then parks it
    /// at (-width, -height, 0, 0). An empty component fills `r` with the parent's background.
    virtual void paintComponent(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component,
                                std::shared_ptr<AContainer> parent, const Rectangle& r, bool shouldValidate);

protected:
    friend class AComponent;
    CellRendererPane();
};

}  // namespace tarsel::glint::components
