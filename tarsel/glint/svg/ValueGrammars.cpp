// The searches of the value syntax. A regular expression search tries every start position in
// turn; these find the same leftmost match without retrying inside a run of characters that
// cannot start one (every position of such a run has the same continuation), so each search is
// linear in the text.
#include <boost/spirit/include/qi.hpp>
#include <boost/spirit/home/qi/copy.hpp>

#include "tarsel/glint/svg/ValueGrammars.h"

namespace tarsel::glint::svg::grammar {
namespace {

namespace qi = boost::spirit::qi;
using qi::standard::char_;
using Range = boost::iterator_range<const char*>;

// Character classes as deep copies (a proto expression otherwise refers to temporaries), of
// single characters and ranges only, so nothing is built per call.
auto space() { return qi::copy(qi::omit[char_(' ') | char_('\t', '\r')]); }
// [0-9e.-]
auto numberChar() { return qi::copy(char_('0', '9') | char_('e') | char_('.') | char_('-')); }
// [a-z%]
auto unitChar() { return qi::copy(char_('a', 'z') | char_('%')); }
// [a-z0-9e.-]
auto wordChar() { return qi::copy(char_('a', 'z') | char_('0', '9') | char_('.') | char_('-')); }
// [a-zA-Z0-9_#-]
auto idChar() {
    return qi::copy(char_('a', 'z') | char_('A', 'Z') | char_('0', '9') | char_('_') | char_('#') | char_('-'));
}
// [0-9e.]
auto opacityChar() { return qi::copy(char_('0', '9') | char_('e') | char_('.')); }
// [0-9ea-fA-F]
auto hexChar() { return qi::copy(char_('0', '9') | char_('a', 'f') | char_('A', 'F')); }
// [a-zA-Z]
auto letter() { return qi::copy(char_('a', 'z') | char_('A', 'Z')); }
// [a-zA-Z-]
auto nameChar() { return qi::copy(char_('a', 'z') | char_('A', 'Z') | char_('-')); }
// [a-zA-Z0-9#%."':/ ]
auto valueChar() {
    return qi::copy(char_('a', 'z') | char_('A', 'Z') | char_('0', '9') | char_('#') | char_('%') | char_('.') |
                    char_('"') | char_('\'') | char_(':') | char_('/') | char_(' '));
}
// [ 0-9e.,-]
auto argumentChar() {
    return qi::copy(char_(' ') | char_('0', '9') | char_('e') | char_('.') | char_(',') | char_('-'));
}

// These predicates repeat character classes above for finding a start position, and each pair has
// to stay equal: searchNumberUnit, searchNumber, searchDashEntry and searchPathCommand ignore the
// result of qi::parse because the predicate has already found a character that the leading +
// accepts.
bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == 'e' || c == '.' || c == '-'; }
bool isWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameChar(char c) { return isLetter(c) || c == '-'; }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Gives text.size() when no character fits. A `from` beyond the end comes back unchanged, which is
// why callers test with >= and not with ==.
template <class Pred>
std::size_t findFrom(std::string_view text, std::size_t from, Pred pred) {
    while (from < text.size() && !pred(text[from])) ++from;
    return from;
}

// In the retry loops `from` stands on a character that fits, so the result lies at least one
// further and the loop advances.
template <class Pred>
std::size_t skipRun(std::string_view text, std::size_t from, Pred pred) {
    while (from < text.size() && pred(text[from])) ++from;
    return from;
}

// The range has to point into `text` itself, not into a copy of it, because the offsets are
// pointer differences.
Span spanOf(std::string_view text, const Range& r) {
    return {static_cast<std::size_t>(r.begin() - text.data()), static_cast<std::size_t>(r.end() - text.data())};
}

Span spanOf(std::string_view text, const char* b, const char* e) {
    return {static_cast<std::size_t>(b - text.data()), static_cast<std::size_t>(e - text.data())};
}

// qi::parse is content with a prefix, so the iterator must also have reached the end: for "50%"
// the grammar of isOpacity stops before the '%' and the answer is false. Empty text fails because
// the grammars passed in ask for at least one character.
template <class Parser>
bool whole(std::string_view text, const Parser& p) {
    const char* it = text.data();
    const char* end = it + text.size();
    return qi::parse(it, end, p) && it == end;
}

}  // namespace

