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
// image stays for the next whole redraw). A repaint of part of the area under a clip of whole
// pixels composites an image kept already there, so that each pixel is the one of the component's
// whole paint (a knob refreshed over a long connection costs the knob's area, not the
// connection's strokes); it never renders one. What the drawing depends on besides the context's
// state must be in its look.
//
// The images of all kept drawings of the process share one budget of bytes: a circuit of hundreds
// of long connections would otherwise keep hundreds of megabytes. A new image that finds the budget
// spent takes the place of those painted longest ago, as long as they have not been painted for a
// while (a second); where every kept image is in use, the new drawing is drawn directly instead, so
// that a redraw of more than the budget holds never renders every image anew in turn. Painting is for the
// GUI thread; a kept drawing may be destroyed on any thread (the account has a lock of its own).
//
// Where this sits among the kept pixels, and which redraw each of them serves: KeptPicture.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Dash.h"
#include "tarsel/glint/Font.h"
#include "tarsel/glint/ImageRuns.h"

struct _cairo;

namespace tarsel::glint {

class CairoDrawContext;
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

    /// The state of a cairo context that a drawing starts from: its paints, line and fill
    /// settings, font, antialiasing and operator.
    struct Start {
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
        int op = 0;

        /// The state of the context, whose innermost cairo context is `cr`.
        static Start of(IDrawContext& context, _cairo* cr);
        /// Exactly the same state (a NaN never matches).
        bool same(const Start& other) const;
        /// Gives a new context on an image this state, with the paints of `from` (the context it
        /// was read from), so that drawing there starts as it would on `from`.
        void startOn(const CairoDrawContext& from, IDrawContext& on) const;
    };

    /// The most pixels of an image kept (256 KB); larger drawings are drawn directly.
    static constexpr double maxPixels = 65536;
    /// The most bytes that the images of every kept drawing of the process take together by
    /// default (16 MiB): beyond it the images painted longest ago are dropped, to be rendered
    /// again when they are painted next.
    static constexpr std::size_t defaultBudget = std::size_t{16} << 20;
    /// An image painted within this time is in use: it is not dropped to make room for another.
    static constexpr std::chrono::milliseconds defaultInUse{1000};

    /// While one lives, the images that kept drawings let go of (dropped for the budget, drawn
    /// anew, or of a drawing destroyed) are released only once the last of them ends: a
    /// recording of their paints may be replayed on other threads meanwhile, and releasing an
    /// image finishes it. Any thread.
    class HeldImages {
    public:
        HeldImages();
        ~HeldImages();
        HeldImages(const HeldImages&) = delete;
        HeldImages& operator=(const HeldImages&) = delete;
    };

    KeptDrawing() = default;
    ~KeptDrawing();
    /// A copy keeps nothing of its own yet: it renders at its first paint.
    KeptDrawing(const KeptDrawing&) {}
    KeptDrawing& operator=(const KeptDrawing& other);

    /// Draws what `draw` draws on a context over the area (0, 0, width, height) of the context's
    /// user space: from the kept image when the look, the position and the state are those it was
    /// rendered for, else into a new image that is kept (or directly, where an image would not give
    /// the same pixels).
    void paint(const std::shared_ptr<IDrawContext>& context, double width, double height, Look look, const Draw& draw);
    /// Forgets the image: the next paint renders anew.
    void clear();
    /// Whether an image is kept; how many images were rendered so far.
    bool isKept() const;
    int renderCount() const { return renders; }
    /// The bytes of the kept image (0 without one).
    std::size_t bytes() const;

    /// The bytes that every kept image of the process takes now, and the most they may take.
    static std::size_t keptBytes();
    static std::size_t budget();
    /// A new budget and time of use; images beyond the budget are dropped at once, those painted
    /// longest ago first.
    static void setBudget(std::size_t bytes, std::chrono::milliseconds inUse = defaultInUse);

private:
    /// The context's state that a drawing starts from, and where on the pixels it lies.
    struct State {
        Start start;
        double phaseX = 0;  // where the area's origin lies within its first pixel
        double phaseY = 0;
        double areaWidth = 0;  // the area drawn, which is the image's clip
        double areaHeight = 0;
        int width = 0;  // the image's size in pixels
        int height = 0;
    };
    friend struct KeptImages;

    static bool sameLook(const Look& a, const Look& b);
    static bool sameState(const State& a, const State& b);
    /// Whether an image of `size` bytes fits the budget, once images out of use made room for it.
    bool roomFor(std::size_t size);
    /// Hands the new image to the process's account (this drawing becomes the one painted last)
    /// and drops the images painted longest ago beyond the budget.
    void keep(std::shared_ptr<ISurface> made, std::size_t size);
    /// This drawing was painted from its image: it becomes the one painted last.
    void touch();

    Look keptLook;
    State keptState;
    std::shared_ptr<const ImageRuns> runs;  // of the image last rendered (GUI thread); lists share it
    int renders = 0;
    // Under the account's lock: the image, its size and the drawing's place in the list of kept
    // images, from the one painted last (`newer` empty) to the one painted longest ago.
    std::shared_ptr<ISurface> image;
    std::size_t imageBytes = 0;
    std::chrono::steady_clock::time_point lastPainted;
    KeptDrawing* newer = nullptr;
    KeptDrawing* older = nullptr;
};

}  // namespace tarsel::glint
