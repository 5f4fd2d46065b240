// A drawing kept as an image: what a delegate draws for one component, rendered once into an
// image of the pixels the component covers and afterwards composited from it, for as long as all
// it depends on stays the same: the caller's look (its key), the sub-pixel position on the target
// and the state of the context it starts from (paints, line and fill settings, font, antialiasing).
// A redraw of many small components (pins, knobs, flags) then costs one copy each instead of their
// strokes, fills and texts.
//
// The image holds the drawing's coverage at the same sub-pixel position under the same clip, so its
// pixels are those of drawing directly within rounding (each channel at most one step apart, where
// the drawing's own shapes overlap). It is used only where that holds: a cairo image target, a
// transformation that only translates (no device scale, whole-pixel device offset), the OVER
// operator, solid paints, no path begun, and a clip that is the area itself, as a paint walk leaves
// it for a component that it redraws whole; anywhere else the drawing is drawn directly (and the
// image stays for the next whole redraw). What the drawing depends on besides the context's state
// must be in its look.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Dash.h"
#include "tarsel/glint/Font.h"

namespace tarsel::glint {

class IDrawContext;
class ISurface;

class KeptDrawing {
public:
    /// What the drawing looks like besides the context's state: numbers, a text and the identities
    /// of objects it draws (images, patterns), compared exactly (a NaN never matches).
    struct Look {
        std::vector<double> numbers;
        std::string text;
        std::vector<const void*> objects;
    };
    using Draw = std::function<void(const std::shared_ptr<IDrawContext>&)>;

    /// The most pixels of an image kept (256 KB); larger drawings are drawn directly.
    static constexpr double maxPixels = 65536;

    /// Draws what `draw` draws on a context over the area (0, 0, width, height) of the context's
    /// user space: from the kept image when the look, the position and the state are those it was
    /// rendered for, else into a new image that is kept (or directly, where an image would not give
    /// the same pixels).
    void paint(const std::shared_ptr<IDrawContext>& context, double width, double height, Look look, const Draw& draw);
    /// Forgets the image: the next paint renders anew.
    void clear();
    /// Whether an image is kept; how many images were rendered so far.
    bool isKept() const { return image != nullptr; }
    int renderCount() const { return renders; }

private:
    /// The context's state that a drawing starts from.
    struct State {
        ColorRGBA stroke;
        ColorRGBA fill;
        bool stroked = false;  // the paints' opacities above 0
        bool filled = false;
        double strokeWidth = 0;
        int lineCap = 0;
        int lineJoin = 0;
        double miterLimit = 0;
        int fillRule = 0;
        std::shared_ptr<Dash> dash;
        std::vector<double> dashLengths;
        double dashOffset = 0;
        Font font;
        int antialias = 0;
        double tolerance = 0;
        double phaseX = 0;  // where the area's origin lies within its first pixel
        double phaseY = 0;
        double areaWidth = 0;  // the area drawn, which is the image's clip
        double areaHeight = 0;
        int width = 0;  // the image's size in pixels
        int height = 0;
    };

    static bool sameLook(const Look& a, const Look& b);
    static bool sameState(const State& a, const State& b);

    Look keptLook;
    State keptState;
    std::shared_ptr<ISurface> image;
    int renders = 0;
};

}  // namespace tarsel::glint
