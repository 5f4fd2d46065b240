#include "tarsel/glint/components/AComponent.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/HitStrategy.h"
#include "tarsel/glint/components/IBorder.h"
#include "tarsel/glint/components/ITooltipManager.h"
#include "tarsel/glint/components/PaintWalk.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/ToString.h"
#include "tarsel/glint/components/ui/AComponentUI.h"

namespace tarsel::glint::components {

using events::HierarchyEvent;
using events::MouseEvent;
using tarsel::com::ArbitraryPtr;
using tarsel::com::lockTimeouts::thirtySeconds;

#define COMPONENT_LOCK(name, mutex) TARSEL_TIMED_LOCK(name, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse)

namespace {

constexpr Dimension maximumFallback{9999.0, 9999.0};

const Point2D& nullPoint() {
    static const Point2D point(UNSET_VALUE, UNSET_VALUE);
    return point;
}

/// Sets a flag bit for the lifetime of the scope, also when painting throws.
class FlagScope {
public:
    FlagScope(AComponent& component, unsigned bit) : component(component), bit(bit) { component.setFlag(bit, true); }
    ~FlagScope() { component.setFlag(bit, false); }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    AComponent& component;
    unsigned bit;
};

}  // namespace

AComponent::AComponent() { enableEvents(enabledEvents | MOUSE_EVENT_MASK); }

AComponent::~AComponent() = default;

// ---- drawing ------------------------------------------------------------------------------------

void AComponent::draw(std::shared_ptr<IDrawContext> context) {
    // Drawn by its container's walk, the component is in the window the walk found.
    const bool inWalk = paintWalk::takeChildMark(*this);
    if (getWidth() <= 0 || getHeight() <= 0) return;
    std::shared_ptr<IDrawContext> prepared = getComponentContext(std::move(context));
    if (!prepared) return;
    // The walk that draws the component restores the context right after: no scope of its own.
    std::shared_ptr<IDrawContext> scope = inWalk ? std::move(prepared) : std::make_shared<ScratchGraphics>(prepared);
    std::shared_ptr<RedrawManager> manager = inWalk ? nullptr : RedrawManager::currentManager(getPtr());
    if (!inWalk && !manager) return;
    Rectangle clip = scope->clipExtents();
    if (clip == Rectangle::unset()) clip = Rectangle(0, 0, getWidth(), getHeight());
    clip.width = std::min<double>(clip.width, getWidth());
    clip.height = std::min<double>(clip.height, getHeight());
    // No manager buffers (the walk's would not either): components paint straight into the
    // window's back buffer.
    if (manager && manager->isDoubleBufferingEnabled()) {
        std::shared_ptr<AComponent> me = getPtr();
        manager->paint(me, me, scope, clip);
    } else if (inWalk && !border) {
        // No border to draw after it: the delegate's paint is the last on the walk's context,
        // which the walk restores.
        {
            const paintWalk::LastPaintScope last(*this);
            paintComponent(scope);
        }
        paintBorder(scope);
    } else {
        paintComponent(scope);
        paintBorder(scope);
    }
}

Rectangle AComponent::getBoundingBox(std::shared_ptr<IDrawContext>) { return getBounds(); }

std::string AComponent::toString() const {
    // Appended piece by piece: GCC 12 sees a false out-of-bounds copy in "[" + text at -O3.
    std::string text = "[";
    text += paramString();
    text += "]";
    return text;
}

bool AComponent::rectangleIsObscured(const Rectangle&) { return false; }

std::shared_ptr<IDrawContext> AComponent::getComponentContext(std::shared_ptr<IDrawContext> context) {
    if (!context) return nullptr;
    ColorRGBA colour;
    if (!paintWalk::takeWalkForeground(*this, colour)) colour = getForegroundColor();
    context->setStrokeColor(colour);
    context->setFillColor(colour);
    context->setFont(getFont());
    return context;
}

void AComponent::paintComponent(std::shared_ptr<IDrawContext> context) {
    const bool last = paintWalk::takeLastPaint(*this);
    std::shared_ptr<ui::AComponentUI> delegate = ui;
    if (!delegate || !context) return;
    if (last) {
        delegate->update(std::move(context), getPtr());
        return;
    }
    auto scope = std::make_shared<ScratchGraphics>(std::move(context));
    delegate->update(scope, getPtr());
}

void AComponent::paintBorder(std::shared_ptr<IDrawContext> context) {
    std::shared_ptr<IBorder> own = border;
    if (!own || !context) return;
    own->paintBorder(getPtr(), std::move(context), Rectangle(0, 0, getWidth(), getHeight()));
}

void AComponent::paintChildren(std::shared_ptr<IDrawContext>) {}

void AComponent::paintToOffscreen(std::shared_ptr<IDrawContext> context, const Rectangle& r, const Point2D& farCorner) {
    FlagScope offscreen(*this, FLAG_PAINTING_OFFSCREEN);
    if (r.y + r.height < farCorner.y() || r.x + r.width < farCorner.x()) {
        FlagScope tile(*this, FLAG_PAINTING_TILE);
        if (getFlag(FLAG_REPAINTING)) {
            draw(context);
        } else {
            if (!rectangleIsObscured(r)) {
                paintComponent(context);
                paintBorder(context);
            }
            paintChildren(context);
        }
    }
}

void AComponent::paintImmediately(std::shared_ptr<IDrawContext> context) {
    std::shared_ptr<RedrawManager> manager = RedrawManager::currentManager(getPtr());
    if (!manager || !context) return;
    const Rectangle clip = context->clipExtents();
    FlagScope repainting(*this, FLAG_REPAINTING);
    std::shared_ptr<AComponent> me = getPtr();
    manager->paint(me, me, context, clip);
}

bool AComponent::isPainting() const {
    if (getFlag(FLAG_PAINTING_OFFSCREEN)) return true;
    if (!containerKind) return false;
    for (std::shared_ptr<AComponent> a = getParentComponent(); a; a = a->getParentComponent())
        if (a->getFlag(FLAG_PAINTING_OFFSCREEN)) return true;
    return false;
}

void AComponent::redraw(const Rectangle& r) {
    paintWalk::noteChange(*this, r);
    std::shared_ptr<AComponent> me = getPtr();
    if (std::shared_ptr<RedrawManager> manager = RedrawManager::currentManager(me)) manager->addDirtyRegion(me, r);
}

void AComponent::redraw() { redraw(Rectangle(0, 0, getWidth(), getHeight())); }

void AComponent::redrawParentIfNeeded(const Rectangle& oldBounds) {
    std::shared_ptr<AComponent> p = getParentComponent();
    if (!p || !isShowing()) return;
    p->redraw(oldBounds);
    redraw();
}

void AComponent::update(std::shared_ptr<IDrawContext> context) { draw(std::move(context)); }

std::shared_ptr<IDrawContext> AComponent::getDrawContext() {
    std::shared_ptr<AComponent> p = getParentComponent();
    if (!p) return nullptr;
    std::shared_ptr<IDrawContext> context = p->getDrawContext();
    if (!context) return nullptr;
    context->translate(getLocation());
    context->clip(Rectangle(0, 0, getWidth(), getHeight()));
    return context;
}

ColorRGBA AComponent::getForegroundColor() const {
    std::shared_ptr<IPattern> pattern = getForeground();
    return pattern ? pattern->getColor() : UNSET_COLOR;
}

ColorRGBA AComponent::getBackgroundColor() const {
    std::shared_ptr<IPattern> pattern = getBackground();
    return pattern ? pattern->getColor() : UNSET_COLOR;
}

// ---- look and feel, hierarchy and text form -------------------------------------------------------

std::string AComponent::paramString() const {
    using components::toString;
    std::string text = getName() + "," + toString(bounds.x) + "," + toString(bounds.y) + "," + toString(bounds.width) +
                       "x" + toString(bounds.height);
    if (!isValid()) text += ",invalid";
    if (!visible) text += ",hidden";
    if (!enabled) text += ",disabled";
    return text;
}

std::shared_ptr<ui::AComponentUI> AComponent::createUI(std::shared_ptr<ui::ALookAndFeel>) { return nullptr; }

void AComponent::setUI(std::shared_ptr<ui::AComponentUI> delegate) {
    if (!delegate) return;  // clearUI removes a delegate
    std::shared_ptr<ui::AComponentUI> old = ui;
    {
        COMPONENT_LOCK(guard, lock);
        ui = delegate;
    }
    delegate->installUI(getPtr());
    revalidate();
    redraw();
    firePropertyChange(UI_PROPERTY, old, delegate);
}

void AComponent::setUserUI(std::shared_ptr<ui::AComponentUI> delegate) {
    if (!delegate) return;
    userUISet = true;
    setUI(std::move(delegate));
}

void AComponent::installLookAndFeel(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    if (userUISet || !lookAndFeel) return;
    if (std::shared_ptr<ui::AComponentUI> delegate = createUI(std::move(lookAndFeel))) setUI(std::move(delegate));
}

void AComponent::clearUI() {
    std::shared_ptr<ui::AComponentUI> old = ui;
    {
        COMPONENT_LOCK(guard, lock);
        ui.reset();
    }
    userUISet = false;
    revalidate();
    redraw();
    firePropertyChange(UI_PROPERTY, old, std::shared_ptr<ui::AComponentUI>());
}

void AComponent::resetUI() { clearUI(); }

int AComponent::countHierarchyMembers() { return 1; }

bool AComponent::fireHierarchyEvent(int id, std::shared_ptr<AComponent> changed,
                                    std::shared_ptr<AContainer> changedParent, std::int64_t changeFlags) {
    HierarchyEvent event;
    if (id == HierarchyEvent::ANCESTOR_MOVED || id == HierarchyEvent::ANCESTOR_RESIZED)
        event.changeFlags = 0;
    else if (id == HierarchyEvent::HIERARCHY_CHANGED)
        event.changeFlags = changeFlags;
    else
        return false;
    event.source = getPtr();
    event.id = id;
    event.changed = std::move(changed);
    event.changedParent = std::move(changedParent);
    HierarchySender::notifyListeners(this, event);
    return true;
}

void AComponent::print(std::ostream& out) { out << toString() << '\n' << std::flush; }

std::shared_ptr<AContainer> AComponent::getParent() const { return parent.lock(); }

std::shared_ptr<AContainer> AComponent::getParentContainer() const { return getParent(); }

void AComponent::clearParent() {
    parent.reset();
    parentComponent.reset();
}

std::shared_ptr<AContainer> AComponent::getRootContainer() {
    // Every ancestor is a container: the outermost one is the top of the parent chain.
    std::shared_ptr<AContainer> found = containerKind ? selfContainer.lock() : nullptr;
    std::shared_ptr<AContainer> up = parent.lock();
    std::shared_ptr<AComponent> current = getParentComponent();
    while (up && current) {
        found = up;
        up = current->parent.lock();
        current = current->getParentComponent();
    }
    return found;
}

std::shared_ptr<RootPane> AComponent::getRootPane() {
    std::shared_ptr<RootPane> found;
    std::shared_ptr<AComponent> current = containerKind ? getPtr() : getParentComponent();
    for (; current; current = current->getParentComponent())
        if (std::shared_ptr<RootPane> pane = current->selfRootPane.lock()) found = pane;
    return found;
}

std::thread::id AComponent::getThreadId() {
    // The outermost window answers for the whole tree; a window answers for itself.
    std::shared_ptr<AComponent> window;
    for (std::shared_ptr<AComponent> current = getPtr(); current; current = current->getParentComponent())
        if (!current->selfWindow.expired()) window = current;
    if (!window || window.get() == this) return {};
    return window->getThreadId();
}

bool AComponent::isDisplayable() const {
    std::shared_ptr<AComponent> p = getParentComponent();
    return p ? p->isDisplayable() : false;
}

bool AComponent::isShowing() const {
    if (!visible) return false;
    std::shared_ptr<AComponent> p = getParentComponent();
    return p && p->isShowing();
}

bool AComponent::isRecursivelyVisible() const {
    std::shared_ptr<AComponent> p = getParentComponent();
    return p ? visible && p->isRecursivelyVisible() : visible;
}

void AComponent::postConstructor() {}

void AComponent::beforeDeactivation() {}

void AComponent::clientPropertyChanged(const std::string&, const ArbitraryPtr&, const ArbitraryPtr&) {}

// ---- geometry, sizes and validation ---------------------------------------------------------------

const Rectangle& AComponent::getBounds() const { return bounds; }

const Point2D& AComponent::getLocation() const { return location; }

const Coordinate& AComponent::getX() const { return location.x(); }

const Coordinate& AComponent::getY() const { return location.y(); }

Coordinate AComponent::getWidth() const { return bounds.width; }

Coordinate AComponent::getHeight() const { return bounds.height; }

Dimension AComponent::getSize() const { return {bounds.width, bounds.height}; }

bool AComponent::contains(double x, double y) { return contains(Point2D(x, y)); }

bool AComponent::contains(const Point2D& p) {
    if (std::shared_ptr<HitStrategy> strategy = hitStrategy) return strategy->contains(getPtr(), p);
    if (std::shared_ptr<ui::AComponentUI> delegate = ui) return delegate->contains(getPtr(), p);
    return p.x() >= 0 && p.x() < bounds.width && p.y() >= 0 && p.y() < bounds.height;
}

std::shared_ptr<AComponent> AComponent::getComponentAt(const Point2D& p) { return contains(p) ? getPtr() : nullptr; }

std::shared_ptr<AComponent> AComponent::getComponentAt(double x, double y) { return getComponentAt(Point2D(x, y)); }

Coordinate AComponent::getAlignmentX() { return static_cast<double>(alignmentX); }

Coordinate AComponent::getAlignmentY() { return static_cast<double>(alignmentY); }

Dimension AComponent::getMinimumSize() {
    if (std::shared_ptr<ui::AComponentUI> delegate = ui) {
        const Dimension answer = delegate->getMinimumSize(getPtr());
        if (answer != Dimension::unset()) return answer;
    }
    Dimension size = minimumSize;
    if (size == Dimension::unset() || (!minimumSizeSet && !isValid())) {
        COMPONENT_LOCK(guard, lock);
        size = getSize();
        minimumSize = size;
    }
    return size;
}

Dimension AComponent::getPreferredSize() {
    if (std::shared_ptr<ui::AComponentUI> delegate = ui) {
        const Dimension answer = delegate->getPreferredSize(getPtr());
        if (answer != Dimension::unset()) return answer;
    }
    Dimension size = preferredSize;
    if (size == Dimension::unset() || (!preferredSizeSet && !isValid())) {
        COMPONENT_LOCK(guard, lock);
        size = getSize();
        preferredSize = size;
    }
    return size;
}

Dimension AComponent::getMaximumSize() {
    if (std::shared_ptr<ui::AComponentUI> delegate = ui) {
        const Dimension answer = delegate->getMaximumSize(getPtr());
        if (answer != Dimension::unset()) return answer;
    }
    if (maximumSizeSet) return maximumSize;
    return maximumFallback;
}

bool AComponent::isMaximumSizeSet() const { return maximumSizeSet; }

bool AComponent::isMinimumSizeSet() const { return minimumSizeSet; }

bool AComponent::isPreferredSizeSet() const { return preferredSizeSet; }

Coordinate AComponent::getBaseline(Coordinate width, Coordinate height) {
    if (width < 0 || height < 0)
        TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "Width and height must be >= 0");
    if (std::shared_ptr<ui::AComponentUI> delegate = ui)
        return static_cast<double>(delegate->getBaseline(getPtr(), width, height));
    return -1.0;
}

