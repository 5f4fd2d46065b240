/*
 * Gives fonts value equality and a matching hash for use as keys; a field added to the hash must
 * be compared by operator== too.
 */
#include "tarsel/glint/Font.h"

#include <utility>

#include <boost/container_hash/hash.hpp>

namespace tarsel::glint {

Font::Font(std::string family_, double size_, Slant slant_, Weight weight_)
    : family(std::move(family_)), size(size_), slant(slant_), weight(weight_) {}

bool operator==(const Font& a, const Font& b) {
    return a.family == b.family && a.size == b.size && a.slant == b.slant && a.weight == b.weight;
}

std::size_t hash_value(const Font& font) {
    std::size_t seed = 0;
    boost::hash_combine(seed, font.family);
    // 0.0 and -0.0 compare equal, so both are hashed as 0.0.
    boost::hash_combine(seed, font.size == 0.0 ? 0.0 : font.size);
    boost::hash_combine(seed, static_cast<int>(font.slant));
    boost::hash_combine(seed, static_cast<int>(font.weight));
    return seed;
}

}  // namespace tarsel::glint
