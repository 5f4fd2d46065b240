// The layout of a scroll pane: it places the viewport, the two scroll bars, the row and column
// headers and the four corners, shows or hides each bar by its policy and by whether the view
// fits (asking a scrollable view whether it tracks the viewport instead), and computes the pane's
// preferred and minimum sizes. "ScrollPane.fillUpperCorner" and "ScrollPane.fillLowerCorner" let
// a bar reach into an empty corner beside a header.
#pragma once

#include <memory>

#include "tarsel/glint/components/ALayoutManager.h"
#include "tarsel/glint/components/ScrollPane.h"

namespace tarsel::glint::components {

class ScrollPaneLayout : public ALayoutManager {
public:
    using Bar = ScrollPane::Bar;

    ScrollPaneLayout() = default;
    ~ScrollPaneLayout() override;

    /// Takes the part under its area (0 to 8), removing the area's earlier part from its parent
    /// when it differs; throws IllegalArgumentException "invalid layout key" for another key.
    void addLayoutComponent(const ComponentRef& component, tarsel::com::ArbitraryPtr constraints) override;
    void layoutContainer(std::shared_ptr<AContainer> container) override;
    Dimension minimumLayoutSize(std::shared_ptr<AContainer> container) override;
    Dimension preferredLayoutSize(std::shared_ptr<AContainer> container) override;
    /// Forgets the first part that is this component.
    void removeLayoutComponent(std::shared_ptr<AComponent> component) override;

    /// Reads every part and both policies from the pane.
    void syncWithScrollPane(const ScrollPane& pane);

    std::shared_ptr<Viewport> getViewport() const { return viewport; }
    std::shared_ptr<Bar> getVerticalScrollBar() const { return vsb; }
    std::shared_ptr<Bar> getHorizontalScrollBar() const { return hsb; }
    std::shared_ptr<Viewport> getRowHeader() const { return rowHead; }
    std::shared_ptr<Viewport> getColumnHeader() const { return colHead; }
    /// The corner of a key from 5 to 8; empty for any other key.
    std::shared_ptr<AComponent> getCorner(int key) const;
    int getVerticalScrollBarPolicy() const { return vsbPolicy; }
    int getHorizontalScrollBarPolicy() const { return hsbPolicy; }
    void setVerticalScrollBarPolicy(int policy) { vsbPolicy = policy; }
    void setHorizontalScrollBarPolicy(int policy) { hsbPolicy = policy; }

private:
    void copyPolicies(const std::shared_ptr<AContainer>& container);

    std::shared_ptr<Viewport> viewport;
    std::shared_ptr<Bar> vsb;
    std::shared_ptr<Bar> hsb;
    std::shared_ptr<Viewport> rowHead;
    std::shared_ptr<Viewport> colHead;
    std::shared_ptr<AComponent> lowerLeft;
    std::shared_ptr<AComponent> lowerRight;
    std::shared_ptr<AComponent> upperLeft;
    std::shared_ptr<AComponent> upperRight;
    int vsbPolicy = 0;
    int hsbPolicy = 0;
};

}  // namespace tarsel::glint::components
