/*
 * Keeps a component's name and flag texts in step, and writes and reads its saved record. A name
 * change goes to the container first and then into the upper flag text, whose setter announces it.
 * Loading reads the fields in the order saving wrote them and applies name, bounds and visibility
 * through the setters, so listeners hear of them as ordinary changes.
 */
#include "gui/components/GwlComponent.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace gwl::gui::components {

using tarsel::glint::Coordinate;
using tarsel::glint::Rectangle;

GwlComponent::GwlComponent() {
    AContainer::setName("");
    setUpperFlagText("");
}

GwlComponent::~GwlComponent() = default;

std::shared_ptr<tarsel::glint::components::ui::AComponentUI> GwlComponent::createUI(
    std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) {
    // The lookup type is fixed at compile time, so a subclass with its own delegate must override
    // this.
    return lookAndFeel ? lookAndFeel->getUI<GwlComponent>() : nullptr;
}

void GwlComponent::postConstructor() {
    if (getUpperFlagText().empty()) setUpperFlagText(AContainer::getName());
    setLayout(nullptr);
}

void GwlComponent::setBounds(const Rectangle& r) { AContainer::setBounds(r); }

void GwlComponent::setName(const std::string& name) {
    AContainer::setName(name);
    setUpperFlagText(name);
}

// The cast picks the const overload; a plain call here would recurse without end.
std::string GwlComponent::getName() { return static_cast<const AComponent&>(*this).getName(); }

void GwlComponent::setUpperFlagText(const std::string& text) {
    // Must be a copy: the getter returns a reference to the field overwritten next.
    const std::string old = getUpperFlagText();
    upperFlagText = text;
    firePropertyChange(UPPER_FLAG_TEXT_PROPERTY, old, text);
}

void GwlComponent::setLowerFlagText(const std::string& text) {
    const std::string old = getLowerFlagText();
    lowerFlagText = text;
    firePropertyChange(LOWER_FLAG_TEXT_PROPERTY, old, text);
}

const std::string& GwlComponent::getUpperFlagText() const { return upperFlagText; }

const std::string& GwlComponent::getLowerFlagText() const { return lowerFlagText; }

GwlComponent::Point2D GwlComponent::getLocalCenter() const {
    const Rectangle& b = getBounds();
    // Excludes the component's position: a 5 by 3 box gives (2.5, 1.5) wherever it lies.
    return Point2D(b.width * 0.5, b.height * 0.5);
}

template <class Archive>
void GwlComponent::save(Archive& ar, const unsigned int /*version*/) const {
    archiveSelf = getComponentPtr();
    ar & boost::serialization::base_object<ViewObject>(*this);
    ar & archiveSelf;
    ar & upperFlagText;
    ar & lowerFlagText;
    std::string name = static_cast<const AComponent&>(*this).getName();
    ar & name;
    ar & typeId;
    Rectangle bounds = getBounds();
    ar & bounds;
    bool visible = isVisible();
    ar & visible;
}

template <class Archive>
void GwlComponent::load(Archive& ar, const unsigned int version) {
    ar & boost::serialization::base_object<ViewObject>(*this);
    ar & archiveSelf;
    ar & upperFlagText;
    ar & lowerFlagText;
    std::string name;
    ar & name;
    // A version 0 record has bounds here, so reading unconditionally would misalign everything
    // after it.
    if (version >= 1) ar& typeId;
    adoptArchivedComponent(archiveSelf.lock());
    setName(name);
    // Virtual: a GwlConcreteProcessor saved without a name takes its display name here.
    postConstructor();
    Rectangle bounds;
    ar & bounds;
    setBounds(bounds);
    if (version >= 2) {
        bool visible = true;
        ar & visible;
        setVisible(visible);
    }
}

// The template bodies live in this file, so another archive type needs its own instantiation here.
template void GwlComponent::save(boost::archive::text_oarchive&, const unsigned int) const;
template void GwlComponent::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace gwl::gui::components
