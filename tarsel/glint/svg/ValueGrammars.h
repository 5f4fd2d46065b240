// The text scanners behind the SVG value readers. Each reproduces one regular expression of the
// value syntax exactly as a Perl-style search finds it (leftmost match, resumed where the last
// one ended; "whole" forms must cover the entire text), and one reproduces how the standard
// stream extraction of a double reads a number in the classic locale. They are spirit grammars
// without backtracking and run in time linear in the text; no std::regex (it recurses per
// character and overflows the stack on long input).
//
// The readers use these; tests and fuzz targets compare them with the regular expressions.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tarsel::glint::svg::grammar {

/// Offsets of a part of the text, end excluded.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view of(std::string_view text) const { return text.substr(begin, end - begin); }
    friend bool operator==(const Span&, const Span&) = default;
};

/// A found match and its groups (groups that took no part are empty spans at 0).
struct Match {
    Span whole;
    std::array<Span, 4> group{};
};

/// `stream >> double` in the classic locale on [it, end): skips white space, advances it past
/// every character the stream consumes, and answers whether a number was read. On failure the
/// value is 0 (or ±the largest double after an overflow), as the stream leaves it.
bool extractDouble(const char*& it, const char* end, double& value);

// Searches from `from`; true and the match when one is found. The expressions:
/// "([0-9e.-]+)([a-z%]*)"
bool searchNumberUnit(std::string_view text, std::size_t from, Match& m);
/// "([0-9e.-]+)"
bool searchNumber(std::string_view text, std::size_t from, Match& m);
/// "([a-z0-9e.-]+)"
bool searchDashEntry(std::string_view text, std::size_t from, Match& m);
/// "([a-z0-9e.-]+)\s+([a-z0-9e.-]+)\s+([a-z0-9e.-]+)\s+([a-z0-9e.-]+)"
bool searchViewBox(std::string_view text, std::size_t from, Match& m);
/// "url\(([a-zA-Z0-9_#-]*)\)"
bool searchUrlReference(std::string_view text, std::size_t from, Match& m);
/// "([a-zA-Z-]+)\s*:\s*([a-zA-Z0-9#%.\"':/ ]+)\s*;{0,1}"
bool searchDeclaration(std::string_view text, std::size_t from, Match& m);
/// "([a-zA-Z]+?)\s*\(([ 0-9e.,-]+)\)"
bool searchTransformFunction(std::string_view text, std::size_t from, Match& m);
/// "([a-zA-Z]+)\s*([ 0-9e.,-]*)"
bool searchPathCommand(std::string_view text, std::size_t from, Match& m);

// The style-sheet expressions ("." takes line breaks too):
/// "/\*.*?\*/"
bool searchComment(std::string_view text, std::size_t from, Match& m);
/// "(.+?)\{(.*?)\}"
bool searchStyleRule(std::string_view text, std::size_t from, Match& m);
/// "\s*,\s*"
bool searchSelectorSeparator(std::string_view text, std::size_t from, Match& m);
/// "(\S+)([ >+~]*)(\S*)"
bool searchSelectorPiece(std::string_view text, std::size_t from, Match& m);

// Whole matches:
/// "[a-zA-Z]+"
bool isColorName(std::string_view text);
/// "#[0-9ea-fA-F]+"
bool isHexColor(std::string_view text);
/// "[0-9e.]+"
bool isOpacity(std::string_view text);
/// "[0-9e.]+%"
bool isOpacityPercent(std::string_view text);

}  // namespace tarsel::glint::svg::grammar