Rectangle AComponent::getInsets() {
    if (std::shared_ptr<IBorder> own = border) return own->getBorderInsets(getPtr());
    return {};
}

Point2D AComponent::pointToScreen(const Point2D& p) const {
    if (!isVisible()) return nullPoint();
    Point2D q(p.x() + location.x(), p.y() + location.y());
    if (std::shared_ptr<AComponent> up = getParentComponent()) {
        const Point2D origin = up->pointToScreen(Point2D(0, 0));
        q = Point2D(q.x() + origin.x(), q.y() + origin.y());
    }
    return q;
}

Point2D AComponent::pointFromScreen(const Point2D& p) const {
    if (!isVisible()) return nullPoint();
    const Point2D origin = pointToScreen(Point2D(0, 0));
    return {p.x() - origin.x(), p.y() - origin.y()};
}

void AComponent::computeVisibleRect(Rectangle& r) {
    const Rectangle b = bounds;
    if (std::shared_ptr<AComponent> up = getParentComponent()) {
        up->AComponent::computeVisibleRect(r);
        r.x -= b.x;
        r.y -= b.y;
        intersect(r, Rectangle(0, 0, b.width, b.height), r);
    } else {
        r = Rectangle(0, 0, b.width, b.height);
    }
}

Rectangle AComponent::getVisibleRect() {
    Rectangle r;
    computeVisibleRect(r);
    return r;
}

