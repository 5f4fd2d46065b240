#include "tarsel/com/TypeName.h"

#include <limits>
#include <sstream>

#include <boost/regex.hpp>

namespace tarsel::com {

namespace {

// "gwl." namespace "." package "." name, then argument parts, each a text part ('...') or an
// index part (x, y), up to the end of the input or of the line. White space is the classic
// locale's space class, written out so that no locale changes it.
const boost::regex& typeNamePattern() {
    static const boost::regex pattern(
        "gwl\\.([A-Za-z0-9-]+)\\.([A-Za-z0-9-]+)\\.([A-Za-z0-9-]+)"
        "(?:"
        "\\([ \\t\\n\\v\\f\\r]*'(.*?)'[ \\t\\n\\v\\f\\r]*\\)"
        "|"
        "\\([ \\t\\n\\v\\f\\r]*([0-9]+)[ \\t\\n\\v\\f\\r]*,[ \\t\\n\\v\\f\\r]+([0-9]+)[ \\t\\n\\v\\f\\r]*\\)"
        ")*"
        "(?=\\r?\\n|\\z)",
        boost::regex::perl);
    return pattern;
}

// A decimal index (digits only, as the pattern took it) that fits a 32-bit integer.
bool readIndex(const std::string& digits, std::int32_t& out) {
    long long value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) {
            return false;
        }
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

TypeName::TypeName(const std::string& typeName) : TypeName(parse(typeName)) {}

TypeName TypeName::parse(const std::string& typeName) {
    TypeName result = empty();
    if (typeName.empty()) {
        return result;
    }
    try {
        boost::smatch match;
        if (!boost::regex_search(typeName, match, typeNamePattern())) {
            return result;
        }
        result.nameSpace = match[1].str();
        result.package = match[2].str();
        result.name = match[3].str();
        if (match[4].matched) {
            result.text = match[4].str();
        }
        if (match[5].matched && match[6].matched &&
            (!readIndex(match[5].str(), result.x) || !readIndex(match[6].str(), result.y))) {
            return empty();
        }
        return result;
    } catch (const std::exception&) {
        // The matcher gives up on pathological input (too complex, out of memory).
        return empty();
    }
}

const TypeName& TypeName::empty() {
    static const TypeName instance;
    return instance;
}

std::string TypeName::toString() const {
    std::ostringstream out;
    out << *this;
    return out.str();
}

std::ostream& operator<<(std::ostream& out, const TypeName& typeName) {
    if (typeName == TypeName::empty()) {
        return out;
    }
    out << "gwl." << typeName.nameSpace << "." << typeName.package << "." << typeName.name;
    if (!typeName.text.empty()) {
        out << "('" << typeName.text << "')";
    } else if (typeName.x >= 0 || typeName.y >= 0) {
        // Decimal digits whatever locale the stream has.
        out << "(" << std::to_string(typeName.x) << ", " << std::to_string(typeName.y) << ")";
    }
    return out;
}

std::string makeIndexedName(const std::string& name, int n) {
    if (n == 0) {
        return name;
    }
    return name + "@" + std::to_string(n);
}

}  // namespace tarsel::com
