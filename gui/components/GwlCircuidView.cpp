#include "gui/components/GwlCircuidView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <utility>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/numeric/ublas/matrix.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include "OS_Specific/linux/com/Dialogs.h"
#include "com/Settings.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/components/IGwlControl.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace gwl::gui::components {

using tarsel::com::lockTimeouts::thirtySeconds;
using tarsel::glint::IPattern;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::AContainer;
using tarsel::glint::components::BorderLayout;
using tarsel::glint::components::Panel;
using tarsel::glint::components::SvgComponent;
using tarsel::glint::components::Viewport;

#define CIRCUIT_VIEW_LOCK(name, mutex) TARSEL_TIMED_LOCK(name, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse)

namespace {

/// The content pane: transparent over the background, it passes its redraws to the background
/// under it, skips children marked inactive in its mouse search, and scrolls the background's
/// pattern with the parallax factor.
/// The area (the pane's coordinates) that holds whole `r` and every visible child of the pane that
/// meets it: drawn under a clip of that area, `r` comes out as in a whole paint.
Rectangle childrenAround(AContainer& pane, const Rectangle& r) {
    // Only the components over `r` itself: what they draw beyond it is not kept from this drawing.
    return pane.withChildrenMeeting(r);
}

class BgPane : public Panel, public tarsel::glint::components::paintWalk::PictureKeeper {
public:
    static std::shared_ptr<BgPane> create() { return AComponent::create<BgPane>(); }

    /// Reads the parallax factor of the look and feel (0 without one).
    void postConstructor() override {
        tarsel::glint::components::ui::UIManager::getInstance().getProperty(GwlCircuidView::PARALLAX_KEY, parallax);
    }
    ~BgPane() override = default;

    /// The circuit is kept in `kept`, which this pane paints and tells of every change of its
    /// children.
    void keepCircuitIn(std::shared_ptr<tarsel::glint::KeptLayer> kept) {
        layer = std::move(kept);
        // Called only from the paint of this pane, which is alive then.
        layer->setExtent([this](const Rectangle& r) { return childrenAround(*this, r); });
    }
    void pictureChanged(const Rectangle& r) override {
        if (layer) layer->invalidate(r);
    }

    /// The children over the part of the pane the viewport shows, from the kept layer where it
    /// can be composited.
    void paintChildren(std::shared_ptr<tarsel::glint::IDrawContext> context) override {
        auto port = std::dynamic_pointer_cast<Viewport>(getParentComponent());
        if (layer && port) {
            const Rectangle shown(-getX(), -getY(), port->getWidth(), port->getHeight());
            const auto children = [this](const std::shared_ptr<tarsel::glint::IDrawContext>& on,
                                         const Rectangle& kept) {
                tarsel::glint::components::paintWalk::OnlyOverScope only(*this, kept);
                Panel::paintChildren(on);
            };
            if (layer->paint(context, shown, children)) return;
        }
        Panel::paintChildren(std::move(context));
    }

    using Panel::redraw;
    /// The background under the rectangle is drawn again (and the children there with it); the
    /// rest of the background stays as it is.
    void redraw(const Rectangle& r) override {
        if (layer) layer->invalidate(r);
        Rectangle inBackground = r;
        std::shared_ptr<AComponent> current = getPtr();
        while (current && !std::dynamic_pointer_cast<SvgComponent>(current)) {
            inBackground.x += current->getX();
            inBackground.y += current->getY();
            current = current->getParentComponent();
        }
        if (current) current->redraw(inBackground);
    }
    void paintComponent(std::shared_ptr<tarsel::glint::IDrawContext> /*context*/) override {}

