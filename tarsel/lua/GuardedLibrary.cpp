/*
 * Searches, rewrites, repeats and sorts on behalf of Lua scripts, counting the work in a Pacer
 * that calls checkDeadline at intervals. The four pattern functions build a MatchState per call
 * and run match, a recursive backtracking matcher, from successive start positions; its capture
 * helpers call match again for the rest of the pattern, so a failed branch can undo its capture.
 * The string builders write through a luaL_Buffer, and the table functions read and write the
 * elements of the table in stack slot 1 with raw access. A Lua error can leave from deep inside
 * these calls, so their locals are plain data without destructors.
 */
#include "tarsel/lua/GuardedLibrary.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "tarsel/lua/LuaState.h"

namespace tarsel::lua {

namespace {

/// Counts steps of work and looks at the clock every `period` of them, or after `bytes` bytes.
struct Pacer {
    lua_State* L;
    // Both counters start at zero with each Pacer, so a library call that does fewer than 1024
    // steps and copies less than 256 KiB does not look at the clock.
    unsigned steps = 0;
    std::size_t bytes = 0;
    static constexpr unsigned period = 1024;
    static constexpr std::size_t bytesPeriod = std::size_t{256} * 1024;

    void step() {
        if (++steps == period) {
            steps = 0;
            checkDeadline(L);
        }
    }
    // Counts a copy both by size and as one step. Without the step, a long run of empty or tiny
    // pieces would add almost nothing to bytes and put off the next look at the clock.
    void copied(std::size_t n) {
        bytes += n;
        if (bytes >= bytesPeriod) {
            bytes = 0;
            checkDeadline(L);
        }
        step();
    }
};

// The <cctype> functions are defined only for EOF and values an unsigned char can hold, so a plain
// char above 127, negative where char is signed, has to pass through here first.
unsigned char uchar(char c) { return static_cast<unsigned char>(c); }

// ---- patterns -----------------------------------------------------------------------------------

constexpr int maxCaptures = 32;
// The two markers share the length field with real lengths, so they must stay negative to be told
// apart from them.
constexpr std::ptrdiff_t captureUnfinished = -1;
constexpr std::ptrdiff_t capturePosition = -2;
constexpr int maxMatchDepth = 200;
constexpr char escape = '%';
constexpr const char* specials = "^$*+?.([%-";

// The state of one library call: the bounds of source and pattern, the captures made so far and
// the work counter. It points into Lua's strings without owning them, so those strings must stay
// on the stack or in an upvalue while it is in use. Callers set level back to 0 before each
// attempt, while the pacer runs on across attempts.
struct MatchState {
    const char* sourceStart;
    const char* sourceEnd;
    const char* patternEnd;
    lua_State* L;
    Pacer pacer;
    int level;
    // Nested match calls still allowed. match takes one on entry and gives it back on return, so
    // it is at its full value again between attempts.
    int depth;
    struct {
        const char* start;
        std::ptrdiff_t length;
    } capture[maxCaptures];

    MatchState(lua_State* state, const char* source, std::size_t sourceLength, const char* pattern,
               std::size_t patternLength)
        : sourceStart(source),
          sourceEnd(source + sourceLength),
          patternEnd(pattern + patternLength),
          L(state),
          pacer{state},
          level(0),
          depth(maxMatchDepth),
          capture{} {}
};

const char* match(MatchState* ms, const char* s, const char* p);

// Turns the digit of a back reference into an index into capture: '1' becomes 0. '%0' becomes -1
// and is refused, and so is a capture that is still open, as in "(a%1)".
int checkCapture(MatchState* ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].length == captureUnfinished)
        return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
    return l;
}

// Searches from the newest capture down, so a ')' closes the innermost '(' that is still open.
// Position captures have their own marker and are passed over.
int captureToClose(MatchState* ms) {
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].length == captureUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the place just after one single-character item, which is where a suffix such as '*'
// would stand. For "%a+" it returns the '+', for "[a-z]*" the '*'.
const char* classEnd(MatchState* ms, const char* p) {
    switch (*p++) {
        case escape:
            if (p == ms->patternEnd) luaL_error(ms->L, "malformed pattern (ends with '%%')");
            return p + 1;
        case '[':
            if (*p == '^') p++;
            // The body runs before the first test for ']', so a ']' directly after '[' or '[^'
            // belongs to the set: in "[]x]" the set ends at the second ']'.
            do {  // look for a ']'
                if (p == ms->patternEnd) luaL_error(ms->L, "malformed pattern (missing ']')");
                if (*(p++) == escape && p < ms->patternEnd) p++;  // skip escapes (e.g. '%]')
            } while (*p != ']');
            return p + 1;
        default: return p;
    }
}