void AComponent::scrollRectToVisible(const Rectangle& r) {
    // A cell renderer pane ends the walk by overriding this with nothing.
    if (std::shared_ptr<AComponent> up = getParentComponent())
        up->scrollRectToVisible(Rectangle(r.x + bounds.x, r.y + bounds.y, r.width, r.height));
}

bool AComponent::isValid() const { return valid; }

void AComponent::invalidate() {
    COMPONENT_LOCK(guard, lock);
    valid = false;
    if (!preferredSizeSet) preferredSize = Dimension::unset();
    if (!minimumSizeSet) minimumSize = Dimension::unset();
    if (!maximumSizeSet) maximumSize = Dimension::unset();
    invalidateParent();
}

void AComponent::invalidateParent() {
    if (std::shared_ptr<AComponent> up = getParentComponent()) up->invalidateIfValid();
}

void AComponent::invalidateIfValid() {
    if (isValid()) invalidate();
}

void AComponent::validate() {
    COMPONENT_LOCK(guard, lock);
    if (!valid) doLayout();
    valid = true;
}

void AComponent::doLayout() {}

void AComponent::revalidate() {
    if (!getParentComponent()) return;
    invalidate();
    std::shared_ptr<AComponent> me = getPtr();
    if (std::shared_ptr<RedrawManager> manager = RedrawManager::currentManager(me)) manager->addInvalidComponent(me);
    validate();
}

