#include "tarsel/glint/components/Viewport.h"

#include <algorithm>
#include <cmath>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/ViewportLayout.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components {

namespace {

/// The shift that brings the span [position, position + length) into [0, parentSize).
double adjustment(double parentSize, double length, double position) {
    if (position >= 0 && position + length <= parentSize) return 0;
    if (position <= 0 && position + length >= parentSize) return 0;
    if (position > 0 && length <= parentSize) return parentSize - position - length;
    if ((position >= 0 && length >= parentSize) || (position <= 0 && length <= parentSize)) return -position;
    if (position < 0 && length >= parentSize) return parentSize - position - length;
    return 0;
}

Rectangle viewportOverlap(const Rectangle& a, const Rectangle& b) {
    const double left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return Rectangle(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
}

}  // namespace

std::shared_ptr<Viewport> Viewport::create() { return AComponent::create<Viewport>(); }

Viewport::Viewport() : lastPaintPosition(UNSET_VALUE, UNSET_VALUE) {
    setName("Viewport");
    setLayout(createLayoutManager());
    setOpaque(true);
}

Viewport::~Viewport() = default;

std::shared_ptr<ui::AComponentUI> Viewport::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<Viewport>() : nullptr;
}

Rectangle Viewport::getInsets() { return Rectangle(0, 0, 0, 0); }

void Viewport::setBorder(std::shared_ptr<IBorder>) {}

void Viewport::setBounds(const Rectangle& r) {
    const bool sizeChanged = r.width != getWidth() || r.height != getHeight();
    if (sizeChanged) backingStoreImage.reset();
    AContainer::setBounds(r);
    if (sizeChanged) fireStateChanged();
}

// ---- the view ---------------------------------------------------------------------------------------

std::shared_ptr<AComponent> Viewport::getView() const { return getComponentCount() == 0 ? nullptr : getComponent(0); }

void Viewport::addView(std::shared_ptr<AComponent> component) { setView(std::move(component)); }

void Viewport::setView(std::shared_ptr<AComponent> component) {
    for (std::size_t n = getComponentCount(); n > 0; --n) remove(getComponent(n - 1));
    isViewSizeSet = false;
    if (component) addImpl(ComponentRef(component), -1, nullptr);
    if (hasHadValidView) {
        fireStateChanged();
    } else if (component) {
        hasHadValidView = true;
    }
    revalidate();
    redraw();
}

Point2D Viewport::getViewLocation() const {
    std::shared_ptr<AComponent> view = getView();
    return view ? view->getLocation() : Point2D(0, 0);
}

Point2D Viewport::getViewPosition() const {
    std::shared_ptr<AComponent> view = getView();
    if (!view) return Point2D(0, 0);
    return Point2D(-view->getX(), -view->getY());
}

Rectangle Viewport::getViewRect() const {
    const Point2D p = getViewPosition();
    const Dimension e = getExtentSize();
    return Rectangle(p.x(), p.y(), e.width, e.height);
}

Dimension Viewport::getViewSize() {
    std::shared_ptr<AComponent> view = getView();
    if (!view) return Dimension(0, 0);
    return isViewSizeSet ? view->getSize() : view->getPreferredSize();
}

void Viewport::setViewSize(const Dimension& size) {
    std::shared_ptr<AComponent> view = getView();
    if (!view) return;
    const Dimension now = view->getSize();
    if (size.width == now.width && size.height == now.height) return;
    scrollUnderway = false;
    view->setSize(size);
    isViewSizeSet = true;
    fireStateChanged();
}

Dimension Viewport::getExtentSize() const { return getSize(); }

void Viewport::setExtentSize(const Dimension& size) {
    const Dimension now = getExtentSize();
    if (size.width == now.width && size.height == now.height) return;
    setSize(size);
    fireStateChanged();
}

void Viewport::setViewPosition(const Point2D& p) {
    std::shared_ptr<AComponent> view = getView();
    if (!view) return;
    const double x = -p.x(), y = -p.y();
    if (x == view->getX() && y == view->getY()) return;
    scrollUnderway = true;
    view->setLocation(x, y);
    revalidate();
    fireStateChanged();
}

Dimension Viewport::toViewCoordinates(const Dimension& size) const { return size; }

Point2D Viewport::toViewCoordinates(const Point2D& p) const { return p; }

void Viewport::fireStateChanged() { ChangeSender::notifyListeners(this, ChangeEvent{this}); }

std::shared_ptr<ALayoutManager> Viewport::createLayoutManager() { return ViewportLayout::getSharedInstance(); }

bool Viewport::isBackingStoreEnabled() const { return scrollMode == BACKING_STORE_MODE; }

std::string Viewport::getSpareText() const { return {}; }

int Viewport::getScrollMode() const { return scrollMode; }

void Viewport::setScrollMode(int mode) {
    scrollMode = mode;
    backingStore = mode == BACKING_STORE_MODE;
}

void Viewport::scrollRectToVisible(const Rectangle& r) {
    std::shared_ptr<AComponent> view = getView();
    if (!view) return;
    if (!view->isValid()) {
        if (std::shared_ptr<AContainer> root = getValidateRoot()) {
            root->validate();
            if (std::shared_ptr<RedrawManager> manager = RedrawManager::currentManager(AComponent::getPtr()))
                manager->removeInvalidComponent(root);
        }
    }
    const double dx = adjustment(getWidth(), r.width, r.x);
    const double dy = adjustment(getHeight(), r.height, r.y);
    if (dx == 0 && dy == 0) return;
    const Point2D start = getViewPosition();
    const Dimension s = view->getSize();
    const Dimension e = getExtentSize();
    double px = start.x() - dx, py = start.y() - dy;
    if (view->isValid()) {
        if (px + e.width > s.width)
            px = std::max(s.width - e.width, 0.0);
        else if (px < 0)
            px = 0;
        if (py + e.height > s.height)
            py = std::max(s.height - e.height, 0.0);
        else if (py < 0)
            py = 0;
    }
    if (px != start.x() || py != start.y()) {
        setViewPosition(Point2D(px, py));
        scrollUnderway = false;
    }
}