    std::shared_ptr<AComponent> findComponentAt(const tarsel::glint::Point2D& p, bool includeSelf) override {
        {
            CIRCUIT_VIEW_LOCK(guard, getLock());
            for (const auto& reference : getComponents()) {
                std::shared_ptr<AComponent> child = reference.lock();
                if (!child || !child->isVisible()) continue;
                const tarsel::glint::Point2D local(p.x() - child->getX(), p.y() - child->getY());
                if (!child->contains(local)) continue;
                bool inactive = false;
                tarsel::com::getValue(child->getClientProperty(GwlCircuidView::INACTIVE_PROPERTY), inactive);
                if (inactive) continue;
                if (child->isContainer()) {
                    auto container = std::dynamic_pointer_cast<AContainer>(child);
                    if (auto found = container ? container->findComponentAt(local, includeSelf) : nullptr) return found;
                    continue;
                }
                return child;
            }
        }
        if (includeSelf && contains(p)) return getPtr();
        return nullptr;
    }

    void onViewportChanged(const std::weak_ptr<Viewport>& weakViewport) {
        std::shared_ptr<Viewport> viewport = weakViewport.lock();
        if (!viewport) return;
        std::shared_ptr<IPattern> pattern;
        tarsel::com::getValue(getClientProperty(GwlCircuidView::FILL_PROPERTY), pattern);
        if (!pattern) return;
        if (!captured) {
            initialTransformation = pattern->getMatrix();
            captured = true;
        }
        if (parallax <= 0.0) return;
        const tarsel::glint::Point2D position = viewport->getViewPosition();
        const tarsel::math::Matrix3 shift = tarsel::math::translate2D(parallax * position.x(), parallax * position.y());
        pattern->setMatrix(boost::numeric::ublas::prod(initialTransformation, shift));
        // The pattern moved under the whole background.
        if (auto backgroundSvg = getFirstContainer<SvgComponent>()) backgroundSvg->redraw();
    }

    std::shared_ptr<tarsel::glint::KeptLayer> layer;
    double parallax = 0.0;
    tarsel::math::Matrix3 initialTransformation = tarsel::math::translate2D(0.0, 0.0);
    bool captured = false;

protected:
    friend class tarsel::glint::components::AComponent;
    BgPane() = default;
};

/// The tiled fill of the background element, made the view's own: each view moves its pattern by
/// its own scrolling. Empty when the element has no tiled fill.
std::shared_ptr<IPattern> ownPattern(const std::shared_ptr<AComponent>& element) {
    // Only a tiled fill scrolls: any other paint may be shared far beyond this document (an
    // element without a fill of its own shows the process-wide default paint).
    auto tiles = std::dynamic_pointer_cast<tarsel::glint::ISurfacePattern>(element->getBackground());
    if (!tiles || !tiles->getSurface()) return nullptr;
    std::shared_ptr<tarsel::glint::ISurfacePattern> own =
        tarsel::glint::CairoGlintFactory::getInstance().createSurfacePattern(tiles->getSurface());
    if (!own) return nullptr;
    own->setExtend(tiles->getExtend());
    own->setMatrix(tiles->getMatrix());
    own->setOpacity(tiles->getOpacity());
    element->setBackground(std::shared_ptr<IPattern>(own));
    return own;
}

/// Marks the view "serializing" while its component list is written or read, and unmarks it on
/// every way out, so that a failed pass leaves no view that believes it is still being read.
class SerializingMark {
public:
    explicit SerializingMark(AComponent& view) : view(view) {
        view.putClientProperty(GwlCircuidView::SERIALIZING_PROPERTY, tarsel::com::createObject(true));
    }
    ~SerializingMark() {
        try {
            view.putClientProperty(GwlCircuidView::SERIALIZING_PROPERTY, tarsel::com::createObject(false));
        } catch (...) {
            // A listener of the property refused: the pass is over all the same.
        }
    }
    SerializingMark(const SerializingMark&) = delete;
    SerializingMark& operator=(const SerializingMark&) = delete;

private:
    AComponent& view;
};

}  // namespace

void showErrorMessage(const std::string& text) {
    com::DialogRequest request;
    request.kind = com::DialogKind::Warning;
    request.title = "Error:";
    request.text = text;
    com::getDialogs()->show(request);
}