// ---- mouse input, popup menu and tooltip ----------------------------------------------------------

bool AComponent::acceptsMouseEvent(const MouseEvent& event) const {
    if (event.getType() == MouseEvent::GLINT_MOUSE_WHEEL && !isWheelEventsEnabled()) return false;
    return isMouseEventsEnabled();
}

void AComponent::processMouseEvent(MouseEvent& event) {
    if (!acceptsMouseEvent(event)) {
        dispatchToParent(event);
        return;
    }
    MouseSender::notifyListeners(this, event);
    event.setDelivered();
}

void AComponent::dispatchToParent(const MouseEvent& event) {
    std::shared_ptr<AComponent> up = getParentComponent();
    if (!up) return;  // dropped at the top
    const Point2D& at = event.getLocation();
    MouseEvent copy = event.retargeted(up, Point2D(at.x() + location.x(), at.y() + location.y()));
    if (!up->acceptsMouseEvent(copy)) {
        up->dispatchToParent(copy);
        return;
    }
    up->mouseEvents().notifyListeners(up.get(), copy);
    copy.setDelivered();
}

void AComponent::enableEvents(std::uint32_t mask) {
    const std::uint32_t old = enabledEvents;
    enabledEvents = old | mask;
    firePropertyChange(ENABLED_EVENTS_PROPERTY, old, enabledEvents);
}

