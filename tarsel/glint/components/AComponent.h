// The base of every GUI component: widgets, containers, windows, the circuit view and its nodes.
//
// A component holds its geometry, colours, font, border, UI delegate, popup menu, tooltip text,
// icon, client properties and state flags, owns one recursive timed lock, and announces every
// change on three signals: property changes, mouse events and hierarchy events.
//
// Components are made only by creating functions (`AComponent::create<T>`): construct, hold in a
// shared pointer, store the self link, then run `postConstructor`. Operations that hand the
// component on (to its delegate, border, hit strategy, redraw manager, events) use the self link.
//
// Locks: the component lock (`getLock`) is recursive and timed (30 s, then DeadLockException
// "deadlock exception"). Painting and mouse input run on the GUI thread; setters may be called
// from other threads. Locks are taken from child to parent.
//
// For containers (AContainer continues the table of virtual operations): a container overrides
// draw, rectangleIsObscured, paramString, installLookAndFeel, invalidateParent, processMouseEvent,
// countHierarchyMembers, fireHierarchyEvent, print, the destructor, getAlignmentX/Y,
// getComponentAt, the three size getters, invalidate, paintChildren, doLayout, validate and update.
// Several names of this class are known under a second name elsewhere; those are plain aliases
// (isObscured, createHierarchyEvents, getComponentGraphics, dump, getFirstContainer): override the
// virtual operation, never the alias.
//
// A subclass that overrides one of an overloaded pair (contains, getComponentAt, setBounds,
// setLocation, setSize, redraw, setBackground, setForeground, getFont) brings the other in with
// a using-declaration.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Font.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/IDrawable.h"
#include "tarsel/glint/components/events/HierarchyEvent.h"
#include "tarsel/glint/components/events/MouseEvent.h"

namespace tarsel::glint {
class IDrawContext;
class IPattern;
class ISurface;
}  // namespace tarsel::glint

