#include "tarsel/glint/svg/graphicElements/DrawingLimits.h"

#include <algorithm>
#include <cmath>

#include "tarsel/glint/IDrawContext.h"

namespace tarsel::glint::svg::graphicElements {

double deviceLength(const IDrawContext& context, double length) {
    // The images of the two unit vectors bound the matrix's largest stretch (its Frobenius norm).
    Point2D ex(1.0, 0.0);
    Point2D ey(0.0, 1.0);
    context.userToDeviceDistance(ex);
    context.userToDeviceDistance(ey);
    const double stretch = std::sqrt(ex.x() * ex.x() + ex.y() * ex.y() + ey.x() * ey.x() + ey.y() * ey.y());
    const double result = std::abs(length) * stretch;
    return std::isnan(result) ? HUGE_VAL : result;
}

bool boundRadii(const IDrawContext& context, double& rx, double& ry) {
    const double stretch = deviceLength(context, 1.0);
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(stretch)) return false;
    if (stretch == 0.0) return true;  // a singular matrix draws nothing anyway
    const double limit = maxDeviceRadius / stretch;
    rx = std::copysign(std::min(std::abs(rx), limit), rx);
    ry = std::copysign(std::min(std::abs(ry), limit), ry);
    return true;
}

}  // namespace tarsel::glint::svg::graphicElements