const std::string& builtInBackgroundSvg() {
    static const std::string text = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" version="1.1" width="800" height="600">
  <defs>
    <pattern id="bg" x="0" y="0" width="150" height="150" patternUnits="userSpaceOnUse">
      <rect x="0" y="0" width="150" height="150" style="fill:#002050;stroke:white;stroke-opacity:0.5;stroke-width:0.2"/>
    </pattern>
    <linearGradient id="shader" x1="0%" y1="0%" x2="0%" y2="100%">
      <stop offset="0%" stop-color="black" stop-opacity="1.0"/>
      <stop offset="4%" stop-color="black" stop-opacity="0.0"/>
      <stop offset="97%" stop-color="black" stop-opacity="0.0"/>
      <stop offset="100%" stop-color="black" stop-opacity="1.0"/>
    </linearGradient>
  </defs>
  <g>
    <rect x="0" y="0" width="100%" height="100%" style="stroke-width:0"/>
    <rect x="0" y="0" width="100%" height="100%" fill="url(#bg)" style="stroke:black" id="background" class="glint"/>
    <rect x="0%" y="0%" width="100%" height="100%" class="glint" id="main" style="fill:none"/>
    <rect x="0" y="0" width="100%" height="100%" fill="url(#shader)" style="stroke:black"/>
    <text x="50%" y="50%" style="font-size:40px;fill:white; fill-opacity:0.3;stroke:none" transform="translate(-330)">The background could not be loaded.</text>
  </g>
</svg>
)svg";
    return text;
}

BackgroundSvg loadBackgroundSvg(const std::string& source, bool fromFile) {
    BackgroundSvg loaded;
    loaded.svg = SvgComponent::create();
    if (fromFile)
        loaded.svg->setSvgFile(source);
    else
        loaded.svg->setSvgString(source);
    loaded.main = loaded.svg->getDummyById("#main");
    if (!loaded.main) throw std::runtime_error("missing svg #main component");
    loaded.background = loaded.svg->getDummyById("#background");
    return loaded;
}

std::string currentStyleFolder() { return com::Settings::instance().getStylePath(); }

GwlCircuidView::GwlCircuidView() { AContainer::setName("GwlCircuidView"); }

GwlCircuidView::~GwlCircuidView() = default;

std::shared_ptr<GwlCircuidView> GwlCircuidView::create() { return AComponent::create<GwlCircuidView>(); }

std::shared_ptr<tarsel::glint::components::ui::AComponentUI> GwlCircuidView::createUI(
    std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<GwlCircuidView>() : nullptr;
}

void GwlCircuidView::postConstructor() {
    setLayout(BorderLayout::create());
    viewport = Viewport::create();

    BackgroundSvg loaded;
    try {
        loaded = loadBackgroundSvg(currentStyleFolder() + "/bg.svg", true);
    } catch (const std::exception& e) {
        showErrorMessage(e.what());
        loaded = loadBackgroundSvg(builtInBackgroundSvg(), false);
    } catch (...) {
        showErrorMessage("loading bg.svg failed: unknown error");
        loaded = loadBackgroundSvg(builtInBackgroundSvg(), false);
    }
    background = loaded.svg;
    addImpl(background, -1, nullptr);

    auto main = std::dynamic_pointer_cast<AContainer>(loaded.main);
    main->setLayout(BorderLayout::create());
    main->addImpl(viewport, -1, nullptr);

    auto pane = BgPane::create();
    // A large part of the circuit (the view scrolled, the style changed) is listed on the painting
    // thread while the other cores replay it in bands: the same pixels in about the time the
    // listing takes.
    circuitLayer->setMostBands(-1);
    pane->keepCircuitIn(circuitLayer);
    contentPane = pane;
    pane->setSize(PANE_SIZE, PANE_SIZE);
    pane->setPreferredSize(Dimension(PANE_SIZE, PANE_SIZE));
    viewport->addImpl(pane, -1, nullptr);
    pane->setLayout(nullptr);

    std::weak_ptr<Viewport> weakViewport = viewport;
    std::weak_ptr<BgPane> weakPane = pane;
    viewport->changeEvents().addTrackedEventListener(
        [weakPane, weakViewport](void*, const Viewport::ChangeEvent&) {
            if (auto living = weakPane.lock()) living->onViewportChanged(weakViewport);
        },
        weakPane);

    if (loaded.background)
        if (std::shared_ptr<IPattern> fill = ownPattern(loaded.background))
            pane->putClientProperty(FILL_PROPERTY, tarsel::com::createObject(fill));

    viewport->setOpaque(false);
    pane->setOpaque(false);

    selection = GwlSelection::create();
    addComponent(selection, 1.0f, false);
    selection->setVisible(false);

    viewport->setViewPosition(Point2D(START_POSITION, START_POSITION));
    statusBar = GwlStatusBar::create();
    picture.setExtent([this](const Rectangle& r) { return drawnAround(r); });
}