void AComponent::disableEvents(std::uint32_t mask) {
    const std::uint32_t old = enabledEvents;
    enabledEvents = old & ~mask;
    firePropertyChange(ENABLED_EVENTS_PROPERTY, old, enabledEvents);
}

std::uint32_t AComponent::getEnabledEvents() const { return enabledEvents; }

void AComponent::setMouseEventsEnabled(bool on) {
    if (on)
        enableEvents(getEnabledEvents() | MOUSE_EVENT_MASK);
    else
        disableEvents(MOUSE_EVENT_MASK);
}

bool AComponent::isMouseEventsEnabled() const { return (enabledEvents & MOUSE_EVENT_MASK) != 0; }

void AComponent::setWheelEventsEnabled(bool on) {
    if (on)
        enableEvents(getEnabledEvents() | MOUSE_WHEEL_EVENT_MASK);
    else
        disableEvents(MOUSE_WHEEL_EVENT_MASK);
}

bool AComponent::isWheelEventsEnabled() const { return (enabledEvents & MOUSE_WHEEL_EVENT_MASK) != 0; }

void AComponent::setInheritsPopupMenu(bool on) { setFlag(FLAG_INHERITS_POPUP_MENU, on); }

bool AComponent::getInheritsPopupMenu() const { return getFlag(FLAG_INHERITS_POPUP_MENU); }