// The lower-case letter picks the test and an upper-case one inverts it: '%d' accepts '7' and '%D'
// refuses it. What is not a class letter returns early as a literal, before the inversion, so '%.'
// matches just a dot.
bool matchClass(int c, int cl) {
    bool result;
    switch (std::tolower(cl)) {
        case 'a': result = std::isalpha(c); break;
        case 'c': result = std::iscntrl(c); break;
        case 'd': result = std::isdigit(c); break;
        case 'g': result = std::isgraph(c); break;
        case 'l': result = std::islower(c); break;
        case 'p': result = std::ispunct(c); break;
        case 's': result = std::isspace(c); break;
        case 'u': result = std::isupper(c); break;
        case 'w': result = std::isalnum(c); break;
        case 'x': result = std::isxdigit(c); break;
        case 'z': result = c == 0; break;
        default: return cl == c;
    }
    return std::islower(cl) ? result : !result;
}

// Here p stands on the '[' and ec on the closing ']'. A hit returns sig and running out of items
// returns its opposite, so one loop serves both "[...]" and "[^...]".
bool matchBracketClass(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;  // skip the '^'
    }
    while (++p < ec) {
        if (*p == escape) {
            p++;
            if (matchClass(c, uchar(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return sig;
        } else if (uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

bool singleMatch(MatchState* ms, const char* s, const char* p, const char* ep) {
    // The end of the source is tested here, so callers may pass sourceEnd itself: not even '.'
    // matches there.
    if (s >= ms->sourceEnd) return false;
    const int c = uchar(*s);
    switch (*p) {
        case '.': return true;
        case escape: return matchClass(c, uchar(*(p + 1)));
        case '[': return matchBracketClass(c, p, ep - 1);
        default: return uchar(*p) == c;
    }
}

// Here p stands on the two delimiters after "%b". For "%b()" on "(a(b)c)d" the count goes 1, 2, 1,
// 0 and the result points at the 'd'.
const char* matchBalance(MatchState* ms, const char* s, const char* p) {
    if (p >= ms->patternEnd - 1) luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
    if (*s != *p) return nullptr;
    const char b = *p, e = *(p + 1);
    int open = 1;
    while (++s < ms->sourceEnd) {
        ms->pacer.step();
        // The closing delimiter is tested first, so that with two equal delimiters, as in "%b||",
        // the second one closes instead of opening another level.
        if (*s == e) {
            if (--open == 0) return s + 1;
        } else if (*s == b) {
            open++;
        }
    }
    return nullptr;
}

// Counts how many characters in a row match the item, then gives them back one at a time until the
// rest of the pattern, which starts at ep + 1, matches. On "aaa", the pattern "a*ab" counts three
// and then tries the rest after 3, 2, 1 and 0 of them before it fails.
const char* maxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;
    while (singleMatch(ms, s + i, p, ep)) {
        ms->pacer.step();
        i++;
    }
    // Try the most repetitions first.
    while (i >= 0) {
        if (const char* result = match(ms, s + i, ep + 1)) return result;
        i--;
    }
    return nullptr;
}

// Tries the rest of the pattern first and takes one more character only when that fails, so the
// shortest repetition wins. It needs no step of its own, since each round calls match, which
// counts one.
const char* minExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        if (const char* result = match(ms, s, ep + 1)) return result;
        if (!singleMatch(ms, s, p, ep)) return nullptr;
        s++;
    }
}

// Matches the rest of the pattern from inside the call, with the capture already recorded. If the
// rest fails, the level drops again and the caller can try another branch without a stale capture.
const char* startCapture(MatchState* ms, const char* s, const char* p, std::ptrdiff_t what) {
    const int level = ms->level;
    if (level >= maxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[level].start = s;
    ms->capture[level].length = what;
    ms->level = level + 1;
    const char* result = match(ms, s, p);
    if (!result) ms->level--;
    return result;
}

const char* endCapture(MatchState* ms, const char* s, const char* p) {
    const int l = captureToClose(ms);
    ms->capture[l].length = s - ms->capture[l].start;
    const char* result = match(ms, s, p);
    // Opens the capture again, so that another branch, for example one with a shorter repetition
    // before the ')', can close it somewhere else.
    if (!result) ms->capture[l].length = captureUnfinished;
    return result;
}

const char* matchCapture(MatchState* ms, const char* s, int l) {
    l = checkCapture(ms, l);
    // For a position capture the marker -2 becomes a huge unsigned size, which is more than the
    // source has left, so a back reference to one fails to match and memcmp is not reached.
    const auto length = static_cast<std::size_t>(ms->capture[l].length);
    if (static_cast<std::size_t>(ms->sourceEnd - s) >= length && std::memcmp(ms->capture[l].start, s, length) == 0)
        return s + length;
    return nullptr;
}

// Returns the end of the match of pattern p at s, or null. Items with one way to go on are handled
// by the loop, which moves s and p and sets again; items with a choice to undo call match for the
// rest of the pattern and return its answer. Reading one character past p relies on the zero that
// Lua keeps after its strings.
const char* match(MatchState* ms, const char* s, const char* p) {
    ms->pacer.step();
    // With a start value of 200, the 201st nested call raises the error, before deep recursion can
    // use up the C stack.
    if (ms->depth-- == 0) luaL_error(ms->L, "pattern too complex");
    for (;;) {
        if (p == ms->patternEnd) break;
        // A break inside the inner switches leaves only those, so this flag tells the loop whether
        // to go on with the new s and p or to return s as it is.
        bool again = false;
        switch (*p) {
            case '(':
                if (*(p + 1) == ')')
                    s = startCapture(ms, s, p + 2, capturePosition);
                else
                    s = startCapture(ms, s, p + 1, captureUnfinished);
                break;
            case ')': s = endCapture(ms, s, p + 1); break;
            case '$':
                // '$' is an anchor only as the last character of the pattern; elsewhere it is
                // compared as an ordinary character.
                if (p + 1 == ms->patternEnd) {
                    s = s == ms->sourceEnd ? s : nullptr;
                    break;
                }
                goto plain;
            case escape:
                switch (*(p + 1)) {
                    case 'b':
                        s = matchBalance(ms, s, p + 2);
                        if (s) {
                            // Passes over "%b" and its two delimiters.
                            p += 4;
                            again = true;
                        }
                        break;
                    case 'f': {
                        p += 2;
                        if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                        const char* ep = classEnd(ms, p);
                        // Both edges of the source count as '\0' for "%f". In "THE (quick) fox",
                        // "%f[%a]" therefore matches before the 'T', and "%f[%A]" can match after
                        // the final 'x'.
                        const char previous = s == ms->sourceStart ? '\0' : *(s - 1);
                        if (!matchBracketClass(uchar(previous), p, ep - 1) && matchBracketClass(uchar(*s), p, ep - 1)) {
                            p = ep;
                            again = true;
                        } else {
                            s = nullptr;
                        }
                        break;
                    }
                    case '0':
                    case '1':
                    case '2':
                    case '3':
                    case '4':
                    case '5':
                    case '6':
                    case '7':
                    case '8':
                    case '9':
                        s = matchCapture(ms, s, uchar(*(p + 1)));
                        if (s) {
                            p += 2;
                            again = true;
                        }
                        break;
                    default: goto plain;
                }
                break;
            default:
            plain : {
                const char* ep = classEnd(ms, p);  // the optional suffix
                if (!singleMatch(ms, s, p, ep)) {
                    // The item does not match here, but these suffixes allow zero repetitions, so
                    // matching goes on behind the suffix with s unchanged. With '+' or no suffix
                    // the attempt fails.
                    if (*ep == '*' || *ep == '?' || *ep == '-') {  // accepts empty
                        p = ep + 1;
                        again = true;
                    } else {
                        s = nullptr;
                    }
                    break;
                }
                switch (*ep) {
                    case '?':
                        // Tries first with the character taken. Only if the rest then fails does
                        // the loop go on without it, from the same s.
                        if (const char* result = match(ms, s + 1, ep + 1)) {
                            s = result;
                        } else {
                            p = ep + 1;
                            again = true;
                        }
                        break;
                    // The first repetition was already matched above, so '+' starts expanding one
                    // character further on than '*'.
                    case '+': s = maxExpand(ms, s + 1, p, ep); break;
                    case '*': s = maxExpand(ms, s, p, ep); break;
                    case '-': s = minExpand(ms, s, p, ep); break;
                    default:
                        s++;
                        p = ep;
                        again = true;
                        break;
                }
                break;
            }
        }
        if (!again) break;
        ms->pacer.step();
    }
    // The loop is left only by break, so each normal return passes here and gives back the level
    // taken on entry. An error skips this, but then the whole MatchState is abandoned.
    ms->depth++;
    return s;
}

// Pushes one value for capture i. Without captures in the pattern, index 0 stands for the whole
// match from s to e, which is why "%1" works in a replacement for a pattern without parentheses.
void pushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
    if (i >= ms->level) {
        if (i == 0)
            lua_pushlstring(ms->L, s, static_cast<std::size_t>(e - s));  // the whole match
        else
            luaL_error(ms->L, "invalid capture index");
        return;
    }
    const std::ptrdiff_t l = ms->capture[i].length;
    if (l == captureUnfinished) luaL_error(ms->L, "unfinished capture");
    // A position capture gives a number counted from 1: a "()" reached at offset 2 of the source
    // pushes 3.
    if (l == capturePosition)
        lua_pushinteger(ms->L, ms->capture[i].start - ms->sourceStart + 1);
    else
        lua_pushlstring(ms->L, ms->capture[i].start, static_cast<std::size_t>(l));
}

// Pushes the captures and returns their count, or the whole match if there are none. A null s
// turns that fallback off, for find, which has already pushed its two positions.
int pushCaptures(MatchState* ms, const char* s, const char* e) {
    const int levels = (ms->level == 0 && s) ? 1 : ms->level;
    // Up to 32 values may follow, more than the 20 free slots Lua guarantees to a C function.
    luaL_checkstack(ms->L, levels, "too many captures");
    for (int i = 0; i < levels; i++) pushOneCapture(ms, i, s, e);
    return levels;
}

// strpbrk stops at a zero byte, so the pattern is searched piece by piece. For "a\0b", of length
// 3, the pieces start at 0 and 2, and the next start, 4, ends the loop.
bool noSpecials(const char* p, std::size_t l) {
    std::size_t upto = 0;
    do {
        if (std::strpbrk(p + upto, specials)) return false;
        upto += std::strlen(p + upto) + 1;  // there may be more after a zero
    } while (upto <= l);
    return true;
}

// Turns a position counted from the end into one counted from the start: -3 in a text of length 5
// gives 5 - 3 + 1 = 3. A negative position before the start gives 0, which the caller raises to 1.
// Negating in unsigned arithmetic keeps the smallest lua_Integer from overflowing.
std::size_t relativePosition(lua_Integer position, std::size_t length) {
    if (position >= 0) return static_cast<std::size_t>(position);
    if (0u - static_cast<std::size_t>(position) > length) return 0;
    return length - (0u - static_cast<std::size_t>(position)) + 1;
}

const char* plainFind(Pacer& pacer, const char* s1, std::size_t l1, const char* s2, std::size_t l2) {
    if (l2 == 0) return s1;
    if (l2 > l1) return nullptr;
    const char* init;
    l2--;  // the first character is found with memchr
    // Now the number of places where all of s2 still fits: a text of 5 and a search text of 2
    // leave 4. memchr therefore finds no start from which memcmp would read past the end.
    l1 = l1 - l2;
    while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
        // Counts the bytes memchr passed over and those about to be compared, since either call
        // may cover a lot in a single round.
        pacer.copied(static_cast<std::size_t>(init - s1) + l2);
        init++;
        if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
        l1 -= static_cast<std::size_t>(init - s1);
        s1 = init;
    }
    return nullptr;
}

// Shared by find and match. find returns the two positions and then any captures, while match
// returns the captures or the whole match. A pattern without special characters, or a true fourth
// argument, lets find do a plain text search.
int findOrMatch(lua_State* L, bool find) {
    std::size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    std::size_t init = relativePosition(luaL_optinteger(L, 3, 1), ls);
    if (init < 1) {
        init = 1;
    } else if (init > ls + 1) {
        lua_pushnil(L);
        return 1;
    }
    if (find && (lua_toboolean(L, 4) || noSpecials(p, lp))) {
        Pacer pacer{L};
        if (const char* found = plainFind(pacer, s + init - 1, ls - init + 1, p, lp)) {
            lua_pushinteger(L, found - s + 1);
            lua_pushinteger(L, static_cast<lua_Integer>(found - s) + static_cast<lua_Integer>(lp));
            return 2;
        }
    } else {
        const char* s1 = s + init - 1;
        const bool anchor = *p == '^';
        if (anchor) {
            p++;
            lp--;
        }
        MatchState ms(L, s, ls, p, lp);
        do {
            ms.level = 0;
            if (const char* end = match(&ms, s1, p)) {
                if (find) {
                    lua_pushinteger(L, s1 - s + 1);
                    lua_pushinteger(L, end - s);
                    return pushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return pushCaptures(&ms, s1, end);
            }
        } while (s1++ < ms.sourceEnd && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

int stringFind(lua_State* L) { return findOrMatch(L, true); }
int stringMatch(lua_State* L) { return findOrMatch(L, false); }

// The iterator behind gmatch. Its upvalues are the text, the pattern and the offset at which the
// next search starts. A '^' is not treated as an anchor here; it reaches match and is compared as
// a character.
int gmatchNext(lua_State* L) {
    std::size_t ls, lp;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tolstring(L, lua_upvalueindex(2), &lp);
    MatchState ms(L, s, ls, p, lp);
    for (const char* source = s + static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(3)));
         source <= ms.sourceEnd; source++) {
        ms.level = 0;
        if (const char* e = match(&ms, source, p)) {
            lua_Integer next = e - s;
            // Without this an empty match would be found again at the same place for ever. On
            // "ab", the pattern "x*" matches at 0, 1 and 2; the offset is then 3, past the end,
            // and the loop finishes with no results.
            if (e == source) next++;  // an empty match: go on at least one position
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return pushCaptures(&ms, source, e);
        }
    }
    return 0;
}

int stringGmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    // Drops extra arguments, so that the closure takes exactly the text, the pattern and the
    // offset 0 as its three upvalues.
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatchNext, 3);
    return 1;
}

void addReplacementText(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    std::size_t l;
    const char* text = lua_tolstring(ms->L, 3, &l);
    for (std::size_t i = 0; i < l; i++) {
        ms->pacer.step();
        if (text[i] != escape) {
            luaL_addchar(b, text[i]);
            continue;
        }
        i++;  // skip the escape
        // With a lone '%' at the end of the text, i equals l and this reads the terminating zero,
        // which is neither a digit nor '%' and so raises the error.
        if (!std::isdigit(uchar(text[i]))) {
            if (text[i] != escape) luaL_error(ms->L, "invalid use of '%c' in replacement string", escape);
            luaL_addchar(b, text[i]);
        } else if (text[i] == '0') {
            luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
            ms->pacer.copied(static_cast<std::size_t>(e - s));
        } else {
            // The capture goes through the stack because it may be a position; luaL_addvalue turns
            // that number into text.
            pushOneCapture(ms, text[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

// Appends the replacement for one match. The function and table cases leave one value on top of
// the stack, which luaL_addvalue takes off. Slot 3 is given as an absolute index because the
// buffer may keep a value of its own on the stack.
void addReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int type) {
    lua_State* L = ms->L;
    switch (type) {
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            const int n = pushCaptures(ms, s, e);
            lua_call(L, n, 1);
            break;
        }
        case LUA_TTABLE:
            pushOneCapture(ms, 0, s, e);
            lua_gettable(L, 3);
            break;
        default: addReplacementText(ms, b, s, e); return;
    }
    if (!lua_toboolean(L, -1)) {  // nil or false: keep the original text
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<std::size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    ms->pacer.copied(lua_rawlen(L, -1));
    luaL_addvalue(b);
}

int stringGsub(lua_State* L) {
    std::size_t sourceLength, lp;
    const char* source = luaL_checklstring(L, 1, &sourceLength);
    const char* p = luaL_checklstring(L, 2, &lp);
    const int type = lua_type(L, 3);
    const auto maxReplacements =
        static_cast<std::size_t>(luaL_optinteger(L, 4, static_cast<lua_Integer>(sourceLength) + 1));
    luaL_argcheck(L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE, 3,
                  "string/function/table expected");
    const bool anchor = *p == '^';
    if (anchor) {
        p++;
        lp--;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms(L, source, sourceLength, p, lp);
    std::size_t n = 0;
    while (n < maxReplacements) {
        ms.level = 0;
        const char* e = match(&ms, source, p);
        if (e) {
            n++;
            addReplacement(&ms, &b, source, e, type);
        }
        // A match with some length moves source behind it. After an empty match or none, one
        // character is copied so that the loop gets on. For "abc" with "%w*" and "x", the first
        // match takes everything and a second, empty one is found at the end: the result is "xx"
        // and 2.
        if (e && e > source) {
            source = e;
        } else if (source < ms.sourceEnd) {
            luaL_addchar(&b, *source++);
        } else {
            break;
        }
        if (anchor) break;
    }
    luaL_addlstring(&b, source, static_cast<std::size_t>(ms.sourceEnd - source));
    luaL_pushresult(&b);
    lua_pushinteger(L, static_cast<lua_Integer>(n));
    return 2;
}

// ---- string.rep, upper, lower, reverse ------------------------------------------------------

/// Copies `length` bytes in slices, with a look at the clock between them.
void pacedCopy(Pacer& pacer, char* to, const char* from, std::size_t length) {
    while (length > 0) {
        const std::size_t slice = length < Pacer::bytesPeriod ? length : Pacer::bytesPeriod;
        std::memcpy(to, from, slice);
        to += slice;
        from += slice;
        length -= slice;
        pacer.copied(slice);
    }
}

int stringRep(lua_State* L) {
    std::size_t l, lsep;
    const char* s = luaL_checklstring(L, 1, &l);
    const int n = luaL_checkint(L, 2);
    const char* sep = luaL_optlstring(L, 3, "", &lsep);
    if (n <= 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    const auto count = static_cast<std::size_t>(n);
    constexpr std::size_t maxSize = static_cast<std::size_t>(-1) >> 1;
    // The first test catches l + lsep wrapping round. The second asks for a non-zero unit before
    // dividing by it and keeps count times the unit within maxSize, so the multiplications below
    // cannot overflow.
    if (l + lsep < l || (l + lsep > 0 && count > maxSize / (l + lsep)))
        return luaL_error(L, "resulting string too large");
    const std::size_t total = count * l + (count - 1) * lsep;
    luaL_Buffer b;
    char* out = luaL_buffinitsize(L, &b, total);
    Pacer pacer{L};
    // One copy of the text and its separator, then doubling what is written so far.
    std::size_t written = 0;
    const std::size_t unit = l + lsep;
    if (unit > 0) {
        const std::size_t first = count > 1 ? unit : l;
        std::memcpy(out, s, l);
        if (count > 1) std::memcpy(out + l, sep, lsep);
        written = first;
        while (written < total) {
            // The slice is no longer than what is already written, so the source and target of the
            // copy do not overlap. "ab" five times with "," has 14 bytes, and written goes 3, 6,
            // 12, 14; the last slice stops before a trailing separator.
            const std::size_t slice = written < total - written ? written : total - written;
            pacedCopy(pacer, out + written, out, slice);
            written += slice;
        }
    }
    luaL_pushresultsize(&b, total);
    return 1;
}

// Builds a string of the same length, byte by byte. convert gets the whole text and its length as
// well as the index, so reverse can read from the other end.
template <class Convert>
int mapBytes(lua_State* L, Convert convert) {
    std::size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    luaL_Buffer b;
    char* out = luaL_buffinitsize(L, &b, l);
    Pacer pacer{L};
    for (std::size_t i = 0; i < l; i++) {
        out[i] = convert(s, l, i);
        // True for the last byte of each block of 65536, so the loop pays for one cheap test per
        // byte and the clock is looked at on every fourth block.
        if ((i & 0xFFFF) == 0xFFFF) pacer.copied(0x10000);
    }
    luaL_pushresultsize(&b, l);
    return 1;
}

int stringUpper(lua_State* L) {
    return mapBytes(
        L, [](const char* s, std::size_t, std::size_t i) { return static_cast<char>(std::toupper(uchar(s[i]))); });
}
int stringLower(lua_State* L) {
    return mapBytes(
        L, [](const char* s, std::size_t, std::size_t i) { return static_cast<char>(std::tolower(uchar(s[i]))); });
}
int stringReverse(lua_State* L) {
    return mapBytes(L, [](const char* s, std::size_t l, std::size_t i) { return s[l - 1 - i]; });
}

// ---- table.concat, sort, insert, remove -----------------------------------------------------

int tableLength(lua_State* L, int index) {
    luaL_checktype(L, index, LUA_TTABLE);
    return luaL_len(L, index);
}

void addField(lua_State* L, luaL_Buffer* b, int i, Pacer& pacer) {
    lua_rawgeti(L, 1, i);
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1), i);
    // lua_rawlen gives 0 for a number, which is then counted as a step but not by its digits.
    pacer.copied(lua_rawlen(L, -1));
    luaL_addvalue(b);
}

int tableConcat(lua_State* L) {
    std::size_t lsep;
    const char* sep = luaL_optlstring(L, 2, "", &lsep);
    luaL_checktype(L, 1, LUA_TTABLE);
    int i = luaL_optint(L, 3, 1);
    // luaL_opt is a macro that evaluates its default only when the argument is absent or nil, so
    // the table's length is not asked for when the caller gives an end.
    const int last = luaL_opt(L, luaL_checkint, 4, luaL_len(L, 1));
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    Pacer pacer{L};
    for (; i < last; i++) {
        addField(L, &b, i, pacer);
        luaL_addlstring(&b, sep, lsep);
        pacer.copied(lsep);
    }
    // The last field is added apart from the loop so that no separator follows it. An empty range,
    // with i already past last, adds nothing and gives "".
    if (i == last) addField(L, &b, i, pacer);
    luaL_pushresult(&b);
    return 1;
}

struct Sorter {
    lua_State* L;
    Pacer pacer;

    // Pops two values: the top goes to a[i], the one below to a[j]. Called with the values read
    // from those places in the right order, it swaps them.
    void set2(int i, int j) {
        lua_rawseti(L, 1, i);
        lua_rawseti(L, 1, j);
    }

    // Compares two stack slots, with the script's function from slot 2 or with Lua's own '<'. Both
    // indices must be negative, because the corrections below allow for the values pushed in
    // between. The stack is left as it was.
    bool less(int a, int b) {
        pacer.step();
        if (lua_isnil(L, 2)) return lua_compare(L, a, b, LUA_OPLT) != 0;
        lua_pushvalue(L, 2);
        lua_pushvalue(L, a - 1);  // -1: the function
        lua_pushvalue(L, b - 2);  // -2: the function and a
        lua_call(L, 2, 1);
        const bool result = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return result;
    }

    void sort(int l, int u) {
        // The loop first puts a[l], the middle element and a[u] in order; two or three elements
        // are then done. Otherwise the middle one becomes the pivot and the range is split around
        // it.
        while (l < u) {  // the larger part loops, the smaller one recurses
            lua_rawgeti(L, 1, l);
            lua_rawgeti(L, 1, u);
            if (less(-1, -2))  // a[u] < a[l]
                set2(l, u);
            else
                lua_pop(L, 2);
            if (u - l == 1) break;
            int i = (l + u) / 2;
            lua_rawgeti(L, 1, i);
            lua_rawgeti(L, 1, l);
            if (less(-2, -1)) {  // a[i] < a[l]
                set2(i, l);
            } else {
                lua_pop(L, 1);
                lua_rawgeti(L, 1, u);
                if (less(-1, -2))  // a[u] < a[i]
                    set2(i, u);
                else
                    lua_pop(L, 2);
            }
            if (u - l == 2) break;
            lua_rawgeti(L, 1, i);  // the pivot
            // One copy of the pivot is stored in a[u-1] by set2, and the other stays on the stack
            // for the comparisons of the partition loop.
            lua_pushvalue(L, -1);
            lua_rawgeti(L, 1, u - 1);
            set2(i, u - 1);
            // a[l] <= P == a[u-1] <= a[u]: only l+1 .. u-2 remain.
            i = l;
            int j = u - 1;
            for (;;) {
                // The stack holds the pivot and, above it, a[i], so -2 is the pivot. In the second
                // loop a[j] lies on top of both, which puts the pivot at -3.
                while (lua_rawgeti(L, 1, ++i), less(-1, -2)) {
                    // A consistent order stops at the pivot in a[u-1] at the latest. One that
                    // calls an element less than itself would run on past the range, so it is
                    // stopped here.
                    if (i >= u) luaL_error(L, "invalid order function for sorting");
                    lua_pop(L, 1);
                }
                while (lua_rawgeti(L, 1, --j), less(-3, -1)) {
                    if (j <= l) luaL_error(L, "invalid order function for sorting");
                    lua_pop(L, 1);
                }
                if (j < i) {
                    lua_pop(L, 3);
                    break;
                }
                set2(i, j);
            }
            // Swaps the pivot from a[u-1] into a[i], its final place: nothing before it is greater
            // and nothing after it is less.
            lua_rawgeti(L, 1, u - 1);
            lua_rawgeti(L, 1, i);
            set2(u - 1, i);
            // Sets j..i to the smaller part for the recursion and l..u to the larger one for the
            // loop. With l = 1, u = 10 and i = 3, it sorts 1..2 by recursion and goes on with
            // 4..10. Each recursion gets less than half of the range, so its depth grows only with
            // the logarithm of the length.
            if (i - l < u - i) {
                j = l;
                i = i - 1;
                l = i + 2;
            } else {
                j = i + 1;
                i = u;
                u = j - 2;
            }
            sort(j, i);
        }
    }
};

int tableSort(lua_State* L) {
    const int n = tableLength(L, 1);
    luaL_checkstack(L, 40, "");
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    // Makes slot 2 exist, as nil if no function was given. Otherwise less would find one of the
    // elements being sorted there.
    lua_settop(L, 2);
    Sorter sorter{L, Pacer{L}};
    sorter.sort(1, n);
    return 0;
}

int tableInsert(lua_State* L) {
    const int e = tableLength(L, 1) + 1;  // the first empty element
    int position;
    switch (lua_gettop(L)) {
        case 2: position = e; break;
        case 3: {
            position = luaL_checkint(L, 2);
            luaL_argcheck(L, 1 <= position && position <= e, 2, "position out of bounds");
            Pacer pacer{L};
            // Moves the elements up from the end, so that each is read before its place is
            // overwritten. The new value waits on top of the stack until the store after the
            // switch.
            for (int i = e; i > position; i--) {
                lua_rawgeti(L, 1, i - 1);
                lua_rawseti(L, 1, i);
                pacer.step();
            }
            break;
        }
        default: return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_rawseti(L, 1, position);
    return 0;
}

int tableRemove(lua_State* L) {
    const int size = tableLength(L, 1);
    int position = luaL_optint(L, 2, size);
    // The size itself is let through unchecked, so removing from an empty table, where position
    // and size are both 0, is no error. size + 1 is allowed too and moves nothing.
    if (position != size) luaL_argcheck(L, 1 <= position && position <= size + 1, 1, "position out of bounds");
    // Stays on the stack below everything pushed later and becomes the return value.
    lua_rawgeti(L, 1, position);
    Pacer pacer{L};
    for (; position < size; position++) {
        lua_rawgeti(L, 1, position + 1);
        lua_rawseti(L, 1, position);
        pacer.step();
    }
    // Clears the last place, which after the shift still holds a second copy of its element.
    lua_pushnil(L);
    lua_rawseti(L, 1, position);
    return 1;
}

// Changes the existing library table in place: other entries stay, and whoever holds the table
// sees the new functions. A function copied out of it earlier stays the old one, so this has to
// run before any script code. A state without that library is left alone.
void replace(lua_State* L, const char* library, const luaL_Reg* functions) {
    lua_getglobal(L, library);
    if (lua_istable(L, -1)) luaL_setfuncs(L, functions, 0);
    lua_pop(L, 1);
}

// The null pair ends the list for luaL_setfuncs and must stay last.
const luaL_Reg stringFunctions[] = {
    {"find", stringFind},   {"match", stringMatch},     {"gmatch", stringGmatch},
    {"gsub", stringGsub},   {"rep", stringRep},         {"upper", stringUpper},
    {"lower", stringLower}, {"reverse", stringReverse}, {nullptr, nullptr},
};

const luaL_Reg tableFunctions[] = {
    {"concat", tableConcat}, {"sort", tableSort}, {"insert", tableInsert}, {"remove", tableRemove}, {nullptr, nullptr},
};

}  // namespace

void installGuardedLibrary(lua_State* L) {
    replace(L, "string", stringFunctions);
    replace(L, "table", tableFunctions);
}

}  // namespace tarsel::lua