std::shared_ptr<AContainer> GwlCircuidView::getContentPane() const { return contentPane; }

tarsel::glint::Point2D GwlCircuidView::paneOffset() const {
    double dx = 0, dy = 0;
    for (std::shared_ptr<AComponent> c = contentPane; c && c.get() != this; c = c->getParentComponent()) {
        dx += c->getX();
        dy += c->getY();
    }
    return Point2D(dx, dy);
}

Rectangle GwlCircuidView::drawnAround(const Rectangle& r) const {
    if (!contentPane) return Rectangle(0, 0, getWidth(), getHeight());
    const Point2D offset = paneOffset();
    const Rectangle onPane =
        childrenAround(*contentPane, Rectangle(r.x - offset.x(), r.y - offset.y(), r.width, r.height));
    return Rectangle(onPane.x + offset.x(), onPane.y + offset.y(), onPane.width, onPane.height);
}

void GwlCircuidView::redraw(const Rectangle& r) {
    const Point2D offset = paneOffset();
    circuitLayer->invalidate(Rectangle(r.x - offset.x(), r.y - offset.y(), r.width, r.height));
    AContainer::redraw(r);
}

void GwlCircuidView::paintChildren(std::shared_ptr<tarsel::glint::IDrawContext> context) {
    const auto layers = [this](const std::shared_ptr<tarsel::glint::IDrawContext>& on, const Rectangle& kept) {
        // Circuit components that do not meet the kept area cannot change its pixels.
        const Point2D offset = paneOffset();
        tarsel::glint::components::paintWalk::OnlyOverScope only(
            *contentPane, Rectangle(kept.x - offset.x(), kept.y - offset.y(), kept.width, kept.height));
        AContainer::paintChildren(on);
    };
    if (!picture.paint(context, getWidth(), getHeight(), layers)) AContainer::paintChildren(std::move(context));
}

float GwlCircuidView::zOf(const ComponentPtr& component, float missing) {
    if (!component) return missing;
    tarsel::com::ArbitraryPtr box = component->getClientProperty(Z_ORDER_PROPERTY);
    if (!box) return missing;
    float z = missing;
    tarsel::com::getValue(box, z);
    return z;
}

void GwlCircuidView::addComponent(ComponentPtr component, float z, bool atViewOffset) {
    if (!component) return;
    const std::string name = static_cast<const AComponent&>(*component).getName();
    component->setName(name);
    CIRCUIT_VIEW_LOCK(guard, getLock());
    if (atViewOffset) {
        const Point2D position = viewport->getViewPosition();
        component->setLocation(component->getX() + position.x(), component->getY() + position.y());
    }
    // Children come through here (one put on the pane without a depth lies last and counts as the
    // deepest), so the pane is sorted by depth: the first child deeper than z is found by halving.
    // A walk from the back cost an add in front of a large circuit's wires a look at each of them,
    // a walk from the front the open of a saved view, which adds every component behind all others,
    // as much.
    const auto& children = contentPane->getComponents();
    const auto deeper = std::partition_point(children.begin(), children.end(),
                                             [z](const auto& child) { return zOf(child.lock(), FLT_MAX) <= z; });
    const int index = deeper == children.end() ? -1 : static_cast<int>(deeper - children.begin());
    component->putClientProperty(Z_ORDER_PROPERTY, tarsel::com::createObject(z));
    contentPane->addImpl(component, index, nullptr);
    if (auto circuitComponent = std::dynamic_pointer_cast<GwlComponent>(component))
        fireViewEvent(GwlCircuidViewEvent::Added, circuitComponent);
}