void AComponent::setComponentPopupMenu(std::shared_ptr<PopupMenu> menu) {
    std::shared_ptr<PopupMenu> old = popupMenu;
    popupMenu = menu;
    firePropertyChange(POPUP_MENU_PROPERTY, old, menu);
}

std::shared_ptr<PopupMenu> AComponent::getComponentPopupMenu() {
    if (!getInheritsPopupMenu() || popupMenu) return popupMenu;
    std::shared_ptr<AComponent> up = getParentComponent();
    return up ? up->getComponentPopupMenu() : nullptr;
}

void AComponent::setTooltipText(const std::string& text) {
    const std::string old = tooltipText;
    tooltipText = text;
    firePropertyChange(TOOLTIP_PROPERTY, old, text);
    ITooltipManager& manager = getTooltipManager();
    if (!text.empty())
        manager.registerComponent(getPtr());
    else
        manager.unregisterComponent(getPtr());
}

const std::string& AComponent::getTooltipText() const { return tooltipText; }

// ---- properties and change events -------------------------------------------------------------------

void AComponent::setName(const std::string& newName) {
    const std::string old = name;
    {
        COMPONENT_LOCK(guard, nameLock);
        name = newName;
    }
    firePropertyChange(NAME_PROPERTY, old, newName);
}

const std::string& AComponent::getName() const { return name; }

void AComponent::setFocusable(bool on) {
    const bool old = focusable;
    {
        COMPONENT_LOCK(guard, lock);
        focusable = on;
    }
    firePropertyChange(FOCUSABLE_PROPERTY, old, on);
}

void AComponent::setOpaque(bool on) {
    const bool old = isOpaque();
    setFlag(FLAG_OPAQUE, on);
    setFlag(FLAG_OPAQUE_SET, true);
    firePropertyChange(OPAQUE_PROPERTY, old, on);
}

bool AComponent::isOpaque() const { return getFlag(FLAG_OPAQUE); }

bool AComponent::coversItsArea() const {
    if (!isOpaque() || !ui) return false;
    const std::shared_ptr<IPattern> background = getBackground();
    if (!background || background->getOpacity() < 1.0) return false;
    if (const auto* solid = dynamic_cast<const ISolidPattern*>(background.get()))
        return solid->getSolidColor().alpha() >= 1.0;
    if (const auto* gradient = dynamic_cast<const IGradient*>(background.get())) {
        ColorStops stops;
        gradient->getColorStops(stops);
        return !stops.empty() && std::all_of(stops.begin(), stops.end(),
                                             [](const ColorStop& stop) { return boost::get<0>(stop).alpha() >= 1.0; });
    }
    return false;  // an image may let through what lies under it
}

void AComponent::setFont(const Font& newFont) {
    setFlag(FLAG_FONT_SET, true);  // marked before the wait, so also when the lock times out
    const Font old = font;
    {
        COMPONENT_LOCK(guard, lock);
        font = newFont;
    }
    firePropertyChange(FONT_PROPERTY, old, newFont);
}

bool AComponent::isFontSet() const { return getFlag(FLAG_FONT_SET); }

const Font& AComponent::getFont() const { return font; }

Font& AComponent::getFont() { return font; }

void AComponent::setBorder(std::shared_ptr<IBorder> newBorder) {
    std::shared_ptr<IBorder> old = border;
    border = newBorder;
    if (old != newBorder) tellParentWalk();
    firePropertyChange(BORDER_PROPERTY, old, newBorder);
    if (old != newBorder) {
        revalidate();
        redraw();
    }
}

std::shared_ptr<IBorder> AComponent::getBorder() const { return border; }