// In "x=12.5mm;" the number is 2 to 6 and the unit 6 to 8, so the whole match is 2 to 8. The unit
// has to follow directly: "5 mm" gives an empty unit span placed at the end of the number.
bool searchNumberUnit(std::string_view text, std::size_t from, Match& m) {
    const std::size_t start = findFrom(text, from, isNumberChar);
    if (start >= text.size()) return false;
    const char* it = text.data() + start;
    const char* end = text.data() + text.size();
    Range number, unit;
    qi::parse(it, end, qi::raw[+numberChar()] >> qi::raw[*unitChar()], number, unit);
    // Callers reuse one Match from search to search, so the groups of the previous match are
    // cleared first. A failed search leaves `m` as it was.
    m = Match{};
    m.group[0] = spanOf(text, number);
    m.group[1] = spanOf(text, unit);
    m.whole = {start, m.group[1].end};
    return true;
}

// Only the characters are tested, not the form of a number: "1-2" is a single match. A match is
// never empty, so a caller that resumes at whole.end gets further each time.
bool searchNumber(std::string_view text, std::size_t from, Match& m) {
    const std::size_t start = findFrom(text, from, isNumberChar);
    if (start >= text.size()) return false;
    const char* it = text.data() + start;
    const char* end = text.data() + text.size();
    Range number;
    qi::parse(it, end, qi::raw[+numberChar()], number);
    m = Match{};
    m.group[0] = spanOf(text, number);
    m.whole = m.group[0];
    return true;
}

// Letters belong to the class, so "none" and "5px" are one entry each; a comma or white space ends
// an entry.
bool searchDashEntry(std::string_view text, std::size_t from, Match& m) {
    const std::size_t start = findFrom(text, from, isWordChar);
    if (start >= text.size()) return false;
    const char* it = text.data() + start;
    const char* end = text.data() + text.size();
    Range word;
    qi::parse(it, end, qi::raw[+wordChar()], word);
    m = Match{};
    m.group[0] = spanOf(text, word);
    m.whole = m.group[0];
    return true;
}

// Words and white space share no character, so a failed attempt at the start of a run rules out
// the rest of that run. In "x, 0 0 10 20" the comma stops the attempt at 0, the next run starts at
// 3, and the match is 3 to 12.
bool searchViewBox(std::string_view text, std::size_t from, Match& m) {
    const char* end = text.data() + text.size();
    for (std::size_t start = findFrom(text, from, isWordChar); start < text.size();
         start = findFrom(text, skipRun(text, start, isWordChar), isWordChar)) {
        const char* it = text.data() + start;
        Range a, b, c, d;
        if (qi::parse(it, end,
                      qi::raw[+wordChar()] >> +space() >> qi::raw[+wordChar()] >> +space() >> qi::raw[+wordChar()] >>
                          +space() >> qi::raw[+wordChar()],
                      a, b, c, d)) {
            m = Match{};
            m.group = {spanOf(text, a), spanOf(text, b), spanOf(text, c), spanOf(text, d)};
            m.whole = {start, m.group[3].end};
            return true;
        }
    }
    return false;
}

// An id cannot contain '(', so a failed attempt stops before the next "url(" and no text is read
// over and over. In "url(a b) url(#g)" the space ends the first attempt; the second, at 9, gives
// the id 13 to 15 and the whole match 9 to 16.
bool searchUrlReference(std::string_view text, std::size_t from, Match& m) {
    const char* end = text.data() + text.size();
    for (std::size_t start = text.find("url(", from); start != std::string_view::npos;
         start = text.find("url(", start + 1)) {
        const char* it = text.data() + start;
        Range id;
        if (qi::parse(it, end, qi::lit("url(") >> qi::raw[*idChar()] >> ')', id)) {
            m = Match{};
            m.group[0] = spanOf(text, id);
            m.whole = spanOf(text, text.data() + start, it);
            return true;
        }
    }
    return false;
}

