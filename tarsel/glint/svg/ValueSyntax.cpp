/*
 * Turns attribute and property text into numbers, lengths, colours, dashes, boxes and drawing
 * enums. A stream reader collects the remaining words with readWords, then compares them as a
 * keyword or hands them to the matching parse function. The parse functions cut the text with the
 * grammar searches, whose offsets hold only for the very string searched, and every double comes
 * from extractDouble. Those that fill a reference argument leave it alone when the text is empty.
 * Trimming and lower-casing follow the global locale in force at the call.
 */
#include "tarsel/glint/svg/ValueSyntax.h"

#include <algorithm>
#include <istream>
#include <locale>
#include <sstream>
#include <string_view>

#include "tarsel/glint/svg/ValueGrammars.h"

namespace tarsel::glint::svg {
namespace {

using grammar::Match;

/// fromString of a part of a text.
double numberOf(std::string_view text, double fallback) {
    const char* it = text.data();
    double value = 0.0;
    // After a failure `value` may hold 0 or the largest double, so the fallback is chosen by the
    // answer and not by the value. Text after the number is ignored: "50%" gives 50.
    return grammar::extractDouble(it, it + text.size(), value) ? value : fallback;
}

// For "1,2" the first pass reads 1 and stops at the comma, the second fails there and drops it,
// and the third reads 2 and ends. Every pass uses up at least one character or leaves the loop,
// and empty text appends nothing.
template <class Sequence>
void readNumbers(std::string_view text, Sequence& numbers) {
    const char* it = text.data();
    const char* const end = it + text.size();
    // As a string stream is read: extract a double; on failure clear the state and drop one
    // character; stop once an operation has reached the end of the text.
    for (;;) {
        double value = 0.0;
        if (grammar::extractDouble(it, end, value)) {
            numbers.push_back(value);
            if (it == end) break;
        } else {
            if (it == end) break;
            ++it;
        }
    }
}

// Trims as well as lower-casing, which parseColor and parseOpacity count on: their whole-text
// checks would refuse a blank at either end.
std::string lowered(std::string text) {
    normalizeString(text, true);
    return text;
}

// Keeps the case, so an id found by parseUrlReference comes back as written.
std::string trimmed(std::string text) {
    normalizeString(text, false);
    return text;
}

/// The words of the stream, trimmed and lower-cased.
std::string keywordOf(std::istream& in) {
    std::string text;
    readWords(in, text);
    // readWords leaves a trailing space when the stream ends in white space; without the trimming
    // "bold " would not equal "bold".
    normalizeString(text, true);
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The result is a view into the caller's characters and must not outlive them. Text of white space
// alone gives an empty view.
std::string_view detail::trimmed(std::string_view text) {
    const std::locale locale;
    const auto isSpace = [&locale](char c) { return std::isspace(c, locale); };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

void readWords(std::istream& in, std::string& text) {
    std::string word;
    in >> word;
    // Replaces whatever `text` held. An empty stream is at its end already, so the loop is skipped
    // and the text is empty.
    text = word;
    while (!in.eof()) {
        std::string next;
        in >> next;
        text += ' ';
        text += next;
        // Without this exit a stream that has failed but is not at its end would append spaces
        // forever.
        if (!in && !in.eof()) break;  // a failure short of the end (a bad stream): nothing more to read
    }
}

void normalizeString(std::string& text, bool toLower) {
    const std::locale locale;
    const auto isSpace = [&locale](char c) { return std::isspace(c, locale); };
    // In place: no new buffer for long texts.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    // base() points just behind the last character that is no white space. For blank text that is
    // begin(), so everything goes here and the next erase finds nothing.
    text.erase(last, text.end());
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), isSpace));
    if (toLower) std::use_facet<std::ctype<char>>(locale).tolower(text.data(), text.data() + text.size());
}

double fromString(const std::string& text, double fallback) { return numberOf(text, fallback); }

// Up to seven digits are computed directly, as the largest, fffffff, is 268435455 and fits an int
// of 32 bits; eight could overflow. "ff" gives 15 * 16 + 15 = 255.
int hexToInt(const std::string& text) {
    if (!text.empty() && text.size() <= 7 &&
        std::all_of(text.begin(), text.end(), [](char c) { return hexDigit(c) >= 0; })) {
        int value = 0;
        for (const char c : text) value = value * 16 + hexDigit(c);
        return value;
    }
    // The rest is left to the stream, which also takes leading blanks, a sign or a 0x prefix:
    // "-1f" gives -31.
    std::istringstream in(text);
    int value = 0;
    in >> std::hex >> value;
    return value;
}

void readNumberList(const std::string& text, std::vector<double>& numbers) { readNumbers(text, numbers); }
void readNumberList(const std::string& text, std::list<double>& numbers) { readNumbers(text, numbers); }
// The svg:: is needed: an unqualified call would find this very function and recurse without end.
void detail::readNumbers(std::string_view text, std::list<double>& numbers) { svg::readNumbers(text, numbers); }

// Text without a number sets 0, unlike empty text. The number need not come first: "x5" gives 5.
void parseNumber(const std::string& text, double& value) {
    if (text.empty()) return;
    Match m;
    value = grammar::searchNumberUnit(text, 0, m) ? numberOf(m.group[0].of(text), 0.0) : 0.0;
}

void parsePoints(const std::string& text, std::list<double>& points) {
    if (text.empty()) return;
    const std::string copy = trimmed(text);
    Match m;
    // Each run found adds one entry, 0 if it cannot be read: "4,-,6" gives 4, 0, 6, where
    // readNumberList would give 4 and 6. Points already in the list stay.
    for (std::size_t from = 0; grammar::searchNumber(copy, from, m); from = m.whole.end)
        points.push_back(numberOf(m.group[0].of(copy), 0.0));
}

void parseUnit(const std::string& text, units::Unit& unit) {
    if (text.empty()) return;
    Match m;
    const bool found = grammar::searchNumberUnit(text, 0, m);
    unit.value = found ? numberOf(m.group[0].of(text), 0.0) : 0.0;
    // Pixels are set before the suffix is looked at, so "12px" and unknown suffixes keep them,
    // while "2.5mm" becomes 2.5 millimetres. The search takes lower-case suffixes only; readUnit
    // lower-cases its text beforehand.
    unit.type = units::Unit::PIXEL;
    if (!found || m.group[1].begin == m.group[1].end) return;
    static const std::pair<const char*, units::Unit::Type> suffixes[] = {
        {"in", units::Unit::INCH},  {"cm", units::Unit::CENTIMETER}, {"mm", units::Unit::MILLIMETER},
        {"pt", units::Unit::POINT}, {"pc", units::Unit::PICA},       {"em", units::Unit::EM},
        {"ex", units::Unit::EX},    {"%", units::Unit::PERCENT}};
    const std::string suffix = lowered(std::string(m.group[1].of(text)));
    for (const auto& [name, type] : suffixes) {
        if (suffix == name) {
            unit.type = type;
            return;
        }
    }
}

void parseColor(const std::string& text, ColorRGBA& colour) {
    if (text.empty()) return;
    const std::string copy = lowered(text);
    if (grammar::isColorName(copy)) {
        colour = ColorRGBA(copy);
    } else if (grammar::isHexColor(copy) && copy.size() == 7) {
        // "#ff8000" gives 255 / 255 = 1, 128 / 255 = about 0.502, and 0.
        colour = ColorRGBA(hexToInt(copy.substr(1, 2)) / 255.0, hexToInt(copy.substr(3, 2)) / 255.0,
                           hexToInt(copy.substr(5, 2)) / 255.0, 1.0);
    } else if (grammar::isHexColor(copy) && copy.size() == 4) {
        // One digit stands for itself doubled, a factor of 17: the 8 of "#f80" gives 8 / 255 * 17
        // = 136 / 255, the same as "88".
        const auto channel = [&copy](std::size_t i) {
            const double v = hexToInt(copy.substr(i, 1)) / 255.0;
            return v + 16 * v;
        };
        colour = ColorRGBA(channel(1), channel(2), channel(3), 1.0);
    } else {
        // Text in no known form, such as "#12345", overwrites the colour with the unset one
        // instead of keeping it.
        colour = UNSET_COLOR;
    }
}

void parseOpacity(const std::string& text, double& opacity) {
    if (text.empty()) return;
    const std::string copy = lowered(text);
    if (grammar::isOpacity(copy)) {
        opacity = fromString(copy, 0.0);
    } else if (grammar::isOpacityPercent(copy)) {
        // "50%" reads as 50 and gives 0.5. Text that fits neither form leaves the opacity
        // unchanged.
        opacity = fromString(copy, 0.0) / 100.0;
    }
}

std::string parseUrlReference(const std::string& text) {
    const std::string copy = trimmed(text);
    Match m;
    if (!grammar::searchUrlReference(copy, 0, m)) return {};
    return std::string(m.group[0].of(copy));
}

std::shared_ptr<Dash> parseDashArray(const std::string& text) {
    if (text.empty()) return nullptr;
    const std::string copy = trimmed(text);
    std::vector<double> lengths;
    Match m;
    for (std::size_t from = 0; grammar::searchDashEntry(copy, from, m); from = m.whole.end) {
        double value = 0.0;
        // parseNumber drops a suffix without converting it, so "5px" counts as 5. The word "none"
        // yields 0 and is cleared below.
        parseNumber(std::string(m.group[0].of(copy)), value);
        lengths.push_back(value);
    }
    // cairo refuses a dash with a negative length or with no length above 0, and its context
    // stays unusable after such a dash: a negative entry makes the whole array unusable (no
    // dash read), and "none" or all zeros read as no dashing.
    if (std::any_of(lengths.begin(), lengths.end(), [](double v) { return v < 0.0; })) return nullptr;
    if (std::none_of(lengths.begin(), lengths.end(), [](double v) { return v > 0.0; })) lengths.clear();
    return std::make_shared<Dash>(std::move(lengths), 0.0);
}

void parseViewBox(const std::string& text, Rectangle& box) {
    if (text.empty()) return;
    const std::string copy = trimmed(text);
    Match m;
    // The box is assigned only after all checks have passed, so a refused text never leaves it
    // half changed.
    if (!grammar::searchViewBox(copy, 0, m)) return;
    double corner[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) parseNumber(std::string(m.group[i].of(copy)), corner[i]);
    const double x1 = corner[0], y1 = corner[1], x2 = corner[2], y2 = corner[3];
    if (x1 < 0 || y1 < 0 || x2 < 0 || y2 < 0) return;
    if (x1 > x2 || y1 > y2) return;
    box = Rectangle(x1, y1, x2 - x1, y2 - y1);
}

// The state of the returned stream does not tell whether a value was recognised: an unknown
// keyword sets no failure, while trailing white space does, after the value has been read.
std::istream& readUnit(std::istream& in, units::Unit& unit) {
    parseUnit(keywordOf(in), unit);
    return in;
}

std::istream& readColor(std::istream& in, ColorRGBA& colour) {
    std::string text;
    readWords(in, text);
    parseColor(text, colour);
    return in;
}

std::istream& readPoints(std::istream& in, std::list<double>& points) {
    std::string text;
    readWords(in, text);
    parsePoints(text, points);
    return in;
}

std::istream& readFontWeight(std::istream& in, Font::Weight& weight) {
    weight = keywordOf(in) == "bold" ? Font::WEIGHT_BOLD : Font::WEIGHT_NORMAL;
    return in;
}

std::istream& readFontSlant(std::istream& in, Font::Slant& slant) {
    if (keywordOf(in) == "italic") slant = Font::SLANT_ITALIC;
    return in;
}

std::istream& readLineCap(std::istream& in, IDrawContext::LineCapStyle& cap) {
    const std::string text = keywordOf(in);
    if (text == "butt")
        cap = IDrawContext::LINE_CAP_BUTT;
    else if (text == "round")
        cap = IDrawContext::LINE_CAP_ROUND;
    else if (text == "square")
        cap = IDrawContext::LINE_CAP_SQUARE;
    // An unknown keyword leaves the caller's value, so the caller has to initialise it.
    return in;
}

std::istream& readLineJoin(std::istream& in, IDrawContext::LineJoin& join) {
    const std::string text = keywordOf(in);
    if (text == "miter")
        join = IDrawContext::LINE_JOIN_MITER;
    else if (text == "round")
        join = IDrawContext::LINE_JOIN_ROUND;
    else if (text == "bevel")
        join = IDrawContext::LINE_JOIN_BEVEL;
    return in;
}

// These operators use up the rest of the stream, so a second value cannot follow in the same one.
std::istream& operator>>(std::istream& in, ColorRGBA& colour) { return readColor(in, colour); }
// Both argument types belong to std, so argument-dependent lookup does not find this operator;
// code outside the namespace has to bring it in.
std::istream& operator>>(std::istream& in, std::list<double>& points) { return readPoints(in, points); }
std::istream& operator>>(std::istream& in, Font::Weight& weight) { return readFontWeight(in, weight); }
std::istream& operator>>(std::istream& in, Font::Slant& slant) { return readFontSlant(in, slant); }
std::istream& operator>>(std::istream& in, IDrawContext::LineCapStyle& cap) { return readLineCap(in, cap); }
std::istream& operator>>(std::istream& in, IDrawContext::LineJoin& join) { return readLineJoin(in, join); }

}  // namespace tarsel::glint::svg

namespace tarsel::glint::svg::units {
std::istream& operator>>(std::istream& in, Unit& unit) { return readUnit(in, unit); }
}  // namespace tarsel::glint::svg::units