void AComponent::setForeground(std::shared_ptr<IPattern> pattern) {
    std::shared_ptr<IPattern> old = foreground;
    foreground = pattern;
    firePropertyChange(FOREGROUND_PROPERTY, old, pattern);
    if (old != pattern) redraw();
}

void AComponent::setForeground(const ColorRGBA& color) {
    setForeground(std::shared_ptr<IPattern>(CairoGlintFactory::getInstance().createSolidPattern(color)));
}

void AComponent::setBackground(std::shared_ptr<IPattern> pattern) {
    std::shared_ptr<IPattern> old = background;
    background = pattern;
    firePropertyChange(BACKGROUND_PROPERTY, old, pattern);
    if (old != pattern) redraw();
}

void AComponent::setBackground(const ColorRGBA& color) {
    setBackground(std::shared_ptr<IPattern>(CairoGlintFactory::getInstance().createSolidPattern(color)));
}

bool AComponent::isBackgroundSet() const { return background != nullptr; }

bool AComponent::isForegroundSet() const { return foreground != nullptr; }

std::shared_ptr<IPattern> AComponent::getForeground() const {
    if (foreground) return foreground;
    std::shared_ptr<AComponent> up = getParentComponent();
    return up ? up->getForeground() : nullptr;
}

std::shared_ptr<IPattern> AComponent::getBackground() const {
    if (background) return background;
    std::shared_ptr<AComponent> up = getParentComponent();
    return up ? up->getBackground() : nullptr;
}

void AComponent::setPreferredSize(const Dimension& size) {
    const Dimension old = preferredSize;
    preferredSize = size;
    preferredSizeSet = true;
    firePropertyChange(PREFERRED_SIZE_PROPERTY, old, size);
}

void AComponent::setMinimumSize(const Dimension& size) {
    const Dimension old = minimumSize;
    minimumSize = size;
    minimumSizeSet = true;
    firePropertyChange(MINIMUM_SIZE_PROPERTY, old, size);
}

void AComponent::setMaximumSize(const Dimension& size) {
    const Dimension old = maximumSize;
    maximumSize = size;
    maximumSizeSet = true;
    firePropertyChange(MAXIMUM_SIZE_PROPERTY, old, size);
}

void AComponent::setAlignmentX(Coordinate value) {
    const Coordinate old = static_cast<double>(alignmentX);
    alignmentX = static_cast<float>(value.value);
    firePropertyChange(ALIGNMENT_X_PROPERTY, old, value);
}

void AComponent::setAlignmentY(Coordinate value) {
    const Coordinate old = static_cast<double>(alignmentY);
    alignmentY = static_cast<float>(value.value);
    firePropertyChange(ALIGNMENT_Y_PROPERTY, old, value);
}

void AComponent::setBounds(const Rectangle& r) {
    COMPONENT_LOCK(guard, lock);
    // != is true for a NaN, so a NaN always counts as a change.
    const bool sizeChanged = r.width != bounds.width || r.height != bounds.height;
    const bool locationChanged = r.x != bounds.x || r.y != bounds.y;
    if (!sizeChanged && !locationChanged) return;
    const Rectangle old = bounds;
    bounds = r;
    location = Point2D(r.x, r.y);
    tellParentWalk();
    if (sizeChanged) invalidate();
    if (std::shared_ptr<AComponent> up = getParentComponent()) up->invalidateIfValid();
    firePropertyChange(SIZE_PROPERTY, old, r);
    // Also where no redraw is asked for (not showing): a picture kept above must not show the old
    // place when it is shown again.
    if (std::shared_ptr<AComponent> up = getParentComponent()) {
        paintWalk::noteChange(*up, old);
        paintWalk::noteChange(*up, r);
    }
    redrawParentIfNeeded(old);
}

void AComponent::setBounds(Coordinate x, Coordinate y, Coordinate width, Coordinate height) {
    setBounds(Rectangle(x, y, width, height));
}

void AComponent::setLocation(const Point2D& p) {
    COMPONENT_LOCK(guard, lock);
    setBounds(Rectangle(p.x(), p.y(), bounds.width, bounds.height));
}

void AComponent::setLocation(Coordinate x, Coordinate y) { setLocation(Point2D(x, y)); }

