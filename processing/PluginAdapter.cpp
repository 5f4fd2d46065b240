#include "processing/PluginAdapter.h"

#include <cmath>
#include <utility>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>

#include "processing/parameter/Parameter.h"
#include "tarsel/com/ArbitraryType.h"

namespace gwl::processing {

using tarsel::glint::Dimension;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;

const std::string PluginAdapter::lockProperty = "lockEditorBoundsChanging";

Point2D normalisedEditorPosition(const Rectangle& bounds, const Dimension& screen) {
    const double qx = (bounds.width + screen.width) / (bounds.x + bounds.width);
    const double qy = (bounds.height + screen.height) / (bounds.y + bounds.height);
    if (qx == 0.0 || qy == 0.0) return {0.0, 0.0};
    return {1.0 / qx, 1.0 / qy};
}

Point2D editorLocationOf(const Point2D& position, const Rectangle& bounds, const Dimension& screen) {
    return {position.x() * (screen.width + bounds.width) - bounds.width,
            position.y() * (screen.height + bounds.height) - bounds.height};
}

namespace {

using WeakWindow = std::weak_ptr<IPluginEditorWindow>;
using WeakPlugin = std::weak_ptr<IPlugin>;

void storeEditorPosition(IPlugin& node, IPluginEditorWindow& window) {
    const Point2D position = normalisedEditorPosition(window.getWindowBounds(), window.getScreenSize());
    node.getEditorXParameter()->setValue(static_cast<float>(position.x()));
    node.getEditorYParameter()->setValue(static_cast<float>(position.y()));
}

// 100 ms after opening: put the window where the parameters say, or, when they hold no position
// yet, store where the toolkit put it. Then bounds changes are stored from here on.
void restoreEditorPosition(const WeakPlugin& weakNode, const Point2D stored, const WeakWindow& weakWindow) {
    auto window = weakWindow.lock();
    auto node = weakNode.lock();
    if (!window || !node) return;
    if (stored.x() > 0.0) {
        const Point2D location = editorLocationOf(stored, window->getWindowBounds(), window->getScreenSize());
        window->setLocation(location.x(), location.y());
    } else {
        storeEditorPosition(*node, *window);
    }
    window->putBooleanProperty(PluginAdapter::lockProperty, false);
}

void onEditorBoundsChanged(const WeakPlugin& weakNode, const WeakWindow& weakWindow) {
    auto window = weakWindow.lock();
    auto node = weakNode.lock();
    if (!window || !node) return;
    if (window->getBooleanProperty(PluginAdapter::lockProperty)) return;
    // The node's position event, sent while the parameters change, finds the lock set.
    window->putBooleanProperty(PluginAdapter::lockProperty, true);
    storeEditorPosition(*node, *window);
    window->putBooleanProperty(PluginAdapter::lockProperty, false);
}

void onPluginPropertyChanged(const tarsel::com::events::PropertyChanged& event, const WeakWindow& weakWindow) {
    auto window = weakWindow.lock();
    if (!window) return;
    if (event.name == "editor-size") {
        std::pair<Dimension, Dimension> sizes{Dimension::unset(), Dimension::unset()};
        tarsel::com::getValue(event.value, sizes);
        const Dimension& size = sizes.second;
        if (std::isinf(size.width) && size.width > 0 && std::isinf(size.height) && size.height > 0) return;
        window->setSize(size.width, size.height);
    } else if (event.name == "editor-position") {
        if (window->getBooleanProperty(PluginAdapter::lockProperty)) return;
        std::pair<Point2D, Point2D> points{Point2D(tarsel::glint::UNSET_VALUE, tarsel::glint::UNSET_VALUE),
                                           Point2D(tarsel::glint::UNSET_VALUE, tarsel::glint::UNSET_VALUE)};
        tarsel::com::getValue(event.value, points);
        window->putBooleanProperty(PluginAdapter::lockProperty, true);
        const Point2D location = editorLocationOf(points.second, window->getWindowBounds(), window->getScreenSize());
        const bool unset = location.x() == tarsel::glint::UNSET_VALUE && location.y() == tarsel::glint::UNSET_VALUE;
        if (!unset) window->setLocation(location.x(), location.y());
        window->putBooleanProperty(PluginAdapter::lockProperty, false);
    }
}

}  // namespace

PluginAdapter::~PluginAdapter() = default;

std::shared_ptr<IPlugin> PluginAdapter::getPlugin() const {
    return std::dynamic_pointer_cast<IPlugin>(getProcessAdapter());
}

std::shared_ptr<APluginImpl> PluginAdapter::getImpl() const {
    auto node = getPlugin();
    return node ? node->getImpl() : nullptr;
}

std::string PluginAdapter::getName() const {
    auto node = getPlugin();
    std::string name = node ? node->getName() : std::string();
    auto impl = getImpl();
    if (impl && impl->isBridged()) name += " - bridged";
    return name;
}

std::int32_t PluginAdapter::getNumPrograms() { return getPlugin()->getNumPrograms(); }

std::string PluginAdapter::getProgramName(std::int32_t index) { return getPlugin()->getProgramName(index); }

void PluginAdapter::setProgram(std::int32_t index) { getPlugin()->setProgram(index); }

void PluginAdapter::openEditor(std::shared_ptr<IPluginEditorWindow> window) {
    if (!window || !window->hasNativeWindow()) return;
    auto node = getPlugin();
    auto processor = getProcessAdapter();
    if (!node || !processor) return;
    const Point2D stored(node->getEditorXParameter()->getValue(), node->getEditorYParameter()->getValue());
    window->putBooleanProperty(lockProperty, true);
    const WeakWindow weakWindow = window;
    const WeakPlugin weakNode = node;
    window->invokeLater([weakNode, stored, weakWindow] { restoreEditorPosition(weakNode, stored, weakWindow); },
                        restoreDelayMs, processor);
    processor->::processing::ProcessAdapter::PropertySender::addTrackedEventListener(
        [weakWindow](void*, const tarsel::com::events::PropertyChanged& event) {
            onPluginPropertyChanged(event, weakWindow);
        },
        weakWindow);
    window->connectBoundsChanged(
        [weakNode, weakWindow](const Rectangle&) { onEditorBoundsChanged(weakNode, weakWindow); }, processor);
    node->openEditor(window);
}

void PluginAdapter::closeEditor(std::shared_ptr<IPluginEditorWindow> window) {
    if (!window || !window->hasNativeWindow()) return;
    if (auto node = getPlugin()) node->closeEditor(window);
}

bool PluginAdapter::hasEditor() {
    auto node = getPlugin();
    return node && node->hasEditor();
}

void PluginAdapter::idle() {
    if (auto node = getPlugin()) node->idle();
}

bool PluginAdapter::isSynth() { return getPlugin()->isSynth(); }

std::string PluginAdapter::getLocation() {
    auto impl = getImpl();
    return impl ? impl->getLocation() : "";
}

std::shared_ptr<IEditorWindow> PluginAdapter::getRemoteWindow() {
    auto impl = getImpl();
    return impl ? impl->getRemoteWindow() : nullptr;
}

bool PluginAdapter::isBridged() {
    auto impl = getImpl();
    return impl && impl->isBridged();
}

bool PluginAdapter::isScript() {
    auto impl = getImpl();
    return impl && impl->isScript();
}

std::string PluginAdapter::execute(std::string text) {
    auto impl = getImpl();
    return impl ? impl->execute(text) : "";
}

template <class Archive>
void PluginAdapter::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<ProcessorAdapter>(*this);
}

template void PluginAdapter::serialize(boost::archive::text_oarchive&, const unsigned int);
template void PluginAdapter::serialize(boost::archive::text_iarchive&, const unsigned int);

}  // namespace gwl::processing
