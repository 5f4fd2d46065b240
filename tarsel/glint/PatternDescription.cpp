#include "tarsel/glint/PatternDescription.h"

#include <cmath>

// qi's real parser trips a false "may be used uninitialized" when it negates a parsed value (a
// warning of GCC's that clang does not know).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/phoenix/bind/bind_function.hpp>
#include <boost/phoenix/core.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/phoenix/stl/container.hpp>
#include <boost/spirit/include/qi.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace tarsel::glint {
namespace {

namespace qi = boost::spirit::qi;
namespace ascii = boost::spirit::ascii;
namespace phx = boost::phoenix;

using Iterator = std::string::const_iterator;

struct Keywords : qi::symbols<char, std::uint32_t> {
    Keywords() { add("lin", PatternDescription::LINEAR)("rad", PatternDescription::RADIAL); }
};

// Numbers without the "nan" and "inf" spellings; an overflowing exponent is caught by the
// finiteness test of the rule below.
struct FiniteRealPolicies : qi::real_policies<double> {
    template <typename It, typename Attribute>
    static bool parse_nan(It&, const It&, Attribute&) {
        return false;
    }
    template <typename It, typename Attribute>
    static bool parse_inf(It&, const It&, Attribute&) {
        return false;
    }
};

bool isFinite(double value) { return std::isfinite(value); }

struct Grammar : qi::grammar<Iterator, ascii::space_type> {
    explicit Grammar(PatternDescription& out) : Grammar::base_type(description) {
        using qi::_1;
        using qi::_2;
        using qi::_pass;
        using qi::_val;
        using qi::lit;

        // A rule without a skipper reads its token whole: no whitespace inside a number.
        number = qi::real_parser<double, FiniteRealPolicies>()[(_val = _1, _pass = phx::bind(&isFinite, _1))];
        // Hexadecimal digits read as one 32-bit number; more than eight significant ones fail.
        color = qi::uint_parser<std::uint32_t, 16, 1, -1>();

        // The actions sit on whole coordinates and whole stops, so that a stop that fails halfway
        // leaves nothing behind.
        coordinate = (number >> lit(','))[phx::push_back(phx::ref(out.coordinates), _1)];
        stop = (color >> lit(':') >>
                number)[(phx::push_back(phx::ref(out.colors), _1), phx::push_back(phx::ref(out.offsets), _2))];
        description = keywords[phx::ref(out.kind) = _1] >> lit('(') >> qi::repeat(2, 6)[coordinate] >> lit('[') >>
                      -(stop >> *(-lit(',') >> stop)) >> lit(']') >> lit(')');
    }

    Keywords keywords;
    qi::rule<Iterator, double()> number;
    qi::rule<Iterator, std::uint32_t()> color;
    qi::rule<Iterator, ascii::space_type> coordinate;
    qi::rule<Iterator, ascii::space_type> stop;
    qi::rule<Iterator, ascii::space_type> description;
};

}  // namespace

std::optional<PatternDescription> readPatternDescription(const std::string& text) {
    PatternDescription result;
    const Grammar grammar(result);
    Iterator first = text.begin();
    const Iterator last = text.end();
    const bool matched = qi::phrase_parse(first, last, grammar, ascii::space);
    if (!matched || first != last || result.kind == PatternDescription::NONE) return std::nullopt;
    return result;
}

}  // namespace tarsel::glint
