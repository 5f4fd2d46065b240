// ctest-label: subsystem-20
// The circuit gallery runs headless, writes its PNG of 1280 × 800 and names every node and pin it
// placed; probes on the image find each kind's icon where the node lies (the DC tester's black disc),
// the numbers on the pins of a side with several pins and none on a single pin, and the hovered
// node's corona half-way through its fade-in while the others show none.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tarsel/com/testing/TestFiles.h"

namespace CircuitGalleryTest {

struct Pixel {
    int r, g, b, a;
};

/// A PNG read with cairo (premultiplied: an opaque pixel holds its own colour).
class Image {
public:
    explicit Image(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Image() { cairo_surface_destroy(surface); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    Pixel at(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(surface) + std::ptrdiff_t{y} * cairo_image_surface_get_stride(surface);
        const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
        return {static_cast<int>(v >> 16 & 0xff), static_cast<int>(v >> 8 & 0xff), static_cast<int>(v & 0xff),
                static_cast<int>(v >> 24 & 0xff)};
    }

private:
    cairo_surface_t* surface;
};

int distance(const Pixel& p, const Pixel& q) { return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b); }

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    double cx() const { return x + width / 2; }
    double cy() const { return y + height / 2; }
};

struct Pin {
    std::string side;
    std::string text;
    Box box;
};

struct Node {
    Box box;
    std::vector<Pin> pins;
};

/// The embedded image of each kind (none for the DC tester).
const std::map<std::string, std::string> icons = {
    {"Plugin", "vstPlugNode.png"},
    {"Volume", "volume_node.png"},
    {"Pan", "channel_split.png"},
    {"InputStep", "step_adapter.png"},
    {"OutputStep", "step_adapter.png"},
    {"InputSwitch", "oSwitch.png"},
    {"OutputSwitch", "oSwitch.png"},
    {"ADSRTrigger", "adsr_trigger.png"},
    {"PeakTracker", "peak_tracker.png"},
    {"MidiProcessor", "midiReceiver.png"},
    {"RemoteChReceiver", "remoteChReceiver.png"},
    {"DCTester", ""},
};

class CircuitGallery : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tool = std::string(GRIDWELL_BINARY_DIR) + "/circuit-gallery";
        const std::string plugin = std::string(GRIDWELL_BINARY_DIR) + "/fixtures/vst/gain.so";
        ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " is built with the test";
        ASSERT_TRUE(std::filesystem::exists(plugin)) << plugin << " is built with the test";
        // The drawn look: a style of the background and the lines alone, without node skins.
        namespace fs = std::filesystem;
        fs::create_directories(drawnStyles / "default");
        for (const char* file : {"bg.svg", "gwl.gui.default.Misc.svg"})
            fs::copy_file(fs::path(GRIDWELL_SOURCE_DIR) / "styles" / "default" / file, drawnStyles / "default" / file);
        FILE* out =
            ::popen((tool + " --plugin " + plugin + " --styles " + drawnStyles.string() + " " + png).c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
        ASSERT_EQ(::pclose(out), 0) << text;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string what, type;
            in >> what >> type;
            if (what == "node") {
                Box& b = nodes[type].box;
                in >> b.x >> b.y >> b.width >> b.height;
            } else if (what == "pin") {
                Pin pin;
                int number = 0;
                in >> pin.side >> number >> std::quoted(pin.text) >> pin.box.x >> pin.box.y >> pin.box.width >>
                    pin.box.height;
                nodes[type].pins.push_back(pin);
            } else if (what == "corona") {
                coronaType = type;
                in >> coronaAlpha;
            }
            ASSERT_FALSE(in.fail()) << line;
        }
    }
    const tarsel::com::testing::TempFolder folder{"circuit-gallery"};
    const std::string png = folder.file("gallery.png");
    const std::filesystem::path drawnStyles = folder / "styles";
    std::map<std::string, Node> nodes;
    std::string coronaType;
    double coronaAlpha = -1;
};

TEST_F(CircuitGallery, ShowsEveryKindWithItsPinsInsideTheWindowWithoutOverlap) {
    Image image(png);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.width(), 1280);
    EXPECT_EQ(image.height(), 800);
    std::set<std::string> kinds;
    for (const auto& [type, file] : icons) kinds.insert(type);
    std::set<std::string> shown;
    for (const auto& [type, node] : nodes) shown.insert(type);
    EXPECT_EQ(shown, kinds);
    std::vector<Box> all;
    for (const auto& [type, node] : nodes) {
        all.push_back(node.box);
        for (const Pin& pin : node.pins) all.push_back(pin.box);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_GT(all[i].width, 0);
        EXPECT_GE(all[i].x, 0);
        EXPECT_GE(all[i].y, 0);
        EXPECT_LE(all[i].x + all[i].width, 1280);
        EXPECT_LE(all[i].y + all[i].height, 800);
    }
    // Inputs and outputs of a side with several pins carry their numbers, a single pin none.
    const Node& steps = nodes.at("InputStep");
    std::vector<std::string> texts;
    for (const Pin& pin : steps.pins) texts.push_back(pin.side + pin.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"input1", "input2", "output"}));
}

