// ctest-label: subsystem-15
// Documents made to hurt, as a styles folder could hold them: each is refused with a clear error,
// or read and drawn within a second of processor time and 64 MB, and a skin read after it draws
// exactly as it did before. The figures of each go to standard output as a table.
#include <gtest/gtest.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/SvgBuilder.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"
#include "tarsel/glint/testing/PixelHelpers.h"
#include "tarsel/glint/testing/SmallPng.h"

namespace {

using namespace tarsel::glint;
namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under either sanitizer the processor limit rises from 1 to 20 seconds and the memory limit is
// not checked; the outcome and the pixels are checked in both builds.
constexpr bool hostileUnderSanitizer = true;  // shadow memory and slower code: figures only
#else
constexpr bool hostileUnderSanitizer = false;
#endif

using HostileFolder = tarsel::com::testing::TempFolder;

std::string times(const std::string& part, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += part;
    return out;
}

/// Shows `count` times the picture, each at its own width when `sizes`.
std::string pictures(const std::string& file, int count, bool sizes) {
    std::string out;
    // With `sizes`, 200 pictures ask for 200 different widths, 50 to 249, so a copy scaled for one
    // of them does not fit the next. Without it they share one size, 200 x 50.
    for (int i = 0; i < count; ++i)
        out += "<image x='" + std::to_string(i) + "' width='" + std::to_string(sizes ? 50 + i : 200) +
               "' height='50' xlink:href='" + file + "'/>";
    return out;
}

// Left open on purpose: whoever uses it appends the content and the closing tag. The xlink prefix
// is declared here because the pictures and uses point to their targets with xlink:href.
const std::string hostileHead =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='256' height='256'>";

// One row of the table. The files are written only when the case has its turn, into a folder of
// its own, so several cases can use the name a.svg.
struct HostileCase {
    const char* name;
    /// Writes the document (and what it needs) into the folder; answers its path.
    std::function<std::string(const HostileFolder&)> write;
    /// What the error says, or "" when the document is to be read.
    std::string refusal;
};

// The lambdas that need `uses` or `tile` capture them by copy, because the returned functions run
// after these locals are gone.
std::vector<HostileCase> hostileCases() {
    // Level 0 is a rectangle and level i a group of `perLevel` uses of level i - 1, so full
    // expansion gives perLevel to the power of levels. uses(10, 10) has only 101 use elements but
    // stands for 10^10 rectangles; uses(40, 2) has 81 and stands for 2^40.
    const auto uses = [](int levels, int perLevel) {
        std::string text = hostileHead + "<defs><rect id='l0' width='1' height='1'/>";
        for (int i = 1; i <= levels; ++i)
            text += "<g id='l" + std::to_string(i) + "'>" +
                    times("<use xlink:href='#l" + std::to_string(i - 1) + "'/>", perLevel) + "</g>";
        return text + "</defs><use xlink:href='#l" + std::to_string(levels) + "'/></svg>";
    };
    // At four bytes per pixel one cell of this pattern takes 4096 x 4096 x 4 bytes = 64 MB, the
    // whole memory limit, although the shapes it fills are 9 x 9.
    const std::string tile =
        "<pattern id='p' width='4096' height='4096'><rect width='4096' height='4096' fill='red'/></pattern>";
    return {
        {"nesting behind <?x > (40000 levels)",
         [](const HostileFolder& f) {
             // In XML the instruction runs up to "?>" and swallows the opening tags; a scan that
             // ended it at the first ">" would see 40000 nested elements. The expected error names
             // the depth, not the unmatched closing tags.
             return f.write("a.svg",
                            hostileHead + "<?x >" + times("<g>", 40000) + "?>" + times("</g>", 40000) + "</svg>");
         },
         "xml: the document nests deeper than 256 levels"},
        {"a pattern of 4096 x 4096 filling 64 shapes",
         [tile](const HostileFolder& f) {
             // Painting the cell afresh for each shape would cover 64 x 16.8 million pixels, about
             // a thousand million.
             return f.write("a.svg", hostileHead + "<defs>" + tile + "</defs>" +
                                         times("<rect width='9' height='9' fill='url(#p)'/>", 64) + "</svg>");
         },
         ""},
        {"64 patterns of 4096 x 4096",
         [](const HostileFolder& f) {
             // Here each shape has its own pattern, so reusing one painted cell does not help: 64
             // full cells kept together would take 4 GB.
             std::string text = hostileHead + "<defs>";
             for (int i = 0; i < 64; ++i)
                 text += "<pattern id='p" + std::to_string(i) +
                         "' width='4096' height='4096'><rect width='4096' height='4096' fill='red'/></pattern>";
             text += "</defs>";
             for (int i = 0; i < 64; ++i)
                 text += "<rect width='9' height='9' fill='url(#p" + std::to_string(i) + ")'/>";
             return f.write("a.svg", text + "</svg>");
         },
         ""},
        {"a pattern filling itself, 64 times",
         [](const HostileFolder& f) {
             // The cycle is no reason for refusal: the document has to be read, and the fill
             // inside the pattern has to end by itself.
             return f.write("a.svg", hostileHead +
                                         "<defs><pattern id='p' width='4096' height='4096'><rect width='4096' "
                                         "height='4096' fill='url(#p)'/></pattern></defs>" +
                                         times("<rect width='9' height='9' fill='url(#p)'/>", 64) + "</svg>");
         },
         ""},
        {"a PNG of 95 KB claiming 23000 x 23000 pixels",
         [](const HostileFolder& f) {
             // Decoded at four bytes per pixel this would be about 2100 million bytes. The
             // document must still be read without an error, whatever becomes of the picture.
             f.write("big.png", tarsel::glint::testing::blackPng(23000, 23000));
             return f.write("a.svg", hostileHead + "<image width='100' height='100' xlink:href='big.png'/></svg>");
         },
         ""},
        {"one PNG of 2048 x 2048 shown 200 times",
         [](const HostileFolder& f) {
             // One decoded copy is 16 MB at four bytes per pixel; a full copy for each of the 200
             // widths would be 3200 MB.
             f.write("pic.png", tarsel::glint::testing::blackPng(2048, 2048));
             return f.write("a.svg", hostileHead + pictures("pic.png", 200, true) + "</svg>");
         },
         ""},
        {"20 PNGs of 2048 x 2048",
         [](const HostileFolder& f) {
             std::string text = hostileHead;
             // Different file names defeat sharing by name: 20 decoded pictures of 16 MB are 320
             // MB if they are held together.
             for (int i = 0; i < 20; ++i) {
                 const std::string name = "pic" + std::to_string(i) + ".png";
                 f.write(name, tarsel::glint::testing::blackPng(2048, 2048));
                 text += pictures(name, 1, false);
             }
             return f.write("a.svg", text + "</svg>");
         },
         ""},
        {"a document showing itself 20 times",
         [](const HostileFolder& f) {
             // The file has to be called self.svg, since that is the name its own pictures point
             // to.
             return f.write("self.svg", hostileHead + pictures("self.svg", 20, false) + "</svg>");
         },
         ""},
        {"two documents showing each other 20 times",
         [](const HostileFolder& f) {
             // b.svg names a file that does not exist yet; both are there before the path is
             // answered. With a cycle of two, comparing a document only with itself is not enough
             // to notice it.
             f.write("b.svg", hostileHead + pictures("a.svg", 20, false) + "</svg>");
             return f.write("a.svg", hostileHead + pictures("b.svg", 20, false) + "</svg>");
         },
         ""},
        {"6 documents each showing the next 20 times",
         [](const HostileFolder& f) {
             // The chain ends in d5. Followed in full, d0 would show it 20^5 = 3.2 million times,
             // at 20 different widths per level.
             f.write("d5.svg", hostileHead + "<rect width='5' height='5'/></svg>");
             for (int i = 4; i >= 0; --i)
                 f.write("d" + std::to_string(i) + ".svg",
                         hostileHead + pictures("d" + std::to_string(i + 1) + ".svg", 20, true) + "</svg>");
             // The loop writes d0 last and drops the answer of write, so the path is put together
             // here.
             return (f.path / "d0.svg").string();
         },
         ""},
        {"uses 10 deep, 10 at each level", [uses](const HostileFolder& f) { return f.write("a.svg", uses(10, 10)); },
         ""},
        {"uses 40 deep, 2 at each level", [uses](const HostileFolder& f) { return f.write("a.svg", uses(40, 2)); }, ""},
        {"uses in cycles",
         [](const HostileFolder& f) {
             // Three kinds of cycle: two uses naming each other, a group holding a use of itself,
             // and a use naming itself.
             return f.write("a.svg", hostileHead +
                                         "<use id='a' xlink:href='#b'/><use id='b' xlink:href='#a'/><g id='g'><use "
                                         "xlink:href='#g'/></g><use id='s' xlink:href='#s'/></svg>");
         },
         ""},
        {"30000 shapes as large as the image",
         [](const HostileFolder& f) {
             // 30000 x 65536 pixels are nearly two thousand million to paint. At 32 bytes a shape
             // the text stays at 960 KB, below the file limit, and the count stays below the node
             // limit of the next case.
             return f.write("a.svg", hostileHead + times("<rect width='256' height='256'/>", 30000) + "</svg>");
         },
         ""},
        {"150000 shapes",
         [](const HostileFolder& f) { return f.write("a.svg", hostileHead + times("<g/>", 150000) + "</svg>"); },
         "xml: the document holds more than 100000 nodes"},
        {"a file of 2 MB",
         [](const HostileFolder& f) {
             // The comment alone is 2097152 bytes and there is a single element, so size is the
             // only limit this document meets.
             return f.write("a.svg", hostileHead + "<!--" + std::string(2u << 20, 'x') + "--></svg>");
         },
         "larger than 1 MB"},
        {"a text of 1 MB",
         [](const HostileFolder& f) {
             // 1000000 characters rather than 1048576, which leaves room for the tags under the
             // limit of 1 MB. The path below does the same with 200000 pieces of 5 bytes.
             return f.write("a.svg", hostileHead + "<text y='20'>" + std::string(1000000, 'x') + "</text></svg>");
         },
         ""},
        {"a path of 1 MB",
         [](const HostileFolder& f) {
             return f.write("a.svg", hostileHead + "<path stroke='red' d='M0 0" + times(" L9 9", 200000) + "'/></svg>");
         },
         ""},
        {"a style sheet of 1 MB over 10000 shapes",
         [](const HostileFolder& f) {
             // Trying every rule on every shape would take 50000 x 10000 = 500 million matches.
             // Rules of 14 bytes and shapes of 28 add up to 980000 bytes, still under the file
             // limit.
             return f.write("a.svg", hostileHead + "<style>" + times("rect{fill:red}", 50000) + "</style>" +
                                         times("<rect width='9' height='9'/>", 10000) + "</svg>");
         },
         ""},
    };
}

// `key` includes the colon, as in "VmRSS:". stol skips the blanks before the number and stops at
// the " kB" after it; a key that is not found gives -1.
long hostileStatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// Counts the processor time of the calling thread alone, so waiting and other processes do not
// make a case look slow.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// The skin the instance shows all along: a gradient, a pattern, a use and text.
tarsel::glint::testing::Canvas referenceDrawing() {
    // Built from its text on every call, so a difference between two drawings comes from state
    // kept outside this function.
    const auto root = svg::SvgBuilder().buildFromString(
        "<svg width='64' height='64'><defs><linearGradient id='g'><stop offset='0' stop-color='red'/>"
        "<stop offset='1' stop-color='blue'/></linearGradient><pattern id='p' width='8' height='8'>"
        "<rect width='4' height='4' fill='lime'/></pattern><circle id='c' r='6' fill='black'/></defs>"
        "<rect width='64' height='32' fill='url(#g)'/><rect y='32' width='64' height='32' fill='url(#p)'/>"
        "<use xlink:href='#c' transform='translate(32 32)'/></svg>");
    tarsel::glint::testing::Canvas canvas(64, 64);
    root->getSceneGraph()->draw(canvas.ctx);
    return canvas;
}

// The bounds are fixed, so both canvases must be at least 64 x 64, as referenceDrawing makes them.
// The comparison has no tolerance.
bool samePixels(const tarsel::glint::testing::Canvas& a, const tarsel::glint::testing::Canvas& b) {
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (!(a.at(x, y) == b.at(x, y))) return false;
    return true;
}

TEST(HostileSvgDocuments, EachIsRefusedOrReadWithinOneSecondAnd64MB) {
    // Drawn before the first hostile document, so that it shows the undisturbed state.
    const tarsel::glint::testing::Canvas before = referenceDrawing();
    auto& factory = CairoGlintFactory::getInstance();
    // Shared by the cases and created before the loop, so its memory is in none of the figures.
    // Its pixels are not looked at.
    const auto target = factory.createImageSurface(256, 256);
    std::printf("| document | outcome | processor time | wall time | peak memory |\n|---|---|---|---|---|\n");
    for (const HostileCase& c : hostileCases()) {
        HostileFolder folder("gw-svg-hostile");
        const std::string file = c.write(folder);
        malloc_trim(0);  // what earlier cases freed is given back, so that this one's use shows
        // The temporary stream is closed at the end of this statement, so the reset has reached
        // the kernel before the base is read on the next line.
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const long baseKb = hostileStatusKb("VmRSS:");
        const double cpuStart = threadSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        std::string error;
        try {
            // Reading and drawing share the try block and the clock: an error from either becomes
            // the outcome of the case.
            const auto root = svg::SvgBuilder().buildFromFile(file);
            root->getSceneGraph()->draw(factory.createContext(target));
        } catch (const std::exception& e) {
            error = e.what();
        }
        const double cpu = threadSeconds() - cpuStart;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        // The peak is counted from the memory in use before the case: a base of 40960 kB and a
        // peak of 61440 kB give 20.0 MB.
        const double peakMb = static_cast<double>(hostileStatusKb("VmHWM:") - baseKb) / 1024.0;
        std::printf("| %s | %s | %.0f ms | %.0f ms | %.1f MB |\n", c.name, error.empty() ? "read" : error.c_str(),
                    cpu * 1000, wall * 1000, peakMb);
        // Flushed row by row, so the table shows how far the run came if a later document ends the
        // process.
        std::fflush(stdout);
        if (c.refusal.empty()) {
            EXPECT_EQ(error, "") << c.name;
        } else {
            // Part of the message is enough, so the reader may add details such as a file name
            // around it.
            EXPECT_NE(error.find(c.refusal), std::string::npos) << c.name << ": " << error;
        }
        EXPECT_LT(cpu, hostileUnderSanitizer ? 20.0 : 1.0) << c.name;
        if (!hostileUnderSanitizer) {
            EXPECT_LT(peakMb, 64.0) << c.name;
        }
        // Checked after refused documents too, since an error half way could also leave something
        // behind.
        EXPECT_TRUE(samePixels(before, referenceDrawing())) << "after " << c.name;
    }
}

}  // namespace
