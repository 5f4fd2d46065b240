#include "tarsel/glint/components/ALayoutManager.h"

namespace tarsel::glint::components {

std::shared_ptr<ALayoutManager> ALayoutManager::getPtr() { return self.lock(); }

ALayoutManager::~ALayoutManager() = default;

void ALayoutManager::addLayoutComponent(const ComponentRef&, tarsel::com::ArbitraryPtr) {}

void ALayoutManager::layoutContainer(std::shared_ptr<AContainer>) {}

Dimension ALayoutManager::minimumLayoutSize(std::shared_ptr<AContainer>) { return Dimension::unset(); }

Dimension ALayoutManager::maximumLayoutSize(std::shared_ptr<AContainer>) { return Dimension::unset(); }

Dimension ALayoutManager::preferredLayoutSize(std::shared_ptr<AContainer>) { return Dimension::unset(); }

void ALayoutManager::removeLayoutComponent(std::shared_ptr<AComponent>) {}

void ALayoutManager::invalidateLayout(std::shared_ptr<AContainer>) {}

Coordinate ALayoutManager::getLayoutAlignmentY(std::shared_ptr<AContainer>) { return UNSET_VALUE; }

Coordinate ALayoutManager::getLayoutAlignmentX(std::shared_ptr<AContainer>) { return UNSET_VALUE; }

std::string ALayoutManager::toString() const { return "ALayoutManager"; }

}  // namespace tarsel::glint::components