namespace tarsel::glint::components {

class AContainer;
class HitStrategy;
class IBorder;
class PopupMenu;
class RootPane;
class Window;

namespace ui {
class AComponentUI;
class ALookAndFeel;
}  // namespace ui

class AComponent : public IDrawable,
                   public tarsel::com::events::EventSender<tarsel::com::events::PropertyChanged>,
                   public tarsel::com::events::EventSender<events::MouseEvent>,
                   public tarsel::com::events::EventSender<events::HierarchyEvent> {
public:
    using PropertySender = tarsel::com::events::EventSender<tarsel::com::events::PropertyChanged>;
    using MouseSender = tarsel::com::events::EventSender<events::MouseEvent>;
    using HierarchySender = tarsel::com::events::EventSender<events::HierarchyEvent>;
    using Mutex = std::recursive_timed_mutex;
    using ClientProperties = std::unordered_map<std::string, tarsel::com::ArbitraryPtr>;

    // Flag word bits (bit numbers for getFlag and setFlag).
    static constexpr unsigned FLAG_PAINTING_OFFSCREEN = 1;  // an ancestor paints into a buffer
    static constexpr unsigned FLAG_PAINTING_TILE = 2;
    static constexpr unsigned FLAG_OPAQUE = 3;
    static constexpr unsigned FLAG_REPAINTING = 13;  // repainting through the redraw manager
    static constexpr unsigned FLAG_FONT_SET = 15;
    static constexpr unsigned FLAG_INHERITS_POPUP_MENU = 23;
    static constexpr unsigned FLAG_OPAQUE_SET = 24;

    // Enabled-event mask bits.
    static constexpr std::uint32_t MOUSE_EVENT_MASK = 1;
    static constexpr std::uint32_t MOUSE_WHEEL_EVENT_MASK = 2;

    // Property names of the change events.
    static constexpr const char* NAME_PROPERTY = "name";
    static constexpr const char* FOREGROUND_PROPERTY = "foreground";
    static constexpr const char* BACKGROUND_PROPERTY = "background";
    static constexpr const char* PREFERRED_SIZE_PROPERTY = "preferredSize";
    static constexpr const char* MAXIMUM_SIZE_PROPERTY = "maximumSize";
    static constexpr const char* MINIMUM_SIZE_PROPERTY = "minimumSize";
    static constexpr const char* FOCUSABLE_PROPERTY = "focusable";
    static constexpr const char* UI_PROPERTY = "ui";
    static constexpr const char* BORDER_PROPERTY = "border";
    static constexpr const char* ENABLED_PROPERTY = "enabled";
    static constexpr const char* VISIBILITY_PROPERTY = "visibility";
    static constexpr const char* CLIENT_PROPERTY = "client_property";
    static constexpr const char* SIZE_PROPERTY = "size";
    static constexpr const char* FONT_PROPERTY = "font";
    static constexpr const char* OPAQUE_PROPERTY = "opaque";
    static constexpr const char* POPUP_MENU_PROPERTY = "componentPopupMenu";
    static constexpr const char* ALIGNMENT_X_PROPERTY = "alignmentX";
    static constexpr const char* ALIGNMENT_Y_PROPERTY = "alignmentY";
    static constexpr const char* TOOLTIP_PROPERTY = "tooltip";
    static constexpr const char* ICON_PROPERTY = "icon";
    static constexpr const char* ENABLED_EVENTS_PROPERTY = "enabled events";
    static constexpr const char* HIT_STRATEGY_PROPERTY = "hit strategy";

    /// Constructs T with `args`, holds it in a shared pointer, stores the self link, runs
    /// `postConstructor` and returns it. T's constructor must be reachable from AComponent
    /// (public, or `friend class AComponent`).
    template <class T, class... Args>
    static std::shared_ptr<T> create(Args&&... args);

    // ---- the operation table -------------------------------------------------------------------

    // IDrawable
    void draw(std::shared_ptr<IDrawContext> context) override;
    Rectangle getBoundingBox(std::shared_ptr<IDrawContext> context) override;
    std::string toString() const override;

    virtual bool rectangleIsObscured(const Rectangle& r);
    virtual std::string paramString() const;
    virtual std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel);
    virtual void setUI(std::shared_ptr<ui::AComponentUI> delegate);
    virtual void installLookAndFeel(std::shared_ptr<ui::ALookAndFeel> lookAndFeel);
    /// Runs before the component is disabled or hidden.
    virtual void beforeDeactivation();
    virtual void spareOperationA();
    virtual void spareOperationB();
    virtual void redrawParentIfNeeded(const Rectangle& oldBounds);
    virtual void invalidateParent();
    virtual void clientPropertyChanged(const std::string& key, const tarsel::com::ArbitraryPtr& oldValue,
                                       const tarsel::com::ArbitraryPtr& newValue);
    /// Runs once, after the self link is set; subclasses build their children here.
    virtual void postConstructor();
    virtual void processMouseEvent(events::MouseEvent& event);
    virtual int countHierarchyMembers();
    /// Emits a hierarchy event for ids 1, 4 (change flags 0) and 16 (the given flags) and answers
    /// true; any other id sends nothing and answers false.
    virtual bool fireHierarchyEvent(int id, std::shared_ptr<AComponent> changed,
                                    std::shared_ptr<AContainer> changedParent, std::int64_t changeFlags);
    virtual void invalidateIfValid();
    virtual void setTooltipText(const std::string& text);
    virtual const std::string& getTooltipText() const;
    /// Writes toString, a line feed, and flushes.
    virtual void print(std::ostream& out);
    virtual std::shared_ptr<AContainer> getRootContainer();
    virtual void setUserUI(std::shared_ptr<ui::AComponentUI> delegate);
    virtual void setFont(const Font& font);
    virtual bool isFontSet() const;
    virtual const Font& getFont() const;
    virtual Font& getFont();
    virtual void clearUI();
    virtual void resetUI();
    virtual bool isPainting() const;
    virtual bool contains(double x, double y);
    virtual bool contains(const Point2D& p);
    ~AComponent() override;
    virtual const Rectangle& getBounds() const;
    virtual Coordinate getAlignmentX();
    virtual Coordinate getAlignmentY();
    virtual void setAlignmentX(Coordinate value);
    virtual void setAlignmentY(Coordinate value);
    virtual std::shared_ptr<AComponent> getComponentAt(const Point2D& p);
    virtual std::shared_ptr<AComponent> getComponentAt(double x, double y);
    virtual Coordinate getHeight() const;
    virtual const Point2D& getLocation() const;
    virtual Dimension getMaximumSize();
    virtual Dimension getMinimumSize();
    virtual const std::string& getName() const;
    virtual std::shared_ptr<AContainer> getParent() const;
    virtual Dimension getPreferredSize();
    virtual Dimension getSize() const;
    virtual Coordinate getWidth() const;
    virtual const Coordinate& getX() const;
    virtual const Coordinate& getY() const;
    virtual tarsel::com::ArbitraryPtr getSpareValue();
    virtual std::shared_ptr<RootPane> getRootPane();
    virtual bool isSpareFlagA() const;
    /// The delegate's baseline; -1 without a delegate. Throws IllegalArgumentException
    /// "Width and height must be >= 0".
    virtual Coordinate getBaseline(Coordinate width, Coordinate height);
    virtual std::shared_ptr<IBorder> getBorder() const;
    virtual void spareOperationC();
    /// A context for drawing outside `draw`: the parent's, translated to this component and
    /// clipped to it; empty without a parent chain to a root pane.
    virtual std::shared_ptr<IDrawContext> getDrawContext();
    virtual ColorRGBA getBackgroundColor() const;
    virtual ColorRGBA getForegroundColor() const;
    /// Own pattern, else the parent's effective one, else empty.
    virtual std::shared_ptr<IPattern> getBackground() const;
    virtual std::shared_ptr<IPattern> getForeground() const;
    virtual Mutex& getLock();
    virtual bool getUserFlag() const;
    /// The border's insets (left, top as x, y; right, bottom as x + width, y + height).
    virtual Rectangle getInsets();
    virtual bool isSpareFlagB() const;
    virtual void invalidate();
    virtual bool isDisplayable() const;
    virtual bool isEnabled() const;
    virtual bool isSpareFlagC() const;
    virtual bool isSpareFlagD() const;
    virtual bool isOpaque() const;
    /// Whether painting the component sets every pixel of its area, so that nothing under it
    /// shows through: an opaque component whose delegate fills it with a background without
    /// transparency. The redraw manager paints the region of a component that does not from an
    /// ancestor that does. A component that fills its area by other means says so here.
    virtual bool coversItsArea() const;
    virtual bool isShowing() const;
    virtual bool isValid() const;
    virtual bool isVisible() const;
    virtual bool isMaximumSizeSet() const;
    virtual bool isMinimumSizeSet() const;
    virtual bool isPreferredSizeSet() const;
    virtual void paintChildren(std::shared_ptr<IDrawContext> context);
    virtual void redraw(const Rectangle& r);
    virtual void redraw();
    virtual std::shared_ptr<AContainer> getParentContainer() const;
    virtual void paintBorder(std::shared_ptr<IDrawContext> context);
    /// Has the delegate paint, on a save of its own; drawn by a walk with no border to draw
    /// after it, on the walk's context, which the walk restores right after.
    virtual void paintComponent(std::shared_ptr<IDrawContext> context);
    virtual bool isRecursivelyVisible() const;
    virtual std::shared_ptr<IDrawContext> getComponentContext(std::shared_ptr<IDrawContext> context);
    virtual void setOpaque(bool on);
    virtual Point2D pointToScreen(const Point2D& p) const;
    virtual Point2D pointFromScreen(const Point2D& p) const;
    virtual void doLayout();
    virtual void spareOperationD();
    virtual void revalidate();
    virtual void setBounds(const Rectangle& r);
    virtual void setBounds(Coordinate x, Coordinate y, Coordinate width, Coordinate height);
    virtual void setEnabled(bool on);
    virtual void setFocusable(bool on);
    virtual void setUserFlag(bool on);
    virtual void setLocation(const Point2D& p);
    virtual void setLocation(Coordinate x, Coordinate y);
    virtual void setName(const std::string& name);
    virtual void setSize(Coordinate width, Coordinate height);
    virtual void setSize(const Dimension& size);
    virtual void setVisible(bool on);
    virtual void releaseSpareReference(std::shared_ptr<void> reference);
    virtual void spareOperationE();
    virtual void setBorder(std::shared_ptr<IBorder> border);
    virtual void setBackground(std::shared_ptr<IPattern> pattern);
    virtual void setBackground(const ColorRGBA& color);
    virtual void setForeground(std::shared_ptr<IPattern> pattern);
    virtual void setForeground(const ColorRGBA& color);
    virtual bool isBackgroundSet() const;
    virtual bool isForegroundSet() const;
    virtual void setPreferredSize(const Dimension& size);
    virtual void setMinimumSize(const Dimension& size);
    virtual void setMaximumSize(const Dimension& size);
    virtual void spareOperationF();
    virtual void validate();
    virtual void update(std::shared_ptr<IDrawContext> context);
    /// Writes the visible part of this component, in its own coordinates, into r.
    virtual void computeVisibleRect(Rectangle& r);
    virtual void enableEvents(std::uint32_t mask);
    virtual void disableEvents(std::uint32_t mask);
    virtual std::uint32_t getEnabledEvents() const;
    /// Hands a copy of the event, moved into the parent's coordinates and addressed to the
    /// parent, to the parent's listeners (or further up); dropped at the top.
    virtual void dispatchToParent(const events::MouseEvent& event);
    virtual void scrollRectToVisible(const Rectangle& r);
    virtual void setInheritsPopupMenu(bool on);
    virtual bool getInheritsPopupMenu() const;
    virtual void setComponentPopupMenu(std::shared_ptr<PopupMenu> menu);
    virtual std::shared_ptr<PopupMenu> getComponentPopupMenu();
    virtual void setWheelEventsEnabled(bool on);
    virtual bool isWheelEventsEnabled() const;
    virtual void setMouseEventsEnabled(bool on);
    virtual bool isMouseEventsEnabled() const;
    /// The thread of the top-level window's native window; the default id outside any window.
    virtual std::thread::id getThreadId();

