// The window through which a larger component, the view, is seen. The viewport has one child, the
// view; the part of the view that shows is the viewport's own rectangle (the extent), and the view
// position is the point of the view at the viewport's top-left corner (the view's location
// negated). Every change of position, extent or view size is announced as ChangedEvent<Viewport>.
// Where the view goes is decided by the shared ViewportLayout.
//
// Painting: directly like any container (scroll mode 1, the default), or through an off-screen
// backing store of the extent (scroll mode 2): after a scroll by less than the extent along one
// axis, the part that stays visible is copied inside the store and only the uncovered strip is
// painted (through the redraw manager's paint), then the store is drawn onto the window.
#pragma once

#include <memory>
#include <string>

#include "tarsel/com/events/ChangedEvent.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/components/AContainer.h"

namespace tarsel::glint {
class ISurface;
}

namespace tarsel::glint::components {

class Viewport : public AContainer,
                 public tarsel::com::events::EventSender<tarsel::com::events::ChangedEvent<Viewport>> {
public:
    using ChangeEvent = tarsel::com::events::ChangedEvent<Viewport>;
    using ChangeSender = tarsel::com::events::EventSender<ChangeEvent>;

    static constexpr int BLIT_MODE = 1;
    static constexpr int BACKING_STORE_MODE = 2;

    /// Named "Viewport", opaque, laid out by the shared ViewportLayout, in scroll mode 1.
    static std::shared_ptr<Viewport> create();

    // ---- component operations ----------------------------------------------------------------
    /// Directly, or through the backing store in scroll mode 2 (see above).
    void draw(std::shared_ptr<IDrawContext> context) override;
    /// The delegate registered for exactly Viewport.
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    ~Viewport() override;
    /// Always zero: a viewport has no border.
    Rectangle getInsets() override;
    using AComponent::setBounds;
    /// Drops the backing store when the size changes and then announces the change.
    void setBounds(const Rectangle& r) override;
    /// Ignored.
    void setBorder(std::shared_ptr<IBorder> border) override;
    /// Scrolls the least distance that brings `r` (in the viewport's coordinates) into the extent,
    /// kept inside the view while the view is valid.
    void scrollRectToVisible(const Rectangle& r) override;

    // ---- the viewport's own operations ---------------------------------------------------------
    /// The same as setView.
    virtual void addView(std::shared_ptr<AComponent> component);
    /// The copy that a scroll by (dx, dy) allows: true for a move along one axis by less than the
    /// extent, with the area that stays visible (from, to, size) and the strip to repaint; false
    /// (outputs untouched) for diagonal moves, no move, or a move of the whole extent.
    virtual bool computeBlit(Coordinate dx, Coordinate dy, Point2D& blitFrom, Point2D& blitTo, Dimension& blitSize,
                             Rectangle& blitPaint);
    /// The process-wide ViewportLayout.
    virtual std::shared_ptr<ALayoutManager> createLayoutManager();
    virtual void fireStateChanged();
    virtual bool isBackingStoreEnabled() const;
    virtual std::string getSpareText() const;
    /// The viewport's own size.
    virtual Dimension getExtentSize() const;
    virtual int getScrollMode() const;
    /// The first child; empty when there is none.
    virtual std::shared_ptr<AComponent> getView() const;
    /// The view's location negated; (0, 0) without a view.
    virtual Point2D getViewPosition() const;
    /// The view position and the extent size.
    virtual Rectangle getViewRect() const;
    /// The view's preferred size, or its actual size after setViewSize; (0, 0) without a view.
    virtual Dimension getViewSize();
    virtual void setExtentSize(const Dimension& size);
    /// No repaint, no event.
    virtual void setScrollMode(int mode);
    /// Replaces every child by the view (none for an empty one); the first view set is not
    /// announced, every later one is.
    virtual void setView(std::shared_ptr<AComponent> component);
    /// Moves the view so that `p` of it shows at the top-left corner; announces a move.
    virtual void setViewPosition(const Point2D& p);
    /// Resizes the view when the size differs, and announces it.
    virtual void setViewSize(const Dimension& size);
    virtual Dimension toViewCoordinates(const Dimension& size) const;
    virtual Point2D toViewCoordinates(const Point2D& p) const;

    /// The view's location (not negated); (0, 0) without a view.
    Point2D getViewLocation() const;
    /// The backing store image (scroll mode 2, after the first paint).
    std::shared_ptr<ISurface> getBackingStoreImage() const { return backingStoreImage; }
    ChangeSender& changeEvents() { return *this; }

protected:
    friend class AComponent;
    Viewport();

private:
    /// A context on the backing store, with g's colours and font, clipped to `clip`.
    std::shared_ptr<IDrawContext> backingStoreContext(const std::shared_ptr<IDrawContext>& g, const Rectangle& clip);
    /// Paints as a container into the backing store, then draws the store onto g.
    void paintViaBackingStore(const std::shared_ptr<IDrawContext>& g, const Rectangle& clip);
    /// Paints the container part of `r` into `b` through the redraw manager.
    void paintStrip(const std::shared_ptr<IDrawContext>& b, const Rectangle& r);

    bool isViewSizeSet = false;
    Point2D lastPaintPosition;
    std::shared_ptr<ISurface> backingStoreImage;
    int scrollMode = BLIT_MODE;
    bool backingStore = false;
    bool hasHadValidView = false;
    bool scrollUnderway = false;
    bool paintingAsContainer = false;  // the redraw manager paints a strip of the store
};

}  // namespace tarsel::glint::components