// For "fill : red ;" the name is 0 to 4, the value 7 to 11 and the whole match 0 to 12. The value
// keeps its trailing space, since a plain space is a value character; a caller that wants "red"
// has to trim.
bool searchDeclaration(std::string_view text, std::size_t from, Match& m) {
    const char* end = text.data() + text.size();
    for (std::size_t start = findFrom(text, from, isNameChar); start < text.size();
         start = findFrom(text, skipRun(text, start, isNameChar), isNameChar)) {
        const char* it = text.data() + start;
        Range name, blanks;
        // The blanks are captured as well, because the case without a value below has to look
        // through them again.
        if (!qi::parse(it, end, qi::raw[+nameChar()] >> *space() >> ':' >> qi::raw[*space()], name, blanks)) continue;
        Range value;
        if (!qi::parse(it, end, qi::raw[+valueChar()], value)) {
            // The blanks before the value give one back: the value is the last plain space()
            // among them, and the blanks after it are taken by the trailing white space().
            const char* lastSpace = nullptr;
            for (const char* c = blanks.begin(); c != blanks.end(); ++c)
                if (*c == ' ') lastSpace = c;
            // "a: ;" has the value " ", but "a:\t;" has none: a tab is white space without being a
            // value character, so the search moves on to the next name.
            if (lastSpace == nullptr) continue;
            value = Range(lastSpace, lastSpace + 1);
        }
        // Both parts are optional, so this cannot fail. It only moves `it` on, so that the whole
        // match includes the line breaks or tabs after the value and one semicolon.
        qi::parse(it, end, *space() >> -char_(';'));
        m = Match{};
        m.group[0] = spanOf(text, name);
        m.group[1] = spanOf(text, value);
        m.whole = spanOf(text, text.data() + start, it);
        return true;
    }
    return false;
}

// The argument list needs at least one character, and one outside its class spoils the attempt. In
// "scale() rotate(45)" the first name is passed over, and the match is 8 to 18 with the arguments
// 15 to 17.
bool searchTransformFunction(std::string_view text, std::size_t from, Match& m) {
    const char* end = text.data() + text.size();
    for (std::size_t start = findFrom(text, from, isLetter); start < text.size();
         start = findFrom(text, skipRun(text, start, isLetter), isLetter)) {
        const char* it = text.data() + start;
        Range name, arguments;
        if (qi::parse(it, end, qi::raw[+letter()] >> *space() >> '(' >> qi::raw[+argumentChar()] >> ')', name,
                      arguments)) {
            m = Match{};
            m.group[0] = spanOf(text, name);
            m.group[1] = spanOf(text, arguments);
            m.whole = spanOf(text, text.data() + start, it);
            return true;
        }
    }
    return false;
}

// "M10 20L5 5" gives "M" with "10 20", then, resumed at 6, "L" with "5 5". Adjacent letters come
// back as one group, so "zM0 0" starts with "zM". An 'e' inside the arguments, as in "1e5", stays
// there and starts no new command.
bool searchPathCommand(std::string_view text, std::size_t from, Match& m) {
    const std::size_t start = findFrom(text, from, isLetter);
    if (start >= text.size()) return false;
    const char* it = text.data() + start;
    const char* end = text.data() + text.size();
    Range letters, arguments;
    qi::parse(it, end, qi::raw[+letter()] >> *space() >> qi::raw[*argumentChar()], letters, arguments);
    m = Match{};
    m.group[0] = spanOf(text, letters);
    m.group[1] = spanOf(text, arguments);
    m.whole = {start, m.group[1].end};
    return true;
}