    // ---- non-virtual members -------------------------------------------------------------------

    std::shared_ptr<ui::AComponentUI> getUI() const { return ui; }
    /// The delegate without a reference of one's own, for a look on the GUI thread: good until
    /// the delegate is set again.
    const std::shared_ptr<ui::AComponentUI>& peekUI() const { return ui; }
    std::shared_ptr<ISurface> getIcon() const { return icon; }
    void setIcon(std::shared_ptr<ISurface> surface);
    /// The stored value, empty when the key has none.
    tarsel::com::ArbitraryPtr getClientProperty(const std::string& key) const;
    /// An empty value erases the key.
    void putClientProperty(const std::string& key, const tarsel::com::ArbitraryPtr& value);
    void setHitStrategy(std::shared_ptr<HitStrategy> strategy);
    std::shared_ptr<HitStrategy> getHitStrategy() const { return hitStrategy; }
    /// The outermost Window ancestor (this one when it is a window).
    template <class W = Window>
    std::shared_ptr<W> getTopLevelWindow() {
        return getRoot<W>();
    }
    Rectangle getVisibleRect();
    /// The nearest displayable ancestor that is a validate root; never the component itself.
    template <class C = AContainer>
    std::shared_ptr<C> getValidateRoot();
    /// The redraw manager's paint entry: paints unless r reaches farCorner on both axes.
    void paintToOffscreen(std::shared_ptr<IDrawContext> context, const Rectangle& r, const Point2D& farCorner);
    /// Another name of paintToOffscreen.
    void paintArea(std::shared_ptr<IDrawContext> context, const Rectangle& r, const Point2D& farCorner) {
        paintToOffscreen(std::move(context), r, farCorner);
    }
    void paintImmediately(std::shared_ptr<IDrawContext> context);
    Mutex& getNameLock() { return nameLock; }
    bool getFlag(unsigned bit) const;
    void setFlag(unsigned bit, bool on);
    /// The outermost ancestor of class T, this component included.
    template <class T>
    std::shared_ptr<T> getRoot();
    /// The nearest ancestor of class T, this component included when it is a container.
    template <class T>
    std::shared_ptr<T> getFirstContainer();

