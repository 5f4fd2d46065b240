// How libstdc++ reads a double from a stream in the classic locale: white space skipped, an
// optional sign, digits with at most one decimal point, and an exponent marker (e or E, with an
// optional sign) only after at least one mantissa digit. Everything taken that way is consumed,
// even when it turns out to be no number ("12e", "+", "."); the taken text is then converted by
// strtod in the C locale, and the reading fails unless that conversion uses all of it and stays
// finite.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include <boost/spirit/include/qi.hpp>
#include <boost/spirit/home/qi/copy.hpp>

#include "tarsel/glint/svg/ValueGrammars.h"

namespace tarsel::glint::svg::grammar {
namespace {

namespace qi = boost::spirit::qi;
using qi::standard::char_;

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool extractDouble(const char*& it, const char* end, double& value) {
    const auto space = qi::copy(char_(' ') | char_('\t', '\r'));
    const auto digit = qi::copy(char_('0', '9'));
    const auto sign = qi::copy(char_('+') | char_('-'));
    qi::parse(it, end, *space);
    if (it == end) return false;  // the stream's sentry fails: the value stays as it was
    const char* const start = it;
    qi::parse(it, end, -sign >> *digit >> -(char_('.') >> *digit));
    if (std::any_of(start, it, isDigit)) qi::parse(it, end, -((char_('e') | char_('E')) >> -sign >> *digit));

    const std::size_t length = static_cast<std::size_t>(it - start);
    if (length == 0) {
        value = 0.0;
        return false;
    }
    char small[64];
    std::string large;
    const char* text = small;
    if (length < sizeof small) {
        std::copy(start, it, small);
        small[length] = '\0';
    } else {
        large.assign(start, it);
        text = large.c_str();
    }
    char* used = nullptr;
    const double v = strtod_l(text, &used, cLocale());
    if (used != text + length) {
        value = 0.0;
        return false;
    }
    if (std::isinf(v)) {
        value = v > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
        return false;
    }
    value = v;
    return true;
}

}  // namespace tarsel::glint::svg::grammar
