// ctest-label: subsystem-14
// The scanners against what they stand for: the value syntax's regular expressions (boost.regex,
// Perl syntax, searched leftmost and resumed after each match) and libstdc++'s stream extraction
// of a double, on generated texts of up to 256 bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include "tarsel/glint/svg/ValueSyntax.h"
#include "tarsel/glint/svg/testing/GrammarReference.h"

namespace {

using namespace tarsel::glint::svg;
using grammar::Match;

using namespace tarsel::glint::svg::testing;

/// Texts from pieces that the expressions care about, and from single bytes of every kind.
class TextMaker {
public:
    // Each test passes a fixed seed, so a rerun with the same standard library sees the same texts
    // and a failure comes back.
    explicit TextMaker(unsigned seed) : random(seed) {}

    // One text in four is raw bytes; the rest are strung together from the pieces, since random
    // bytes alone would seldom spell something like "translate(1,2)". The NUL piece is built with
    // a count because a "\0" literal would convert to an empty string.
    std::string next() {
        // clang-format off
        static const std::vector<std::string> pieces = {
            "url(", "(", ")", "#", "%", ":", ";", ",", ".", "-", "+", "e", "E", "1", "0", "9", "5.", ".5",
            "1e5", "2e", "px", "mm", "in", "a", "Z", "M", "m", "L", "c", "z", "translate", "scale", "rotate",
            "skewx", "matrix", "fill", "stroke-width", "'", "\"", "/", "_", " ", "  ", "\t", "\n", "\r", "\v",
            "\f", "\x80", "\xff", std::string(1, '\0'), "x", "A", "f", "#ff0", "none", "url(#a)",
            "translate(1,2)", "scale(2)", "rotate (1 2)", "(1 e.-,)", " 1 2 3 4", "0\t0 1\n1", "5%", "1.e%", "e%",
            "{", "}", "/*", "*/", ">", "~", "rect", " > ", "g rect", ", ", "{ fill: red }",
        };
        // clang-format on
        std::uniform_int_distribution<int> length(0, 256);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(pieces.size()) - 1);
        // Drawn as int because the standard does not allow a character type in
        // uniform_int_distribution.
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_int_distribution<int> mode(0, 3);
        const int target = length(random);
        const int m = mode(random);
        std::string text;
        while (static_cast<int>(text.size()) < target) {
            if (m == 0)
                text += static_cast<char>(byte(random));
            else
                text += pieces[static_cast<std::size_t>(pick(random))];
        }
        // The last piece can overshoot the target: 250 bytes plus the 14 of "translate(1,2)" make
        // 264, cut here to 256. A smaller overshoot past a short target stays, and a target of 0
        // gives the empty text.
        if (text.size() > 256) text.resize(256);
        return text;
    }

private:
    std::mt19937 random;
};

constexpr int textsPerExpression = 4000;

TEST(GrammarDifferential, SearchesFindWhatTheExpressionsFind) {
    // Cases and compiled expressions are paired by index alone, so both lists must keep the same
    // order.
    for (std::size_t k = 0; k < searchCases().size(); ++k) {
        const SearchCase& c = searchCases()[k];
        const boost::regex& re = compiledSearches()[k];
        // Made afresh for each case, so every expression meets the same texts and adding a case
        // does not shift those of the others.
        TextMaker maker(1234);
        std::size_t matches = 0;
        for (int i = 0; i < textsPerExpression; ++i) {
            const std::string text = maker.next();
            const Found expected = viaRegex(re, text, c.groups);
            matches += expected.size();
            ASSERT_EQ(viaGrammar(c.search, text, c.groups), expected) << c.name << " on \"" << text << '"';
        }
        // Two empty results also compare equal, so without this count an expression that never
        // matched would pass.
        EXPECT_GT(matches, 100u) << c.name << ": the texts should exercise the expression";
    }
}

TEST(GrammarDifferential, WholeMatches) {
    for (std::size_t k = 0; k < wholeCases().size(); ++k) {
        const auto& [expression, whole] = wholeCases()[k];
        const boost::regex& re = compiledWholes()[k];
        // Short texts over the characters these expressions take, so that whole matches happen.
        std::mt19937 random(99);
        const std::string alphabet = "0123456789e.%#abfAFgzZ -\n\x80";
        int yes = 0;
        for (int i = 0; i < textsPerExpression; ++i) {
            // Lengths run from 0 to 6, so the empty text is tried too.
            std::string text(random() % 7, ' ');
            for (char& ch : text) ch = alphabet[random() % alphabet.size()];
            const bool expected = boost::regex_match(text, re);
            yes += expected;
            ASSERT_EQ(whole(text), expected) << expression << " on \"" << text << '"';
        }
        EXPECT_GT(yes, 10) << expression;
    }
}

TEST(GrammarDifferential, NumbersReadAsTheStreamReadsThem) {
    TextMaker maker(7);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = maker.next().substr(0, 24);
        std::istringstream s(text);
        s.imbue(std::locale::classic());
        // Both sides start from -1 because a text with nothing but whitespace leaves the stream's
        // target untouched, while other failures store a value; the byte comparison below covers
        // both outcomes.
        double expected = -1;
        const bool ok = static_cast<bool>(s >> expected);
        // Reading "12" hits the end of the text and sets eofbit, with which tellg() would return
        // -1; once cleared it gives 2.
        s.clear();
        const auto consumed = static_cast<std::ptrdiff_t>(s.tellg());

        const char* it = text.data();
        double value = -1;
        ASSERT_EQ(grammar::extractDouble(it, text.data() + text.size(), value), ok) << '"' << text << '"';
        ASSERT_EQ(it - text.data(), consumed) << '"' << text << '"';
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the very bits, -0 and NaN too
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << '"' << text << '"';
    }
}

TEST(GrammarDifferential, NumberListsReadAsTheStreamLoopReadsThem) {
    TextMaker maker(11);
    for (int i = 0; i < 4000; ++i) {
        const std::string text = maker.next();
        std::vector<double> expected;
        std::istringstream s(text);
        s.imbue(std::locale::classic());
        while (!s.eof()) {
            double v = 0;
            if (s >> v) {
                expected.push_back(v);
            } else {
                s.clear();
                // Skips one character after a failed read: "1,2" yields 1, drops the comma, then
                // yields 2. At the end of the text this get() sets eofbit again after the clear(),
                // which is what ends the loop for "1 " or an empty text.
                s.get();
            }
        }
        std::vector<double> got;
        readNumberList(text, got);
        ASSERT_EQ(got, expected) << '"' << text << '"';
    }
}

}  // namespace
