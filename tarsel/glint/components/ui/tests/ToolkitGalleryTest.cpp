// ctest-label: subsystem-13
// The toolkit gallery runs headless, writes its PNG and names each widget's bounds; a probe on
// each widget finds the basic look and feel's pixels there: the label's text, the button's
// gradient middle, the check box's mark, the knob, the list's and the browser's selected
// rows, the scroll pane's view and bar.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "tarsel/com/testing/TestFiles.h"

namespace {

struct GalleryPixel {
    int r, g, b;
};

/// The PNG read with cairo; pixels as opaque RGB (the window image has no transparency).
class GalleryImage {
public:
    explicit GalleryImage(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~GalleryImage() { cairo_surface_destroy(surface); }
    GalleryImage(const GalleryImage&) = delete;
    GalleryImage& operator=(const GalleryImage&) = delete;

    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    GalleryPixel at(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(surface) + std::ptrdiff_t{y} * cairo_image_surface_get_stride(surface);
        const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
        return {static_cast<int>(v >> 16 & 0xff), static_cast<int>(v >> 8 & 0xff), static_cast<int>(v & 0xff)};
    }

private:
    cairo_surface_t* surface;
};

struct GalleryBox {
    int x = 0, y = 0, width = 0, height = 0;
};

bool galleryNear(const GalleryPixel& p, std::uint32_t rgb, int tolerance = 14) {
    return std::abs(p.r - static_cast<int>(rgb >> 16 & 0xff)) <= tolerance &&
           std::abs(p.g - static_cast<int>(rgb >> 8 & 0xff)) <= tolerance &&
           std::abs(p.b - static_cast<int>(rgb & 0xff)) <= tolerance;
}
bool galleryDark(const GalleryPixel& p) { return p.r < 90 && p.g < 90 && p.b < 90; }
/// The selection's half-transparent blue over a light list.
bool gallerySelected(const GalleryPixel& p) { return p.b > 200 && p.r < 160 && p.g < 160; }

/// How many pixels of the box satisfy `test`.
int galleryCount(const GalleryImage& image, const GalleryBox& box, const std::function<bool(GalleryPixel)>& test) {
    int count = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x) count += test(image.at(x, y));
    return count;
}

class ToolkitGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tool = std::string(GRIDWELL_BINARY_DIR) + "/toolkit-gallery";
        ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " is built with the test";
        FILE* out = ::popen((tool + " " + png).c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
        ASSERT_EQ(::pclose(out), 0) << text;
        std::istringstream lines(text);
        std::string name;
        double x, y, w, h;
        while (lines >> name >> x >> y >> w >> h)
            boxes[name] =
                GalleryBox{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
    }
    const tarsel::com::testing::TempFolder folder{"toolkit-gallery"};
    const std::string png = folder.file("gallery.png");
    std::map<std::string, GalleryBox> boxes;
};

TEST_F(ToolkitGalleryTest, EachWidgetShowsItsBasicLook) {
    ASSERT_EQ(boxes.size(), 7u);
    GalleryImage image(png);
    ASSERT_TRUE(image.ok());
    ASSERT_GE(image.width(), 600);
    ASSERT_GE(image.height(), 420);
    const GalleryPixel background = image.at(595, 55);  // beside every widget
    const auto unlikeBackground = [&background](GalleryPixel p) {
        return std::abs(p.r - background.r) + std::abs(p.g - background.g) + std::abs(p.b - background.b) > 30;
    };

    const GalleryBox label = boxes.at("label");
    EXPECT_GT(galleryCount(image, label, galleryDark), 20);  // black text

    const GalleryBox button = boxes.at("button");
    EXPECT_TRUE(galleryNear(image.at(button.x + 12, button.y + button.height / 2), 0x32749b));

    const GalleryBox box = boxes.at("checkbox");
    EXPECT_TRUE(galleryDark(image.at(box.x + 12, box.y + box.height / 2)));  // the mark

    const GalleryBox knob = boxes.at("knob");
    EXPECT_GT(galleryCount(image, knob, unlikeBackground), 200);  // the knob's face and stroke

    const GalleryBox list = boxes.at("list");
    EXPECT_GT(galleryCount(image, list, gallerySelected), 300);  // the selected row
    EXPECT_GT(galleryCount(image, list, galleryDark), 50);       // entries' text

    const GalleryBox pane = boxes.at("scrollpane");
    EXPECT_TRUE(galleryNear(image.at(pane.x + 20, pane.y + 20), 0xffffff, 2));  // the white view
    // The vertical bar along the right edge, not the view's white.
    const GalleryPixel bar = image.at(pane.x + pane.width - 6, pane.y + 20);
    EXPECT_FALSE(galleryNear(bar, 0xffffff, 10)) << bar.r << "," << bar.g << "," << bar.b;

    const GalleryBox browser = boxes.at("browser");
    const int column = 230;  // the basic look and feel's column width
    GalleryBox first{browser.x, browser.y, column, browser.height};
    GalleryBox second{browser.x + column + 12, browser.y, column, browser.height};
    EXPECT_GT(galleryCount(image, first, gallerySelected), 300);  // "[Effects]" selected
    EXPECT_GT(galleryCount(image, second, galleryDark), 30);      // Delay and Reverb listed
    EXPECT_LT(galleryCount(image, second, gallerySelected), 50);  // nothing selected there
}

TEST(ToolkitGalleryCommand, AWrongCommandLineIsRefused) {
    const std::string tool = std::string(GRIDWELL_BINARY_DIR) + "/toolkit-gallery";
    ASSERT_TRUE(std::filesystem::exists(tool));
    const int status = std::system((tool + " > /dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const int unwritable = std::system((tool + " /nonexistent/dir/out.png > /dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(unwritable), 1);
}

}  // namespace