    /// The component's own shared pointer (empty when it was not made by `create`).
    std::shared_ptr<AComponent> getPtr() const { return self.lock(); }
    /// The parent as a component.
    std::shared_ptr<AComponent> getParentComponent() const { return parentComponent.lock(); }

    /// Set and cleared by the container that adds or removes the component; no lock, no event.
    template <class C>
    void setParent(const std::shared_ptr<C>& container);
    void setParent(std::nullptr_t) { clearParent(); }
    void clearParent();

    /// True for components made as containers.
    bool isContainer() const { return containerKind; }

    PropertySender& propertyEvents() { return *this; }
    MouseSender& mouseEvents() { return *this; }
    HierarchySender& hierarchyEvents() { return *this; }

    // Other names of operations of the table.
    bool isObscured(const Rectangle& r) { return rectangleIsObscured(r); }
    int createHierarchyEvents(int id, std::shared_ptr<AComponent> changed, std::shared_ptr<AContainer> changedParent,
                              std::int64_t changeFlags) {
        return fireHierarchyEvent(id, std::move(changed), std::move(changedParent), changeFlags) ? 1 : 0;
    }
    std::shared_ptr<IDrawContext> getComponentGraphics(std::shared_ptr<IDrawContext> context) {
        return getComponentContext(std::move(context));
    }
    void dump(std::ostream& out) { print(out); }

protected:
    AComponent();

    /// Sends a property change of the pair (old, new) with this component as sender.
    template <class T>
    void firePropertyChange(const char* name, const T& oldValue, const T& newValue) {
        PropertySender::notifyListeners(this, tarsel::com::events::PropertyChanged(name, oldValue, newValue));
    }

