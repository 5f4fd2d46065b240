// The base of the objects whose element can be a paint (gradients and patterns): url(#id) fills
// and strokes take the pattern it makes once the document is complete.
#pragma once

#include <memory>

#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/svg/SvgObject.h"

namespace tarsel::glint::svg {

class SvgPatternBase : public SvgObject {
public:
    ~SvgPatternBase() override = default;
    /// A new paint; empty when the object cannot make one.
    virtual std::shared_ptr<IPattern> createPattern() = 0;

protected:
    SvgPatternBase() = default;
};

}  // namespace tarsel::glint::svg
