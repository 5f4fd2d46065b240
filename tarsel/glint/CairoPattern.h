// The cairo patterns. Each owns one cairo pattern through a shared pointer; the drawing context
// paints with a fresh copy of that pointer (getCairoPatternRef), because opacity changes of
// solid and gradient patterns replace the cairo pattern.
#pragma once

#include <memory>

#include <cairo.h>

#include "tarsel/glint/IPattern.h"

namespace tarsel::glint {

class CairoSurface;

class CairoPatternBase : public virtual IPattern {
public:
    using CairoPatternPtr = std::shared_ptr<cairo_pattern_t>;

    /// Opacity 1 and the identity matrix.
    explicit CairoPatternBase(CairoPatternPtr pattern);
    ~CairoPatternBase() override = default;

    /// Stores the value and nothing else; the kinds that paint with it override this.
    void setOpacity(const double& opacity) override;
    double getOpacity() const override;
    void setMatrix(const tarsel::math::Matrix3& m) override;
    tarsel::math::Matrix3 getMatrix() const override;
    void setExtend(Extend extend) override;
    Extend getExtend() const override;

    /// A copy of the pointer to the cairo pattern painted with now.
    CairoPatternPtr getCairoPatternRef() const { return pattern; }

    /// Wraps a new cairo pattern so that the last holder destroys it.
    static CairoPatternPtr wrap(cairo_pattern_t* pattern);

protected:
    void replaceCairoPattern(CairoPatternPtr replacement) { pattern = std::move(replacement); }

    double opacity = 1.0;

private:
    CairoPatternPtr pattern;
};

class CairoSolidPattern : public CairoPatternBase, public virtual ISolidPattern {
public:
    explicit CairoSolidPattern(CairoPatternPtr pattern) : CairoPatternBase(std::move(pattern)) {}
    static std::shared_ptr<CairoSolidPattern> create(const ColorRGBA& color);

    /// The opacity becomes the colour's alpha (it replaces it, it does not multiply it).
    void setOpacity(const double& opacity) override;
    ColorRGBA getColor() const override { return getSolidColor(); }
    ColorRGBA getSolidColor() const override;
};

/// The colour stops and the opacity of linear and radial gradients. The stops are kept as they
/// were added: the opacity scales their alphas each time it changes, so opacities never compound
/// and going back to an earlier opacity gives back the earlier colours.
class CairoGradientPattern : public CairoPatternBase, public virtual IGradient {
public:
    explicit CairoGradientPattern(CairoPatternPtr pattern) : CairoPatternBase(std::move(pattern)) {}

    /// When the value differs: store it and rebuild the cairo pattern (applyOpacity).
    void setOpacity(const double& opacity) override;
    ColorRGBA getColor() const override { return UNSET_COLOR; }

    void getColorStops(ColorStops& out, int from = 0, int to = INT_MAX) const override;
    void addColorStops(const ColorStops& stops) override;
    void addColorStop(const ColorRGBA& color, const double& offset) override;
    void addColorStop(const ColorStop& stop) override;
    int getNumberOfColorStops() const override;
    ColorStop getColorStop(int index) const override;

protected:
    /// A new cairo gradient of the same kind and geometry, without stops.
    virtual CairoPatternPtr createSameGeometry() const = 0;
    /// Rebuilds the cairo pattern with the stops' alphas scaled by the opacity; the matrix and
    /// the extend carry over.
    virtual void applyOpacity();

private:
    ColorStops addedStops;
};

class CairoLinearPattern : public CairoGradientPattern, public virtual ILinearPattern {
public:
    explicit CairoLinearPattern(CairoPatternPtr pattern) : CairoGradientPattern(std::move(pattern)) {}
    static std::shared_ptr<CairoLinearPattern> create(const Point2D& start, const Point2D& end);

    Points getLinearPoints() const override;

protected:
    CairoPatternPtr createSameGeometry() const override;
};

class CairoRadialPattern : public CairoGradientPattern, public virtual IRadialPattern {
public:
    explicit CairoRadialPattern(CairoPatternPtr pattern) : CairoGradientPattern(std::move(pattern)) {}
    static std::shared_ptr<CairoRadialPattern> create(const Point2D& centre0, double radius0, const Point2D& centre1,
                                                      double radius1);

    Circles getRadialCircles() const override;

protected:
    CairoPatternPtr createSameGeometry() const override;
};

class CairoSurfacePattern : public CairoPatternBase, public virtual ISurfacePattern {
public:
    explicit CairoSurfacePattern(CairoPatternPtr pattern) : CairoPatternBase(std::move(pattern)) {}
    /// Empty for an empty surface or one that is not a cairo surface. The pattern keeps the
    /// surface object alive (its destructor finishes the cairo surface).
    static std::shared_ptr<CairoSurfacePattern> create(std::shared_ptr<ISurface> surface);
    /// Releases the surface before the cairo pattern.
    ~CairoSurfacePattern() override;

    ColorRGBA getColor() const override { return UNSET_COLOR; }
    std::shared_ptr<ISurface> getSurface() const override;

private:
    std::shared_ptr<CairoSurface> surface;
};

}  // namespace tarsel::glint
