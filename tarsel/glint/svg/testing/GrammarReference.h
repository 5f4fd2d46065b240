// The regular expressions that the value scanners reproduce, and the search loops that compare
// them: boost.regex in Perl syntax (in tests and fuzz targets only), searched leftmost and
// resumed where each match ended, against the scanner's own loop.
#pragma once

#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "tarsel/glint/svg/ValueGrammars.h"

namespace tarsel::glint::svg::testing {

using Search = bool (*)(std::string_view, std::size_t, tarsel::glint::svg::grammar::Match&);

/// Every match of a search loop: the offsets of the whole match, then the text of each group.
using Found = std::vector<std::vector<std::string>>;

struct SearchCase {
    const char* name;
    const char* expression;
    int groups;
    Search search;
};

inline const std::vector<SearchCase>& searchCases() {
    namespace g = tarsel::glint::svg::grammar;
    static const std::vector<SearchCase> cases = {
        {"number and unit", R"(([0-9e.-]+)([a-z%]*))", 2, g::searchNumberUnit},
        {"number", R"(([0-9e.-]+))", 1, g::searchNumber},
        {"dash entry", R"(([a-z0-9e.-]+))", 1, g::searchDashEntry},
        {"view box", R"(([a-z0-9e.-]+)\s+([a-z0-9e.-]+)\s+([a-z0-9e.-]+)\s+([a-z0-9e.-]+))", 4, g::searchViewBox},
        {"paint reference", R"(url\(([a-zA-Z0-9_#-]*)\))", 1, g::searchUrlReference},
        {"declaration", R"(([a-zA-Z-]+)\s*:\s*([a-zA-Z0-9#%."':/ ]+)\s*;{0,1})", 2, g::searchDeclaration},
        {"transform function", R"(([a-zA-Z]+?)\s*\(([ 0-9e.,-]+)\))", 2, g::searchTransformFunction},
        {"path command", R"(([a-zA-Z]+)\s*([ 0-9e.,-]*))", 2, g::searchPathCommand},
        {"comment", R"(/\*.*?\*/)", 0, g::searchComment},
        {"style rule", R"((.+?)\{(.*?)\})", 2, g::searchStyleRule},
        {"selector separator", R"(\s*,\s*)", 0, g::searchSelectorSeparator},
        {"selector piece", R"((\S+)([ >+~]*)(\S*))", 3, g::searchSelectorPiece},
    };
    return cases;
}

struct WholeCase {
    const char* expression;
    bool (*whole)(std::string_view);
};

inline const std::vector<WholeCase>& wholeCases() {
    namespace g = tarsel::glint::svg::grammar;
    static const std::vector<WholeCase> cases = {
        {"[a-zA-Z]+", g::isColorName},
        {"#[0-9ea-fA-F]+", g::isHexColor},
        {"[0-9e.]+", g::isOpacity},
        {"[0-9e.]+%", g::isOpacityPercent},
    };
    return cases;
}

inline Found viaRegex(const boost::regex& re, const std::string& text, int groups) {
    Found out;
    auto from = text.begin();
    boost::smatch m;
    while (boost::regex_search(from, text.end(), m, re)) {
        std::vector<std::string> row{std::to_string(m[0].first - text.begin()),
                                     std::to_string(m[0].second - text.begin())};
        for (int g = 1; g <= groups; ++g) row.push_back(m[g].str());
        out.push_back(row);
        from = m[0].second;
    }
    return out;
}

inline Found viaGrammar(Search search, const std::string& text, int groups) {
    Found out;
    tarsel::glint::svg::grammar::Match m;
    for (std::size_t from = 0; search(text, from, m); from = m.whole.end) {
        std::vector<std::string> row{std::to_string(m.whole.begin), std::to_string(m.whole.end)};
        for (int g = 0; g < groups; ++g) row.emplace_back(m.group[static_cast<std::size_t>(g)].of(text));
        out.push_back(row);
        if (out.size() > text.size() + 1) break;  // a search that stopped moving
    }
    return out;
}

/// The compiled expressions, in the order of searchCases() and wholeCases().
inline const std::vector<boost::regex>& compiledSearches() {
    static const std::vector<boost::regex> compiled = [] {
        std::vector<boost::regex> r;
        for (const auto& c : searchCases()) r.emplace_back(c.expression, boost::regex::perl);
        return r;
    }();
    return compiled;
}

inline const std::vector<boost::regex>& compiledWholes() {
    static const std::vector<boost::regex> compiled = [] {
        std::vector<boost::regex> r;
        for (const auto& c : wholeCases()) r.emplace_back(c.expression, boost::regex::perl);
        return r;
    }();
    return compiled;
}

/// Whether the search of the named case finds what its expression finds in the text.
inline bool agreesWithExpression(const std::string& caseName, const std::string& text) {
    for (std::size_t k = 0; k < searchCases().size(); ++k) {
        const SearchCase& c = searchCases()[k];
        if (caseName == c.name)
            return viaGrammar(c.search, text, c.groups) == viaRegex(compiledSearches()[k], text, c.groups);
    }
    return false;
}

}  // namespace tarsel::glint::svg::testing
