/*
 * Changes the pin's text and state word, announcing each change with the old and new value, and
 * reads and writes both through one serialize function for the two directions.
 */
#include "gui/components/GwlIO.h"

#include <utility>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/string.hpp>

namespace gwl::gui::components {

GwlIO::GwlIO() = default;

GwlIO::~GwlIO() = default;

void GwlIO::setDisplayText(const std::string& text) {
    const std::string old = displayText;
    displayText = text;
    firePropertyChange(DISPLAY_TEXT_PROPERTY, old, displayText);
}

const std::string& GwlIO::getDisplayText() const { return displayText; }

bool GwlIO::isState(unsigned bit) const { return (state >> (bit % 32)) & 1u; }

void GwlIO::setState(unsigned bit, bool on) {
    const std::uint32_t old = state;
    // The modulo keeps the shift inside the 32-bit word: bit 33 becomes bit 1, mask 2.
    const std::uint32_t mask = 1u << (bit % 32);
    state = on ? (state | mask) : (state & ~mask);
    firePropertyChange(STATE_PROPERTY, old, state);
    if (auto parent = getParentComponent()) parent->redraw();
}

template <class Archive>
void GwlIO::serialize(Archive& ar, const unsigned int version) {
    ar & boost::serialization::base_object<GwlNode>(*this);
    // Stored as an int.
    auto word = static_cast<std::int32_t>(state);
    ar & word;
    // When saving, this puts back the same value; when loading, it takes over the word just read.
    state = static_cast<std::uint32_t>(word);
    // A version 0 state holds no text, so displayText stays as it is.
    if (version >= 1) ar& displayText;
}

template void GwlIO::serialize(boost::archive::text_oarchive&, const unsigned int);
template void GwlIO::serialize(boost::archive::text_iarchive&, const unsigned int);

}  // namespace gwl::gui::components
