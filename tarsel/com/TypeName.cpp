#include "tarsel/com/TypeName.h"

#include <cstddef>
#include <limits>
#include <sstream>
#include <vector>

namespace tarsel::com {

namespace {

constexpr std::size_t none = std::string::npos;

bool isIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}
// The classic locale's space class.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The matcher of the type-name pattern:
//   "gwl." id "." id "." id  ( "(" ws* "'" text "'" ws* ")"  |  "(" ws* digits ws* "," ws+ digits ws* ")" )*
//   followed by the end of the input or a line break ("\n" or "\r\n"),
// where id is one or more of [A-Za-z0-9-] and text is the shortest run of any characters that
// lets the rest match; the first "gwl." from which the pattern matches counts.
// Whether the argument parts and the end can follow from a position does not depend on where
// the match began, so it is worked out once for every position, from the end of the input
// backwards; the whole parse takes time linear in the input (a backtracking matcher would take
// exponential time on crafted texts full of quotes and parentheses).
class Matcher {
public:
    explicit Matcher(const std::string& input) : s(input), n(input.size()), tail(n + 1, 0), closer(n + 2, none) {
        for (std::size_t k = n + 1; k-- > 0;) {
            std::size_t next = none;
            const std::size_t textStart = textPartStart(k);
            tail[k] =
                lineEnds(k) || (textStart != none && closer[textStart] != none) || (indexPart(k, next) && tail[next]);
            const std::size_t end = k < n ? closerEnd(k) : none;
            closer[k] = (end != none && tail[end]) ? k : closer[k + 1];
        }
    }

    TypeName find() const {
        for (std::size_t at = s.find("gwl."); at != none; at = s.find("gwl.", at + 1)) {
            TypeName result;
            std::size_t p = at + 4;
            if (!identifier(p, result.nameSpace) || !dot(p) || !identifier(p, result.package) || !dot(p) ||
                !identifier(p, result.name) || !tail[p]) {
                continue;
            }
            return arguments(p, result) ? result : TypeName::empty();
        }
        return TypeName::empty();
    }

private:
    bool lineEnds(std::size_t q) const {
        return q == n || s[q] == '\n' || (s[q] == '\r' && q + 1 < n && s[q + 1] == '\n');
    }
    std::size_t skipSpaces(std::size_t q) const {
        while (q < n && isSpace(s[q])) ++q;
        return q;
    }
    std::size_t skipDigits(std::size_t q) const {
        while (q < n && isDigit(s[q])) ++q;
        return q;
    }
    // Where the text of a text part opening at q begins.
    std::size_t textPartStart(std::size_t q) const {
        if (q >= n || s[q] != '(') return none;
        const std::size_t p = skipSpaces(q + 1);
        return (p < n && s[p] == '\'') ? p + 1 : none;
    }
    // After the closing quote at k: white space and ")".
    std::size_t closerEnd(std::size_t k) const {
        if (s[k] != '\'') return none;
        const std::size_t p = skipSpaces(k + 1);
        return (p < n && s[p] == ')') ? p + 1 : none;
    }
    // An index part opening at q; `digits` receives where the two numbers begin and end.
    bool indexPart(std::size_t q, std::size_t& end, std::size_t* digits = nullptr) const {
        if (q >= n || s[q] != '(') return false;
        const std::size_t x0 = skipSpaces(q + 1);
        const std::size_t x1 = skipDigits(x0);
        if (x1 == x0) return false;
        std::size_t p = skipSpaces(x1);
        if (p >= n || s[p] != ',') return false;
        const std::size_t y0 = skipSpaces(p + 1);
        if (y0 == p + 1) return false;  // at least one white-space character after the comma
        const std::size_t y1 = skipDigits(y0);
        if (y1 == y0) return false;
        p = skipSpaces(y1);
        if (p >= n || s[p] != ')') return false;
        end = p + 1;
        if (digits != nullptr) {
            digits[0] = x0;
            digits[1] = x1;
            digits[2] = y0;
            digits[3] = y1;
        }
        return true;
    }

    bool identifier(std::size_t& p, std::string& out) const {
        const std::size_t from = p;
        while (p < n && isIdentifierChar(s[p])) ++p;
        out.assign(s, from, p - from);
        return p > from;
    }
    bool dot(std::size_t& p) const {
        if (p < n && s[p] == '.') {
            ++p;
            return true;
        }
        return false;
    }

    // Walks the argument parts of a match from p, keeping the last text and the last indices.
    bool arguments(std::size_t p, TypeName& result) const {
        for (;;) {
            const std::size_t textStart = textPartStart(p);
            if (textStart != none && closer[textStart] != none) {
                const std::size_t quote = closer[textStart];
                result.text.assign(s, textStart, quote - textStart);
                p = closerEnd(quote);
                continue;
            }
            std::size_t next = none;
            std::size_t digits[4];
            if (indexPart(p, next, digits) && tail[next]) {
                if (!readIndex(digits[0], digits[1], result.x) || !readIndex(digits[2], digits[3], result.y)) {
                    return false;
                }
                p = next;
                continue;
            }
            return true;
        }
    }

    // A decimal index (the digits from `from` to `to`) that fits a 32-bit integer.
    bool readIndex(std::size_t from, std::size_t to, std::int32_t& out) const {
        long long value = 0;
        for (std::size_t i = from; i < to; ++i) {
            value = value * 10 + (s[i] - '0');
            if (value > std::numeric_limits<std::int32_t>::max()) return false;
        }
        out = static_cast<std::int32_t>(value);
        return true;
    }

    const std::string& s;
    const std::size_t n;
    std::vector<unsigned char> tail;  // tail[q]: argument parts and the end of the line follow from q
    std::vector<std::size_t> closer;  // closer[k]: the first closing quote at or after k from which
                                      // the rest matches (none when there is none)
};

}  // namespace

TypeName::TypeName(const std::string& typeName) : TypeName(parse(typeName)) {}

TypeName TypeName::parse(const std::string& typeName) {
    if (typeName.find("gwl.") == std::string::npos) {
        return empty();
    }
    return Matcher(typeName).find();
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

std::pair<std::string, int> splitIndexedName(const std::string& location) {
    // Digits hold no "@", so only the last "@" can be followed by nothing but digits.
    const auto at = location.rfind('@');
    if (at == std::string::npos || at + 1 == location.size()) {
        return {location, 0};
    }
    long long n = 0;
    for (std::size_t i = at + 1; i < location.size(); ++i) {
        const char c = location[i];
        if (c < '0' || c > '9') {
            return {location, 0};
        }
        n = n * 10 + (c - '0');
        if (n > 2147483647LL) {
            return {location, 0};
        }
    }
    return {location.substr(0, at), static_cast<int>(n)};
}

}  // namespace tarsel::com