bool searchComment(std::string_view text, std::size_t from, Match& m) {
    // A comment ends at the first "*/" after its "/*"; when the first "/*" has none, no later
    // one has either.
    const std::size_t open = text.find("/*", from);
    if (open == std::string_view::npos) return false;
    const std::size_t close = text.find("*/", open + 2);
    if (close == std::string_view::npos) return false;
    m = Match{};
    m.whole = {open, close + 2};
    return true;
}

bool searchStyleRule(std::string_view text, std::size_t from, Match& m) {
    // The selector takes at least one character, then runs lazily to the first "{" that has a
    // "}" after it; when the match cannot start at `from`, it cannot start later either.
    if (from >= text.size()) return false;
    const char* begin = text.data() + from;
    const char* end = text.data() + text.size();
    const char* it = begin;
    Range selector, declarations;
    // The first char_ takes any character, even a '{': "{a{b}" has the selector "{a" and the
    // declarations "b". The selector starts exactly at `from`, so white space after the previous
    // rule belongs to it.
    if (!qi::parse(it, end, qi::raw[char_ >> *(char_ - '{')] >> '{' >> qi::raw[*(char_ - '}')] >> '}', selector,
                   declarations))
        return false;
    m = Match{};
    m.group[0] = spanOf(text, selector);
    m.group[1] = spanOf(text, declarations);
    m.whole = spanOf(text, begin, it);
    return true;
}

// Finding the comma first and then widening over the white space on both sides avoids trying each
// blank as a start. In "a ,\tb" the comma is at 2 and the match is 1 to 4.
bool searchSelectorSeparator(std::string_view text, std::size_t from, Match& m) {
    const std::size_t comma = text.find(',', from);
    if (comma == std::string_view::npos) return false;
    // Widening stops at `from`; otherwise the match could reach back into text that the caller has
    // already passed.
    std::size_t start = comma;
    while (start > from && isSpace(text[start - 1])) --start;
    const std::size_t stop = skipRun(text, comma + 1, isSpace);
    m = Match{};
    m.whole = {start, stop};
    return true;
}

// "a > b" splits into "a", " > " and "b". The first group runs to white space, so "a>b" is one
// group with the other two empty.
bool searchSelectorPiece(std::string_view text, std::size_t from, Match& m) {
    const std::size_t start = findFrom(text, from, [](char c) { return !isSpace(c); });
    if (start >= text.size()) return false;
    const char* it = text.data() + start;
    const char* end = text.data() + text.size();
    Range first, combinator, second;
    // The copies are needed because a grammar kept in an `auto` variable would otherwise refer to
    // temporaries that are gone by the time of the parse.
    const auto name = qi::copy(+(char_ - space()));
    const auto joint = qi::copy(*(char_(' ') | char_('>') | char_('+') | char_('~')));
    // The first name cannot fail on a character that is no white space, and the rest may be empty.
    // An absent second name still yields an empty range at the current position, from which the
    // end of the match is taken.
    qi::parse(it, end, qi::raw[name] >> qi::raw[joint] >> qi::raw[-name], first, combinator, second);
    m = Match{};
    m.group[0] = spanOf(text, first);
    m.group[1] = spanOf(text, combinator);
    m.group[2] = spanOf(text, second);
    m.whole = {start, m.group[2].end};
    return true;
}

// Any run of letters passes; whether it names a colour is not decided here.
bool isColorName(std::string_view text) { return whole(text, +letter()); }
// The number of digits is left open, so parseColor checks the length itself.
bool isHexColor(std::string_view text) { return whole(text, '#' >> +hexChar()); }
// Tests the characters only: "e" passes too, and fromString then falls back. A minus sign is not
// in the class.
bool isOpacity(std::string_view text) { return whole(text, +opacityChar()); }
bool isOpacityPercent(std::string_view text) { return whole(text, +opacityChar() >> '%'); }

}  // namespace tarsel::glint::svg::grammar