bool Viewport::computeBlit(Coordinate dx, Coordinate dy, Point2D& blitFrom, Point2D& blitTo, Dimension& blitSize,
                           Rectangle& blitPaint) {
    const Dimension e = getExtentSize();
    if (dx == 0 && dy != 0 && std::abs(dy) < e.height) {
        if (dy < 0) {
            blitFrom = Point2D(0, -dy);
            blitTo = Point2D(0, 0);
            blitPaint = Rectangle(0, e.height + dy, e.width, std::abs(dy));
        } else {
            blitFrom = Point2D(0, 0);
            blitTo = Point2D(0, dy);
            blitPaint = Rectangle(0, 0, e.width, std::abs(dy));
        }
        blitSize = Dimension(e.width, e.height - std::abs(dy));
        return true;
    }
    if (dy == 0 && dx != 0 && std::abs(dx) < e.width) {
        if (dx < 0) {
            blitFrom = Point2D(-dx, 0);
            blitTo = Point2D(0, 0);
            blitPaint = Rectangle(e.width + dx, 0, std::abs(dx), e.height);
        } else {
            blitFrom = Point2D(0, 0);
            blitTo = Point2D(dx, 0);
            blitPaint = Rectangle(0, 0, std::abs(dx), e.height);
        }
        blitSize = Dimension(e.width - std::abs(dx), e.height);
        return true;
    }
    return false;
}

// ---- painting --------------------------------------------------------------------------------------

void Viewport::draw(std::shared_ptr<IDrawContext> context) {
    const double W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0 || !context) return;
    std::shared_ptr<AComponent> view = getView();
    if (!backingStore || !view || paintingAsContainer) {
        AContainer::draw(context);
        if (!paintingAsContainer) lastPaintPosition = getViewLocation();
        return;
    }
    const Rectangle vb = view->getBounds();
    auto g = std::make_shared<ScratchGraphics>(context);
    if (!isOpaque()) g->clip(Rectangle(0, 0, vb.width, vb.height));
    const Rectangle whole(0, 0, W, H);
    if (!backingStoreImage) {
        try {
            backingStoreImage = CairoGlintFactory::getInstance().createImageSurface(static_cast<int>(std::trunc(W)),
                                                                                    static_cast<int>(std::trunc(H)));
        } catch (const std::exception&) {
            backingStoreImage.reset();
        }
        if (!backingStoreImage) {
            setScrollMode(BLIT_MODE);  // for good: this paint is skipped
            return;
        }
        // A new store is painted whole, so that later copies only ever move painted pixels.
        paintViaBackingStore(g, whole);
    } else if (!scrollUnderway || lastPaintPosition == getViewLocation()) {
        paintViaBackingStore(g, g->clipExtents());
    } else {
        const Point2D now = getViewLocation();
        const double dx = now.x() - lastPaintPosition.x(), dy = now.y() - lastPaintPosition.y();
        Point2D from, to;
        Dimension size;
        Rectangle strip;
        if (!computeBlit(dx, dy, from, to, size, strip)) {
            paintViaBackingStore(g, whole);
        } else {
            std::shared_ptr<IDrawContext> b = backingStoreContext(g, whole);
            b->copyAreaTo(b, Rectangle(from.x(), from.y(), size.width, size.height), to);
            paintStrip(b, viewportOverlap(vb, strip));
            g->drawSurface(backingStoreImage, 1.0);
        }
    }
    lastPaintPosition = getViewLocation();
    scrollUnderway = false;
}

std::shared_ptr<IDrawContext> Viewport::backingStoreContext(const std::shared_ptr<IDrawContext>& g,
                                                            const Rectangle& clip) {
    std::shared_ptr<IDrawContext> b = CairoGlintFactory::getInstance().createContext(backingStoreImage);
    b->setFillColor(g->getFillColor());
    b->setStrokeColor(g->getStrokeColor());
    b->setFont(g->getCurrentFont());
    if (std::isfinite(clip.x) && std::isfinite(clip.width)) b->clip(clip);
    return b;
}

void Viewport::paintViaBackingStore(const std::shared_ptr<IDrawContext>& g, const Rectangle& clip) {
    std::shared_ptr<IDrawContext> b = backingStoreContext(g, clip);
    AContainer::draw(b);
    g->drawSurface(backingStoreImage, 1.0);
}

void Viewport::paintStrip(const std::shared_ptr<IDrawContext>& b, const Rectangle& r) {
    if (!(r.width > 0) || !(r.height > 0)) return;
    std::shared_ptr<AComponent> me = AComponent::getPtr();
    std::shared_ptr<RedrawManager> manager = RedrawManager::currentManager(me);
    if (!manager) return;
    paintingAsContainer = true;
    try {
        manager->paint(me, me, b, r);
    } catch (...) {
        paintingAsContainer = false;
        throw;
    }
    paintingAsContainer = false;
}

}  // namespace tarsel::glint::components
