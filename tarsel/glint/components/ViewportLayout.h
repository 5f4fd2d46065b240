// The layout manager of every viewport, one for the process: it sizes the view (stretching a
// view smaller than the extent when it sits at its origin, following a scrollable view's wish to
// track the viewport's width or height) and keeps the view position inside it horizontally.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/ALayoutManager.h"

namespace tarsel::glint::components {

class ViewportLayout : public ALayoutManager {
public:
    static std::shared_ptr<ViewportLayout> getSharedInstance();

    ~ViewportLayout() override;
    void addLayoutComponent(const ComponentRef& component, tarsel::com::ArbitraryPtr constraints) override;
    void layoutContainer(std::shared_ptr<AContainer> container) override;
    /// Always 4 by 4.
    Dimension minimumLayoutSize(std::shared_ptr<AContainer> container) override;
    /// A scrollable view's preferred viewport size, another view's preferred size; (0, 0) without.
    Dimension preferredLayoutSize(std::shared_ptr<AContainer> container) override;
    void removeLayoutComponent(std::shared_ptr<AComponent> component) override;
    std::string toString() const override;

    ViewportLayout() = default;
};

}  // namespace tarsel::glint::components