void AComponent::setSize(const Dimension& size) { setBounds(Rectangle(bounds.x, bounds.y, size.width, size.height)); }

void AComponent::setSize(Coordinate width, Coordinate height) { setSize(Dimension(width, height)); }

void AComponent::setEnabled(bool on) {
    if (on == isEnabled()) return;
    const bool old = isEnabled();
    if (on) {
        COMPONENT_LOCK(guard, lock);
        enabled = true;
    } else {
        COMPONENT_LOCK(guard, lock);
        beforeDeactivation();
        enabled = false;
    }
    firePropertyChange(ENABLED_PROPERTY, old, static_cast<bool>(enabled));
    if (enabled != old) redraw();
}

bool AComponent::isEnabled() const { return enabled; }

void AComponent::setVisible(bool on) {
    if (on == isVisible()) return;
    if (!on) beforeDeactivation();
    {
        COMPONENT_LOCK(guard, lock);
        visible = on;
        tellParentWalk();
        fireHierarchyEvent(HierarchyEvent::HIERARCHY_CHANGED, getPtr(), getParent(), HierarchyEvent::SHOWING_CHANGED);
        redraw();
        if (std::shared_ptr<AComponent> up = getParentComponent()) up->invalidate();
    }
    if (std::shared_ptr<AComponent> up = getParentComponent()) up->redraw(bounds);
    revalidate();
    firePropertyChange(VISIBILITY_PROPERTY, !on, on);
}

bool AComponent::isVisible() const { return visible; }

void AComponent::tellParentWalk() const {
    if (std::shared_ptr<AContainer> up = parent.lock()) up->noteChildChanged(*this);
}

void AComponent::setUserFlag(bool on) { userFlag = on; }

bool AComponent::getUserFlag() const { return userFlag; }

void AComponent::setIcon(std::shared_ptr<ISurface> surface) {
    std::shared_ptr<ISurface> old = icon;
    {
        COMPONENT_LOCK(guard, lock);
        icon = surface;
    }
    firePropertyChange(ICON_PROPERTY, old, surface);
    invalidate();
    redraw();
}

void AComponent::setHitStrategy(std::shared_ptr<HitStrategy> strategy) {
    COMPONENT_LOCK(guard, lock);
    std::shared_ptr<HitStrategy> old = hitStrategy;
    hitStrategy = strategy;
    firePropertyChange(HIT_STRATEGY_PROPERTY, old, strategy);
}

ArbitraryPtr AComponent::getClientProperty(const std::string& key) const {
    auto found = clientProperties.find(key);
    return found == clientProperties.end() ? nullptr : found->second;
}

void AComponent::putClientProperty(const std::string& key, const ArbitraryPtr& value) {
    auto found = clientProperties.find(key);
    ArbitraryPtr old;
    if (found != clientProperties.end()) {
        old = found->second;
        if (value)
            found->second = value;
        else
            clientProperties.erase(found);
    } else {
        if (!value) return;  // nothing to erase: no event
        clientProperties.emplace(key, value);
    }
    clientPropertyChanged(key, old, value);
    firePropertyChange(CLIENT_PROPERTY, old, value);
}

AComponent::Mutex& AComponent::getLock() { return lock; }

bool AComponent::getFlag(unsigned bit) const { return ((flags >> (bit % 32)) & 1u) != 0; }

void AComponent::setFlag(unsigned bit, bool on) {
    const std::uint32_t mask = 1u << (bit % 32);
    if (on)
        flags |= mask;
    else
        flags &= ~mask;
}

// ---- spare operations: kept in the table, no effect ----------------------------------------------

void AComponent::spareOperationA() {}
void AComponent::spareOperationB() {}
void AComponent::spareOperationC() {}
void AComponent::spareOperationD() {}
void AComponent::spareOperationE() {}
void AComponent::spareOperationF() {}
ArbitraryPtr AComponent::getSpareValue() { return nullptr; }
bool AComponent::isSpareFlagA() const { return false; }
bool AComponent::isSpareFlagB() const { return false; }
bool AComponent::isSpareFlagC() const { return false; }
bool AComponent::isSpareFlagD() const { return false; }
void AComponent::releaseSpareReference(std::shared_ptr<void>) {}

}  // namespace tarsel::glint::components
