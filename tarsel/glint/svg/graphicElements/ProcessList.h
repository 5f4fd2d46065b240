// The entries of a scene graph's process list: one draw entry per element reachable from the
// root, and one restore entry after the subtree of each element with children. Drawing plays
// the list from its back to its front.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/IDrawable.h"
#include "tarsel/glint/Shape.h"
#include "tarsel/glint/svg/graphicElements/Style.h"
#include "tarsel/math/Matrix.h"

namespace tarsel::glint::svg::graphicElements {

class IProcessListObject {
public:
    virtual void perform(std::shared_ptr<IDrawContext> context) = 0;
    /// What the entry does when its drawable is hidden.
    virtual void skip(std::shared_ptr<IDrawContext> context) = 0;
    virtual std::string toString() const = 0;
    virtual ~IProcessListObject() = default;
    virtual std::shared_ptr<IDrawable> getDrawable() const { return nullptr; }
};

using ProcessList = std::list<std::shared_ptr<IProcessListObject>>;

/// Restores the context state saved by the draw entry of an element with children.
class RestoreContextState : public IProcessListObject {
public:
    void perform(std::shared_ptr<IDrawContext> context) override { context->restore(); }
    void skip(std::shared_ptr<IDrawContext> context) override { perform(std::move(context)); }
    std::string toString() const override { return "RestoreContextState"; }
};

/// The matrices that gradient paints had before they were first mapped onto a shape, so that
/// every mapping starts from the paint's own matrix. One per scene graph.
class PatternMatrices {
public:
    tarsel::math::Matrix3 originalOf(const std::shared_ptr<IPattern>& pattern);
    /// The matrix the pattern had before its first mapping; empty when it was never mapped.
    std::optional<tarsel::math::Matrix3> recorded(const std::shared_ptr<IPattern>& pattern) const;

private:
    std::map<const IPattern*, std::pair<std::weak_ptr<IPattern>, tarsel::math::Matrix3>> originals;
};

class ProcessDrawable : public IProcessListObject {
public:
    static std::shared_ptr<IProcessListObject> create(std::shared_ptr<IDrawable> drawable, bool restore,
                                                      std::shared_ptr<Style> style,
                                                      std::shared_ptr<tarsel::math::Matrix3> transformation,
                                                      std::shared_ptr<PatternMatrices> patterns = nullptr);

    /// Saves, applies the own transformation and Style, draws (a shape filled and stroked with
    /// its gradients mapped onto its path), and restores when it is a leaf. The state is
    /// restored on every way out of a leaf.
    void perform(std::shared_ptr<IDrawContext> context) override;
    /// Only saves, for an element with children (their restore entry follows).
    void skip(std::shared_ptr<IDrawContext> context) override;
    std::string toString() const override;
    std::shared_ptr<IDrawable> getDrawable() const override { return drawable; }

    /// The box of the element in the coordinates of the whole drawing, grown by half the stroke
    /// width; also applies the entry's state changes to the context as drawing would.
    Rectangle getBoundingBox(std::shared_ptr<IDrawContext> context);

    /// False when the own transformation is singular or not finite: such an element is not drawn.
    bool isDrawable() const;
    bool restoresState() const { return restore; }

private:
    ProcessDrawable() = default;
    void fillAndStroke(tarsel::glint::Shape& shape, const std::shared_ptr<IDrawContext>& context);
    void mapPattern(const std::shared_ptr<IPattern>& pattern, const std::shared_ptr<IDrawContext>& context);

    std::shared_ptr<IDrawable> drawable;
    bool restore = false;
    std::shared_ptr<Style> style;
    std::shared_ptr<IPattern> cachedFillPattern;
    std::shared_ptr<IPattern> cachedStrokePattern;
    std::shared_ptr<tarsel::math::Matrix3> transformation;
    std::shared_ptr<PatternMatrices> patterns;
};

}  // namespace tarsel::glint::svg::graphicElements