    /// The container view of this component, when it was made as a container.
    std::shared_ptr<AContainer> getContainerPtr() const { return selfContainer.lock(); }

private:
    // The container keeps what its paint walk reads of each child, and where: walkSlot.
    friend class AContainer;

    /// Whether the component takes the event itself by its mask.
    bool acceptsMouseEvent(const events::MouseEvent& event) const;
    /// Tells the parent that what its walk reads of this component changed.
    void tellParentWalk() const;

    Font font;
    std::weak_ptr<AComponent> self;
    std::weak_ptr<AContainer> parent;
    std::weak_ptr<AComponent> parentComponent;  // the same object as `parent`
    std::weak_ptr<AContainer> selfContainer;    // set at creation for containers
    std::weak_ptr<RootPane> selfRootPane;       // set at creation for root panes
    std::weak_ptr<Window> selfWindow;           // set at creation for windows
    bool containerKind = false;
    bool windowKind = false;
    // Where the parent's walk keeps this component's record, as last found: only a hint, written
    // under the lock of whichever container holds the component.
    mutable std::atomic<std::size_t> walkSlot{0};
    Rectangle bounds;
    Point2D location{0.0, 0.0};  // the bounds origin, kept for the by-reference getters
    std::shared_ptr<IPattern> foreground;
    std::shared_ptr<IPattern> background;
    bool userFlag = false;
    bool visible = true;
    bool enabled = true;
    bool userUISet = false;
    std::shared_ptr<ui::AComponentUI> ui;
    std::shared_ptr<IBorder> border;
    std::shared_ptr<PopupMenu> popupMenu;
    std::string tooltipText;
    std::shared_ptr<ISurface> icon;
    std::uint32_t flags = 0x800000;
    std::uint32_t enabledEvents = 0;
    ClientProperties clientProperties;
    bool valid = false;
    std::string name;
    bool focusable = true;
    Mutex lock;
    Mutex nameLock;
    bool minimumSizeSet = false;
    bool preferredSizeSet = false;
    bool maximumSizeSet = false;
    Dimension maximumSize{0.0, 0.0};
    Dimension minimumSize{0.0, 0.0};
    Dimension preferredSize{0.0, 0.0};
    float alignmentX = 0.5f;
    float alignmentY = 0.5f;
    std::shared_ptr<HitStrategy> hitStrategy;
};

using ComponentPtr = std::shared_ptr<AComponent>;

// ---- templates -----------------------------------------------------------------------------------

template <class T, class... Args>
std::shared_ptr<T> AComponent::create(Args&&... args) {
    static_assert(std::is_base_of_v<AComponent, T>, "components derive from AComponent");
    std::shared_ptr<T> made(new T(std::forward<Args>(args)...));
    AComponent& base = *made;
    base.self = made;
    if constexpr (std::is_base_of_v<AContainer, T>) {
        base.selfContainer = std::shared_ptr<AContainer>(made);
        base.containerKind = true;
    }
    if constexpr (std::is_base_of_v<RootPane, T>) base.selfRootPane = std::shared_ptr<RootPane>(made);
    if constexpr (std::is_base_of_v<Window, T>) {
        base.selfWindow = std::shared_ptr<Window>(made);
        base.windowKind = true;
    }
    base.postConstructor();
    return made;
}

template <class C>
void AComponent::setParent(const std::shared_ptr<C>& container) {
    if (!container) {
        clearParent();
        return;
    }
    parent = container;
    parentComponent = std::shared_ptr<AComponent>(container);
}

template <class T>
std::shared_ptr<T> AComponent::getRoot() {
    std::shared_ptr<T> found;
    std::shared_ptr<AComponent> current = getPtr();
    if (!current) current = getParentComponent();  // not made by create: no shared form of itself
    for (; current; current = current->getParentComponent())
        if (auto typed = std::dynamic_pointer_cast<T>(current)) found = typed;
    return found;
}

template <class T>
std::shared_ptr<T> AComponent::getFirstContainer() {
    std::shared_ptr<AComponent> current = containerKind ? getPtr() : getParentComponent();
    for (; current; current = current->getParentComponent())
        if (auto typed = std::dynamic_pointer_cast<T>(current)) return typed;
    return nullptr;
}

template <class C>
std::shared_ptr<C> AComponent::getValidateRoot() {
    for (std::shared_ptr<AComponent> current = getParentComponent(); current; current = current->getParentComponent()) {
        if (!current->isDisplayable()) return nullptr;
        auto container = std::dynamic_pointer_cast<C>(current);
        if (container && container->isValidateRoot()) return container;
    }
    return nullptr;
}

}  // namespace tarsel::glint::components
