// SvgComponent::SyncedSceneGraph: the scene graph of an SvgComponent as its delegates see it, every
// operation run under the wrapper's own lock.
#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/components/SvgComponent.h"

// Each operation takes the lock at its own line, so a deadlock report names the operation.
#define SYNCED_LOCK() \
    TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse)

namespace tarsel::glint::components {

using Synced = SvgComponent::SyncedSceneGraph;
using Style = SvgComponent::Style;

// Passes each call on to one wrapped scene graph while holding a single lock, so calls made
// through the wrapper run one at a time. bind supplies the graph and has to come before the
// operations, which use it directly. The guard lasts until the method returns, so results are
// built under the lock, but it covers one call only: a sequence of calls can be interleaved with
// those of other threads.
void Synced::bind(std::shared_ptr<ISceneGraph> graph) {
    SYNCED_LOCK();
    // The former graph is let go here; if this was its last owner, it is destroyed with the lock
    // still held.
    wrapped = std::move(graph);
}

// The pointer keeps the graph alive even after a later bind, but calls made through it bypass this
// lock.
std::shared_ptr<svg::graphicElements::ISceneGraph> Synced::getWrapped() {
    SYNCED_LOCK();
    return wrapped;
}

void Synced::invalidate() {
    SYNCED_LOCK();
    wrapped->invalidate();
}

void Synced::invalidateBounds() {
    SYNCED_LOCK();
    wrapped->invalidateBounds();
}

void Synced::update(const Dimension& size) {
    SYNCED_LOCK();
    wrapped->update(size);
}

void Synced::computeBounds(const Dimension& size) {
    SYNCED_LOCK();
    wrapped->computeBounds(size);
}

Synced::Element Synced::getRootElement() const {
    SYNCED_LOCK();
    return wrapped->getRootElement();
}

// The lock is held for the whole drawing, so other threads' operations wait for it to end, and one
// that waits longer than the thirty second limit fails.
void Synced::draw(std::shared_ptr<IDrawContext> context) {
    SYNCED_LOCK();
    wrapped->draw(std::move(context));
}

bool Synced::setTransformation(const Element& element, const Matrix& matrix) {
    SYNCED_LOCK();
    return wrapped->setTransformation(element, matrix);
}

bool Synced::setStyle(const Element& element, const Style& style) {
    SYNCED_LOCK();
    return wrapped->setStyle(element, style);
}

// Only the handing over is under the lock; changes made later through a pointer the caller kept
// are not.
bool Synced::setTransformationRef(const Element& element, std::shared_ptr<Matrix> matrix) {
    SYNCED_LOCK();
    return wrapped->setTransformationRef(element, std::move(matrix));
}

bool Synced::setStyleRef(const Element& element, std::shared_ptr<Style> style) {
    SYNCED_LOCK();
    return wrapped->setStyleRef(element, std::move(style));
}

// The matrix is reached through a shared pointer after the lock is released, so reading or
// changing it is no longer ordered with the graph's operations.
std::shared_ptr<Synced::Matrix> Synced::getTransformationRef(const Element& element) const {
    SYNCED_LOCK();
    return wrapped->getTransformationRef(element);
}

Synced::Matrix Synced::getTransformation(const Element& element) const {
    SYNCED_LOCK();
    return wrapped->getTransformation(element);
}

// Returns a Style by value, made before the guard is released, where getStyleRef gives out a
// shared pointer.
Style Synced::getStyle(const Element& element) const {
    SYNCED_LOCK();
    return wrapped->getStyle(element);
}

Style Synced::calculateStyle(const Element& element) const {
    SYNCED_LOCK();
    return wrapped->calculateStyle(element);
}

Synced::Matrix Synced::calculateTransformation(const Element& element) const {
    SYNCED_LOCK();
    return wrapped->calculateTransformation(element);
}

std::shared_ptr<Style> Synced::getStyleRef(const Element& element) const {
    SYNCED_LOCK();
    return wrapped->getStyleRef(element);
}

// The lock guards the graph and not the list, so threads should not share one `out`. The list goes
// on as it came: nothing here clears it first.
void Synced::getChildren(const Element& element, ElementList& out, bool recursive) const {
    SYNCED_LOCK();
    wrapped->getChildren(element, out, recursive);
}

void Synced::getChildrenByTag(const Element& element, const std::string& name, ElementList& out, bool recursive) const {
    SYNCED_LOCK();
    wrapped->getChildrenByTag(element, name, out, recursive);
}

void Synced::getChildrenByClass(const Element& element, const std::string& name, ElementList& out,
                                bool recursive) const {
    SYNCED_LOCK();
    wrapped->getChildrenByClass(element, name, out, recursive);
}

void Synced::getChildrenById(const Element& element, const std::string& name, ElementList& out, bool recursive) const {
    SYNCED_LOCK();
    wrapped->getChildrenById(element, name, out, recursive);
}

void Synced::getClassNames(const Element& element, std::vector<std::string>& out) const {
    SYNCED_LOCK();
    wrapped->getClassNames(element, out);
}

// Takes no starting element, unlike getChildrenByClass, and has no recursive choice.
void Synced::getElementsByClass(const std::string& classKey, ElementList& out) const {
    SYNCED_LOCK();
    wrapped->getElementsByClass(classKey, out);
}

void Synced::getElementsByTag(const std::string& tagName, ElementList& out) const {
    SYNCED_LOCK();
    wrapped->getElementsByTag(tagName, out);
}

std::string Synced::getTagName(const Element& element) const {
    SYNCED_LOCK();
    return wrapped->getTagName(element);
}

std::string Synced::getIdName(const Element& element) const {
    SYNCED_LOCK();
    return wrapped->getIdName(element);
}

Synced::Element Synced::getElementById(const std::string& idKey) const {
    SYNCED_LOCK();
    return wrapped->getElementById(idKey);
}

// Computing the bounds and asking for them are two locked calls, so another thread's
// invalidateBounds can fall between computeBounds and this one.
Rectangle Synced::getBoundingBox(const Element& element) const {
    SYNCED_LOCK();
    return wrapped->getBoundingBox(element);
}

void Synced::setVisible(const Element& element, bool visible) {
    SYNCED_LOCK();
    wrapped->setVisible(element, visible);
}

// Tells the state at the time of the call; another thread may change it through setVisible before
// the caller acts on the answer.
bool Synced::isVisible(const Element& element) const {
    SYNCED_LOCK();
    return wrapped->isVisible(element);
}

}  // namespace tarsel::glint::components
