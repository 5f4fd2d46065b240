// What fills and strokes are painted with: a solid colour, a linear or radial gradient, or a
// surface. Every pattern starts with opacity 1, the identity matrix and cairo's default extend.
#pragma once

#include <climits>
#include <memory>
#include <vector>

#include <boost/tuple/tuple.hpp>
#include <boost/tuple/tuple_comparison.hpp>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/math/Matrix.h"

namespace tarsel::glint {

class ISurface;

/// A gradient stop: the colour, then the offset from 0 to 1.
using ColorStop = boost::tuple<ColorRGBA, double>;
using ColorStops = std::vector<ColorStop>;

class IPattern {
public:
    /// What is painted outside the pattern's own area.
    enum Extend { EXTEND_NONE = 0, EXTEND_REPEAT = 1, EXTEND_REFLECT = 2, EXTEND_PAD = 3 };

    virtual void setOpacity(const double& opacity) = 0;
    virtual double getOpacity() const = 0;
    virtual ~IPattern() = default;
    /// Only a 3 by 3 matrix is taken; any other size leaves the matrix unchanged.
    virtual void setMatrix(const tarsel::math::Matrix3& m) = 0;
    virtual tarsel::math::Matrix3 getMatrix() const = 0;
    /// A value outside the four kinds means EXTEND_NONE.
    virtual void setExtend(Extend extend) = 0;
    virtual Extend getExtend() const = 0;
    /// The colour of a solid pattern; UNSET_COLOR for every other kind.
    virtual ColorRGBA getColor() const = 0;
    /// The rectangle of the pattern's own geometry; all +infinity for solid and surface patterns.
    virtual Rectangle getBounds() const = 0;

    /// Another name of getBounds.
    Rectangle getBoundingBox() const { return getBounds(); }
};

class IGradient {
public:
    virtual ~IGradient() = default;
    /// Appends the stops with indexes from..to-1 (to == INT_MAX: up to the last) to out, which
    /// is not cleared. Indexes are clamped to the stops present: out of range appends nothing.
    virtual void getColorStops(ColorStops& out, int from = 0, int to = INT_MAX) const = 0;
    virtual void addColorStops(const ColorStops& stops) = 0;
    virtual void addColorStop(const ColorRGBA& color, const double& offset) = 0;
    virtual void addColorStop(const ColorStop& stop) = 0;
    virtual int getNumberOfColorStops() const = 0;
    /// Throws std::out_of_range for an index that is not below the number of stops.
    virtual ColorStop getColorStop(int index) const = 0;
};

class ISolidPattern : public virtual IPattern {
public:
    virtual ColorRGBA getSolidColor() const = 0;
    Rectangle getBounds() const override { return Rectangle::unset(); }
};

class ILinearPattern : public virtual IPattern, public virtual IGradient {
public:
    struct Points {
        Point2D start;
        Point2D end;
    };
    virtual Points getLinearPoints() const = 0;
    /// From the start point to the end point, not normalised (width or height may be negative).
    Rectangle getBounds() const override;
};

class IRadialPattern : public virtual IPattern, public virtual IGradient {
public:
    struct Circles {
        Point2D centre0;
        double radius0 = 0.0;
        Point2D centre1;
        double radius1 = 0.0;
    };
    virtual Circles getRadialCircles() const = 0;
    /// (0, 0, 2 radius1, 2 radius1), whatever the centres are.
    Rectangle getBounds() const override;
};

class ISurfacePattern : public virtual IPattern {
public:
    virtual std::shared_ptr<ISurface> getSurface() const = 0;
    Rectangle getBounds() const override { return Rectangle::unset(); }
};

}  // namespace tarsel::glint
