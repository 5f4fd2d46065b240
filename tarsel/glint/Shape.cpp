/*
 * Turns a subclass's outline into painted pixels, building it once for both paints.
 */
#include "tarsel/glint/Shape.h"

#include "tarsel/glint/IDrawContext.h"

namespace tarsel::glint {

void Shape::draw(std::shared_ptr<IDrawContext> context) {
    const bool filled = context->isFilled();
    const bool stroked = context->isStroked();
    if (!filled && !stroked) return;
    buildPath(context);
    if (filled) {
        // A plain fill would consume the path and leave the stroke nothing.
        if (stroked)
            context->fillPreserve();
        else
            context->fill();
    }
    if (stroked) context->stroke();
}

}  // namespace tarsel::glint
