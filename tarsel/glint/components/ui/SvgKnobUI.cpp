#include "tarsel/glint/components/ui/SvgKnobUI.h"

#include <cmath>
#include <numbers>

#include "tarsel/glint/components/ui/UIManager.h"

namespace tarsel::glint::components::ui {

using events::MouseEvent;

namespace {

class KnobHitStrategy : public HitStrategy {
public:
    bool contains(std::shared_ptr<AComponent> component, const Point2D& p) override {
        if (!component) return false;
        const double cx = component->getWidth() / 2, cy = component->getHeight() / 2;
        const double r = component->getHeight() / 2 * 0.7;
        const double dx = p.x() - cx, dy = p.y() - cy;
        return dx * dx + dy * dy <= r * r;
    }
};

/// A process-wide cache of one look-and-feel number: read again whenever a look and feel was
/// installed since the last read; a key missing, stored as another type or refused keeps the value.
struct CachedNumber {
    const char* key;
    double builtIn;
    bool (*accept)(double) = nullptr;
    double value = builtIn;
    int stamp = -1;
    int epoch = -1;

    double get() {
        if (epoch != UIManager::resetEpoch) value = builtIn;  // the defaults were emptied (tests)
        if (stamp != UIManager::installationCounter || epoch != UIManager::resetEpoch) {
            double read = value;
            UIManager::getInstance().getProperty(key, read);
            if (!accept || accept(read)) value = read;
            stamp = UIManager::installationCounter;
            epoch = UIManager::resetEpoch;
        }
        return value;
    }
};

/// The rotation about the origin by `degrees` (clockwise on the screen, where y points down).
svg::graphicElements::Matrix rotation(double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    svg::graphicElements::Matrix m(3, 3);
    m(0, 0) = std::cos(a);
    m(0, 1) = -std::sin(a);
    m(0, 2) = 0;
    m(1, 0) = std::sin(a);
    m(1, 1) = std::cos(a);
    m(1, 2) = 0;
    m(2, 0) = 0;
    m(2, 1) = 0;
    m(2, 2) = 1;
    return m;
}

}  // namespace

std::shared_ptr<HitStrategy> getKnobHitStrategy() {
    static const std::shared_ptr<HitStrategy> strategy = std::make_shared<KnobHitStrategy>();
    return strategy;
}

double getKnobRange() {
    static CachedNumber cache{"Knob.range", 200.0, [](double v) { return v > 0; }};
    return cache.get();
}

double getWheelIncrement() {
    static CachedNumber cache{"Knob.wheelIncrement", 0.1};
    return cache.get();
}

double getMaxDegree() {
    static CachedNumber cache{"SvgKnob.maxDegree", 270.0};
    return cache.get();
}

void createSvgKnobUI(std::shared_ptr<SvgComponent::Dummy> dummy) {
    if (!dummy) return;
    if (!dummy->getModel<DefaultBoundedRangeModel>())
        dummy->setModel(std::make_shared<DefaultBoundedRangeModel>(0.0, 0.0, 0.0, 100.0));
    dummy->setUserUI(SvgKnobUI::create());
}

void SvgKnobUI::installUI(std::shared_ptr<AComponent> component) {
    AComponentUI::installUI(component);
    auto dummy = std::dynamic_pointer_cast<Dummy>(component);
    if (!dummy) throw std::runtime_error("SvgKnobUI: wrong component");
    knob = dummy;
    installModel(dummy);
    dummy->setHitStrategy(getKnobHitStrategy());
    const std::shared_ptr<Dummy> handleDummy = lookupElement(".glint-knob-handle", dummy);
    handle = handleDummy;
    handleDummy->setHitStrategy(getKnobHitStrategy());
    const std::shared_ptr<DefaultBoundedRangeModel> m = getModel();
    m->setMaximum(1.0);
    m->setMinimum(0.0);
    dummy->setWheelEventsEnabled(true);
    handleDummy->setWheelEventsEnabled(true);
    installListeners(component);
}

void SvgKnobUI::modelInstalled() {
    std::weak_ptr<SvgComponentUIBase> self = weak_from_this();
    auto* me = this;
    const std::shared_ptr<DefaultBoundedRangeModel> m = getModel();
    m->changeEvents().addTrackedEventListener(
        [me](void*, const tarsel::com::events::ChangedEvent<DefaultBoundedRangeModel>& e) { me->onModelChanged(e); },
        self);
    rotateHandle(m->getValue());
}

void SvgKnobUI::installListeners(std::shared_ptr<AComponent>) { installMouseListeners(); }

void SvgKnobUI::installMouseListeners() {
    std::weak_ptr<SvgComponentUIBase> self = weak_from_this();
    auto* me = this;
    getHandle()->mouseEvents().addTrackedEventListener([me](void*, const MouseEvent& e) { me->onMouseEvent(e); }, self);
}

void SvgKnobUI::onModelChanged(const tarsel::com::events::ChangedEvent<DefaultBoundedRangeModel>&) {
    rotateHandle(getModel()->getValue());
}

void SvgKnobUI::rotateHandle(double value) {
    try {
        const std::shared_ptr<Dummy> h = getHandle();
        const std::shared_ptr<SvgComponent> svg = getSvgParent(h);
        const std::shared_ptr<ISceneGraph> scene = getSceneGraph(svg);
        const SvgComponent::Element element = SvgComponent::getDrawable(h);
        if (!element) return;
        scene->setTransformation(element, rotation(getMaxDegree() * value));
        svg->redraw();
    } catch (const std::exception&) {
        // Not yet (or no longer) a complete knob: nothing to turn.
    }
}

void SvgKnobUI::onMouseEvent(const MouseEvent& event) {
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_DRAGGED: mouseDragged(event); break;
        case MouseEvent::GLINT_MOUSE_PRESSED: mousePressed(event); break;
        case MouseEvent::GLINT_MOUSE_RELEASED: mouseReleased(event); break;
        case MouseEvent::GLINT_MOUSE_WHEEL: mouseWheelMoved(event); break;
        default: break;
    }
}

void SvgKnobUI::mousePressed(const MouseEvent& event) {
    if (event.getButtons() != MouseEvent::BUTTON_LEFT) return;
    const std::shared_ptr<DefaultBoundedRangeModel> m = getModel();
    pressPoint = event.getLocation();
    startValue = m->getValue();
    range = getKnobRange();
    scale = (m->getMaximum() - m->getMinimum()) / range;
    lastPoint = pressPoint;
    dragging = true;
}

void SvgKnobUI::mouseDragged(const MouseEvent& event) {
    // Only a drag that a left press on the handle started counts: the press fixed its start.
    if (event.getButtons() != MouseEvent::BUTTON_LEFT || !dragging) return;
    const std::shared_ptr<DefaultBoundedRangeModel> m = getModel();
    double v = m->getValue();
    const Point2D& p = event.getLocation();
    if (p.x() != lastPoint.x() || p.y() != lastPoint.y()) {
        lastPoint = p;
        v = startValue - ((p.y() - pressPoint.y()) - (p.x() - pressPoint.x())) * scale;
    }
    m->setValue(v);
}

void SvgKnobUI::mouseReleased(const MouseEvent& event) {
    if (event.getButtons() == MouseEvent::BUTTON_LEFT) dragging = false;
}

void SvgKnobUI::mouseWheelMoved(const MouseEvent& event) {
    double step = getWheelIncrement();
    if (event.getWheelRotation() > 0) step = -step;
    const std::shared_ptr<DefaultBoundedRangeModel> m = getModel();
    m->setValue(m->getValue() + step);
}

}  // namespace tarsel::glint::components::ui