void GwlCircuidView::remove(const std::shared_ptr<AComponent>& component) {
    if (!component) return;
    if (isChild(component)) {
        // One of the view's own layers.
        AContainer::remove(component);
        return;
    }
    CIRCUIT_VIEW_LOCK(guard, getLock());
    // Only what lies on the pane leaves it: a component removed twice is announced once.
    if (!contentPane || !contentPane->isChild(component)) return;
    auto circuitComponent = std::dynamic_pointer_cast<GwlComponent>(component);
    if (circuitComponent)
        circuitComponent->removingEvents().notifyListeners(circuitComponent.get(), OnRemoving{getViewPtr()});
    contentPane->remove(component);
    if (circuitComponent) fireViewEvent(GwlCircuidViewEvent::Removed, circuitComponent);
}

int GwlCircuidView::indexOfZ(float z) const {
    const auto& children = contentPane->getComponents();
    for (std::size_t i = 0; i < children.size(); ++i)
        if (zOf(children[i].lock(), FLT_MIN) >= z) return static_cast<int>(i);
    return -1;
}

void GwlCircuidView::getComponentsInZRange(ComponentList& out, float zFrom, float zTo) const {
    // Every child lies below the range: nothing is in it (not the whole pane).
    const int start = indexOfZ(zFrom);
    if (start < 0) return;
    collectComponentsAt(
        out, [zTo](const ComponentPtr& child) { return zOf(child, FLT_MIN) > zTo ? Collect::Stop : Collect::Take; },
        start, -1);
}

GwlCircuidView::ComponentPtr GwlCircuidView::getComponentAt(const Point2D& p, float z1, float z2) const {
    const float zLow = std::min(z1, z2), zHigh = std::max(z1, z2);
    const int start = indexOfZ(zLow);
    if (start < 0) return nullptr;
    Point2D point = p;
    const Predicate hit = [&point, zHigh](const ComponentPtr& child) {
        if (!child || !child->isVisible()) return Collect::Skip;
        if (std::isinf(point.x()) && std::isinf(point.y())) return Collect::Stop;
        if (zOf(child, FLT_MIN) > zHigh) return Collect::Stop;
        if (child->contains(Point2D(point.x() - child->getX(), point.y() - child->getY()))) {
            point = Point2D(tarsel::glint::UNSET_VALUE, tarsel::glint::UNSET_VALUE);
            return Collect::Take;
        }
        return Collect::Skip;
    };
    ComponentList found;
    collectComponentsAt(found, hit, start, -1);
    return found.empty() ? nullptr : found.back();
}

void GwlCircuidView::collectComponentsAt(ComponentList& list, const Predicate& predicate, int start, int end) const {
    const auto& children = contentPane->getComponents();
    const int count = static_cast<int>(children.size());
    const int last = end < 0 ? count : std::min(end, count);
    for (int i = std::max(start, 0); i < last; ++i) {
        ComponentPtr child = children[static_cast<std::size_t>(i)].lock();
        const Collect answer = predicate(child);
        if (answer == Collect::Stop) break;
        if (answer == Collect::Take) list.push_back(child);
    }
}

