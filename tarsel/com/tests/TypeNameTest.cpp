// ctest-label: subsystem-1
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "tarsel/com/TypeName.h"
#include "tarsel/com/testing/TypeNameReference.h"

namespace {

using tarsel::com::makeIndexedName;
using tarsel::com::TypeName;

// Pins down how type names are read from text and written back, and how a path and an index are
// joined and split. Expected values are built field by field, with -1 for an index and an empty
// text standing for a part that was not given, so they compare equal to what the parser yields for
// a bare name. Tables cover the chosen cases, a random run compares the parser with a second
// reader, and the last test feeds very long input.
TypeName make(std::string ns, std::string package, std::string name, int x = -1, int y = -1, std::string text = {}) {
    TypeName t;
    t.nameSpace = std::move(ns);
    t.package = std::move(package);
    t.name = std::move(name);
    t.x = x;
    t.y = y;
    t.text = std::move(text);
    return t;
}

TEST(TypeName, ParseTable) {
    struct Case {
        std::string input;
        TypeName expected;
    };
    // A name counts only if nothing but its bracketed parts stands between it and the end of its
    // line. In "gwl.a.b.c x\ngwl.d.e.f" the first name is followed by x, so the search goes on and
    // finds d.e.f. A quoted text runs to the last quote that can close it, which is why 'a') b'
    // yields a') b. Index and text parts are kept apart: ('t')(1, 2) fills both. The row with the
    // zero byte gives its length, 10, as the literal would otherwise be cut there.
    const std::vector<Case> cases = {
        {"gwl.gui.io.Input", make("gui", "io", "Input")},
        {"gwl.processing.internal.Volume('abc')", make("processing", "internal", "Volume", -1, -1, "abc")},
        {"gwl.processing.internal.InputSwitch(2, 5)", make("processing", "internal", "InputSwitch", 2, 5)},
        {"gwl.a.b.c( 7 ,\t 8 )", make("a", "b", "c", 7, 8)},
        {"gwl.a.b.c(2147483647, 0)", make("a", "b", "c", 2147483647, 0)},
        {"gwl.a.b.c(00000000000007, 0010)", make("a", "b", "c", 7, 10)},
        {"gwl.lua.x.y('it's')", make("lua", "x", "y", -1, -1, "it's")},
        {"gwl.lua.x.y( 'a') b' )", make("lua", "x", "y", -1, -1, "a') b")},
        {"gwl.a.b.c('a')('b')", make("a", "b", "c", -1, -1, "b")},  // the last text part counts
        {"gwl.a.b.c(1, 2)(3,  4)", make("a", "b", "c", 3, 4)},
        {"gwl.a.b.c('t')(1, 2)", make("a", "b", "c", 1, 2, "t")},
        {"gwl.a.b.c('')", make("a", "b", "c")},
        {"gwl.x-1.Y2.z-Z", make("x-1", "Y2", "z-Z")},
        {"some text gwl.gui.io.Input", make("gui", "io", "Input")},  // text before it is skipped
        {"gwl.gui.io.Input\nnext line", make("gui", "io", "Input")},
        {"gwl.gui.io.Input\r\nnext line", make("gui", "io", "Input")},
        {"gwl.a.b.c x\ngwl.d.e.f", make("d", "e", "f")},
        // malformed: the empty type name
        {"", TypeName()},
        {"gwl.a.b.c(2,5)", TypeName()},  // no blank after the comma
        {"gwl.gui.io", TypeName()},
        {"gwl.gui.io.Input foo", TypeName()},
        {"gwl.gui.io.Input\rfoo", TypeName()},  // a lone carriage return ends no line
        {"gwl.a.b.c(-1, 2)", TypeName()},
        {"gwl.a.b.c(1, -2)", TypeName()},
        {"gwl.a.b.c(99999999999, 1)", TypeName()},  // an index beyond 32 bits
        {"gwl.a.b.c(1, 2147483648)", TypeName()},
        {"gwl.a_b.c.d", TypeName()},
        {"gwl.a.b.c.d", TypeName()},
        {"gwl.\xc3\xbc.b.c", TypeName()},
        {"GWL.a.b.c", TypeName()},
        {"gwl.a.b.c('x') trailing", TypeName()},
        {"gwl.a.b.c('unclosed", TypeName()},
        {"gwl.a.b.c(1, 2", TypeName()},
        {"gwl..b.c", TypeName()},
        {std::string("gwl.a.b\0.c", 10), TypeName()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypeName::parse(c.input), c.expected) << "input: " << c.input;
        // The constructor taking a text must agree with parse, also on malformed input.
        EXPECT_EQ(TypeName(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(TypeName, FormatTable) {
    struct Case {
        TypeName value;
        std::string text;
        // False where the written text loses part of the value.
        bool readsBack;
    };
    // A text takes precedence over indices: 4, 7 and abc are written as ('abc'), which reads back
    // with both indices at -1. Without a text, one index other than -1 is enough for both to be
    // written, as (3, -1) and (-1, 0) show.
    const std::vector<Case> cases = {
        {TypeName(), "", true},
        {make("gui", "io", "Input"), "gwl.gui.io.Input", true},
        {make("p", "q", "r", -1, -1, "abc"), "gwl.p.q.r('abc')", true},
        {make("p", "q", "r", 4, 7, "abc"), "gwl.p.q.r('abc')", false},  // the text hides the indices
        {make("p", "q", "r", 2, 5), "gwl.p.q.r(2, 5)", true},
        {make("p", "q", "r", 3, -1), "gwl.p.q.r(3, -1)", false},  // a negative index cannot be read back
        {make("p", "q", "r", -1, 0), "gwl.p.q.r(-1, 0)", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.toString(), c.text);
        std::ostringstream out;
        // The brackets show that streaming writes exactly the toString text and nothing around it.
        out << "[" << c.value << "]";
        EXPECT_EQ(out.str(), "[" + c.text + "]");
        if (c.readsBack) {
            EXPECT_EQ(TypeName::parse(c.text), c.value) << c.text;
        } else {
            // The loss is asserted, not just tolerated: if such a text ever reads back equal, the
            // table has to change.
            EXPECT_NE(TypeName::parse(c.text), c.value) << c.text;
        }
    }
    // Stricter than the table, which only asks for a different value: the result is the empty
    // name.
    EXPECT_EQ(TypeName::parse("gwl.p.q.r(-1, 0)"), TypeName::empty());
}

TEST(TypeName, ACopyIsEqualAndIndependent) {
    TypeName a = make("a", "b", "c", 1, 2, "t");
    TypeName b = a;
    EXPECT_EQ(a, b);
    // Changing the copy must leave the source alone; the later comparison of c with a relies on
    // that too.
    b.nameSpace = "lua";
    EXPECT_NE(a, b);
    EXPECT_EQ(b.toString(), "gwl.lua.b.c('t')");
    TypeName c;
    c = a;
    EXPECT_EQ(c, a);
    // Each value differs from a.b.c in a single field: the case of the first part, x, or y.
    for (TypeName d : {make("A", "b", "c"), make("a", "b", "c", 1), make("a", "b", "c", -1, 2)}) {
        EXPECT_NE(d, make("a", "b", "c"));
    }
}

TEST(TypeName, IndexedNames) {
    // Index 0 is written as the bare path, and a path without an index splits back to 0.
    EXPECT_EQ(makeIndexedName("/plugins/shell.so", 0), "/plugins/shell.so");
    EXPECT_EQ(makeIndexedName("/plugins/shell.so", 3), "/plugins/shell.so@3");
    // A negative index can be written but not split off again: "/p@-3" in the table below comes
    // back whole.
    EXPECT_EQ(makeIndexedName("x", -2), "x@-2");
    EXPECT_EQ(makeIndexedName("", 12), "@12");

    struct Case {
        std::string location;
        std::string path;
        int n;
    };
    // Where the end is not a valid index, the whole location is returned as the path with index 0.
    // In "/a@b/shell.so@7" only the last "@" has nothing but digits up to the end, so the earlier
    // one stays in the path.
    const std::vector<Case> cases = {
        {"/plugins/shell.so@42", "/plugins/shell.so", 42},
        {"/plugins/shell.so", "/plugins/shell.so", 0},
        {"/a@b/shell.so@7", "/a@b/shell.so", 7},  // split at the "@" followed only by digits
        {"/a@1/shell.so", "/a@1/shell.so", 0},    // digits not up to the end
        {"/plugins/shell.so@", "/plugins/shell.so@", 0},
        {"/plugins/shell.so@4x", "/plugins/shell.so@4x", 0},
        {"/p@-3", "/p@-3", 0},
        {"/p@2147483647", "/p", 2147483647},
        {"/p@2147483648", "/p@2147483648", 0},  // beyond 32 bits: a plain path
        {"", "", 0},
    };
    for (const Case& c : cases) {
        const auto [path, n] = tarsel::com::splitIndexedName(c.location);
        EXPECT_EQ(path, c.path) << c.location;
        EXPECT_EQ(n, c.n) << c.location;
    }
    for (int n : {1, 99, 1234}) EXPECT_EQ(tarsel::com::splitIndexedName(makeIndexedName("/x.so", n)).second, n);
}

// Random short texts made of the pattern's own characters, read by the parser and by an
// independent backtracking reading.
TEST(TypeName, AgreesWithABacktrackingReadingOnShortTexts) {
    // Ready-made names and prefixes are mixed with single characters, since letters drawn one by
    // one would hardly ever form a name.
    const std::vector<std::string> pieces = {"gwl.", "gwl.a.b.c", "a",  "Z9", "-",  ".",    "(",  ")", "'", ",",
                                             ", ",   " ",         "\t", "\n", "\r", "\r\n", "12", "0", "_", "x y"};
    // The fixed seed gives the same texts on each run, so a mismatch can be reproduced. The
    // remainder is used below because the results of the standard distributions differ between
    // libraries.
    std::mt19937 random(7);
    int found = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // Gives 0 to 11 pieces, so the empty text is tried as well.
        const int count = static_cast<int>(random() % 12);
        for (int j = 0; j < count; ++j) text += pieces[random() % pieces.size()];
        const TypeName expected = tarsel::com::testing::parse(text);
        // Stops at the first mismatch instead of reporting up to 20000 of them.
        ASSERT_EQ(TypeName::parse(text), expected) << "text: " << text;
        // Two readers that found nothing at all would agree too; counting the real names rules
        // that out.
        if (!(expected == TypeName())) ++found;
    }
    EXPECT_GT(found, 500);  // the texts do hit type names
}

TEST(TypeName, LongAndPathologicalInputGiveAResultWithoutThrowing) {
    // Each of the 100000 inner quotes could be the closing one. Only the absence of an exception
    // is checked here, not the result.
    const std::string longText = "gwl.a.b.c('" + std::string(100000, '\'') + "')";
    EXPECT_NO_THROW((void)TypeName::parse(longText));
    std::string manyParts = "gwl.a.b.c";
    // With 10000 parts, a reader that recursed once per part could run out of stack. The last part
    // of each kind counts, so the result equals that of a single pair.
    for (int i = 0; i < 5000; ++i) manyParts += "(1, 2)('x')";
    EXPECT_EQ(TypeName::parse(manyParts), make("a", "b", "c", 1, 2, "x"));
    // Every g might begin the prefix, but only the last one is followed by "wl.", and no name
    // comes after it.
    std::string noName(200000, 'g');
    noName.append("wl.");
    EXPECT_EQ(TypeName::parse(noName), TypeName());
}

}  // namespace