TEST_F(CircuitGallery, EachKindShowsItsIconAtItsNode) {
    Image image(png);
    ASSERT_TRUE(image.ok());
    for (const auto& [type, file] : icons) {
        SCOPED_TRACE(type);
        ASSERT_EQ(nodes.count(type), 1u);
        const Box node = nodes.at(type).box;
        if (file.empty()) {
            // The DC tester: a black disc of radius 20 around the centre, the background beyond.
            for (double r : {0.0, 10.0, 17.0}) {
                const Pixel p = image.at(int(node.cx() + r), int(node.cy()));
                EXPECT_LE(p.r + p.g + p.b, 15) << "radius " << r;
            }
            const Pixel beyond = image.at(int(node.cx() + 24), int(node.cy()));
            EXPECT_GT(beyond.r + beyond.g + beyond.b, 30);
            continue;
        }
        Image icon(std::string(GRIDWELL_SOURCE_DIR) + "/resources/images/" + file);
        ASSERT_TRUE(icon.ok());
        // The icon lies centred in the node. Where the icon is opaque and of one colour around a
        // point, whatever the filtering of a half-pixel offset, the window shows that colour.
        const double left = node.cx() - icon.width() / 2.0, top = node.cy() - icon.height() / 2.0;
        int probed = 0, matched = 0;
        for (int wy = int(top) + 1; wy < int(top + icon.height()) - 1; ++wy)
            for (int wx = int(left) + 1; wx < int(left + icon.width()) - 1; ++wx) {
                const double u = wx + 0.5 - left, v = wy + 0.5 - top;
                const int u0 = int(std::floor(u - 0.5)), v0 = int(std::floor(v - 0.5));
                if (u0 < 0 || v0 < 0 || u0 + 1 >= icon.width() || v0 + 1 >= icon.height()) continue;
                const Pixel first = icon.at(u0, v0);
                bool uniform = first.a == 255;
                for (int dy = 0; dy <= 1 && uniform; ++dy)
                    for (int dx = 0; dx <= 1 && uniform; ++dx) {
                        const Pixel q = icon.at(u0 + dx, v0 + dy);
                        uniform = q.a == 255 && distance(q, first) <= 3;
                    }
                if (!uniform) continue;
                ++probed;
                matched += distance(image.at(wx, wy), first) <= 12;
            }
        EXPECT_GT(probed, 100) << "opaque parts of the icon to compare";
        EXPECT_GE(matched, probed * 9 / 10) << matched << " of " << probed;
    }
}

TEST_F(CircuitGallery, PinsShowTheirNumbersInWhite) {
    Image image(png);
    ASSERT_TRUE(image.ok());
    int numbered = 0;
    for (const auto& [type, node] : nodes)
        for (const Pin& pin : node.pins) {
            SCOPED_TRACE(type + " " + pin.side + " \"" + pin.text + "\"");
            // Inside the ring: the background under an input, the pin's blue (red 90) in an output;
            // the small white digits, smoothed, lift the red well above both.
            int white = 0;
            for (int y = int(pin.box.cy()) - 6; y <= int(pin.box.cy()) + 6; ++y)
                for (int x = int(pin.box.cx()) - 6; x <= int(pin.box.cx()) + 6; ++x) white += image.at(x, y).r > 130;
            if (pin.text.empty()) {
                EXPECT_EQ(white, 0);
            } else {
                EXPECT_GE(white, 4);
                ++numbered;
            }
        }
    EXPECT_GE(numbered, 8) << "the steps' and switches' sides of two pins";
}

TEST_F(CircuitGallery, TheHoveredNodeShowsItsCoronaHalfWayIn) {
    Image image(png);
    ASSERT_TRUE(image.ok());
    ASSERT_EQ(coronaType, "Volume");
    // Half-way through the fade to 0.5, give or take a refresh step of the animation.
    EXPECT_GT(coronaAlpha, 0.15);
    EXPECT_LT(coronaAlpha, 0.35);
    // On the ring (core 24.5, corona 34.5) to the left and right of the centre, where neither the
    // icon nor a pin lies, the background a little further out blended with yellow at that alpha;
    // on a node without the pointer, the background itself.
    const auto ringAgainstOutside = [&image](const Box& node, double alpha) {
        int agreeing = 0;
        for (double degrees : {-20.0, 0.0, 20.0, 160.0, 180.0, 200.0}) {
            const double c = std::cos(degrees * std::numbers::pi / 180), s = std::sin(degrees * std::numbers::pi / 180);
            const Pixel ring = image.at(int(node.cx() + 29.5 * c), int(node.cy() + 29.5 * s));
            const Pixel outside = image.at(int(node.cx() + 40 * c), int(node.cy() + 40 * s));
            const Pixel expected{int(std::lround(outside.r * (1 - alpha) + 255 * alpha)),
                                 int(std::lround(outside.g * (1 - alpha) + 255 * alpha)),
                                 int(std::lround(outside.b * (1 - alpha))), 255};
            agreeing += distance(ring, expected) <= 12;
        }
        return agreeing;
    };
    // A direction may cross an edge of the background's tiles: most must agree.
    EXPECT_GE(ringAgainstOutside(nodes.at("Volume").box, coronaAlpha), 4);
    EXPECT_GE(ringAgainstOutside(nodes.at("Pan").box, 0.0), 4);
    EXPECT_LE(ringAgainstOutside(nodes.at("Pan").box, coronaAlpha), 2);
}

TEST(CircuitGalleryCommand, AWrongCommandLineIsRefused) {
    const std::string tool = std::string(GRIDWELL_BINARY_DIR) + "/circuit-gallery";
    for (const char* arguments : {"", "--plugin", "--bogus out.png", "a.png b.png"}) {
        SCOPED_TRACE(arguments);
        const int status = std::system((tool + " " + std::string(arguments) + " > /dev/null 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

}  // namespace CircuitGalleryTest