std::shared_ptr<tarsel::glint::components::PopupMenu> GwlCircuidView::popupMenuFor(const ComponentPtr& component) {
    if (!component) return nullptr;
    if (auto enclosing = component->getFirstContainer<GwlComponent>())
        fireViewEvent(GwlCircuidViewEvent::PopupRequested, enclosing);
    return component->getComponentPopupMenu();
}

void GwlCircuidView::setWindowSize(const Dimension& size) {
    if (!windowSizeCallback) return;
    windowSizeCallback(static_cast<int>(size.width), static_cast<int>(size.height));
    if (auto window = getFirstContainer<tarsel::glint::components::Window>()) window->setWindowSize(size);
}

void GwlCircuidView::setStatusMessage(const std::string& text, const std::string& kind) {
    if (statusBar) statusBar->setMessage(text, kind);
}

void GwlCircuidView::fireViewEvent(int kind, std::shared_ptr<GwlComponent> component) {
    GwlCircuidViewEvent event;
    event.kind = kind;
    event.component = std::move(component);
    ViewEventSender::notifyListeners(this, event);
}

// ---- the saved form ---------------------------------------------------------------------------

template <class Archive>
void GwlCircuidView::save(Archive& ar, const unsigned int /*version*/) const {
    auto& view = const_cast<GwlCircuidView&>(*this);
    // Announced before the lock: a listener may wait for a script that waits for this lock.
    view.fireViewEvent(GwlCircuidViewEvent::BeforeSave, nullptr);
    CIRCUIT_VIEW_LOCK(guard, view.getLock());
    // The view is being written through this very pointer: the archive stores a reference to it.
    selfReference = getViewPtr();
    ar & selfReference;
}

template <class Archive>
void GwlCircuidView::load(Archive& ar, const unsigned int /*version*/) {
    CIRCUIT_VIEW_LOCK(guard, getLock());
    ar & selfReference;
    // The archive owns the view from its construction on: the link resolves to that owner.
    std::shared_ptr<GwlCircuidView> owner = selfReference.lock();
    if (owner.get() != this) throw std::runtime_error("damaged circuit view in the view state");
    adoptArchivedComponent(owner);
    postConstructor();
    fireViewEvent(GwlCircuidViewEvent::AfterLoad, nullptr);
}

template void GwlCircuidView::save(boost::archive::text_oarchive&, const unsigned int) const;
template void GwlCircuidView::load(boost::archive::text_iarchive&, const unsigned int);

void GwlCircuidView::collectComponents(SavedComponents& list) const {
    if (!contentPane) return;
    for (const auto& reference : contentPane->getComponents()) {
        ComponentPtr child = reference.lock();
        if (auto component = std::dynamic_pointer_cast<GwlComponent>(child))
            list.emplace_back(component, zOf(child, 1.0f));
    }
}

void GwlCircuidView::saveComponents(boost::archive::text_oarchive& ar) {
    CIRCUIT_VIEW_LOCK(guard, getLock());
    SerializingMark mark(*this);
    SavedComponents list;
    collectComponents(list);
    ar << list;
}

void GwlCircuidView::loadComponents(boost::archive::text_iarchive& ar) {
    CIRCUIT_VIEW_LOCK(guard, getLock());
    SerializingMark mark(*this);
    SavedComponents list;
    ar >> list;
    const std::shared_ptr<GwlCircuidView> view = getViewPtr();
    if (!view || !contentPane) throw std::runtime_error("circuit view without its layers");
    std::shared_ptr<IGwlControl> control = controlOf(view);
    for (const auto& [component, z] : list) {
        // A damaged text may name nothing, the same component twice, or a depth that is no number.
        if (!component) throw std::runtime_error("damaged component list in the view state");
        if (!std::isfinite(z)) throw std::runtime_error("damaged component depth in the view state");
        if (component->getParentComponent()) throw std::runtime_error("a component twice in the view state");
        addComponent(component, z, false);
        control->connectModelListeners(view, component);
    }
}

#undef CIRCUIT_VIEW_LOCK

}  // namespace gwl::gui::components
