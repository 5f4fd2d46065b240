// ctest-label: subsystem-6
// The instance factory's image step lets the plug-in's resource manager draw the SVG images of its
// style folder: a skin there becomes an image of the document's size with its colours.
#include <gtest/gtest.h>

#include <cairo.h>

#include <boost/filesystem.hpp>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "com/Settings.h"
#include "gui/GridwellInstanceFactory.h"
#include "gui/GridwellResourceManager.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/CairoSurface.h"

namespace {

// Returns the pixel at (x, y) as the native 32-bit word Cairo stores; the image must be a
// CairoSurface backed by an image surface, as the pixels are read straight from its memory.
std::uint32_t svgImagePixel(const std::shared_ptr<tarsel::glint::ISurface>& image, int x, int y) {
    cairo_surface_t* surface = dynamic_cast<tarsel::glint::CairoSurface*>(image.get())->getCairoSurface();
    // Cairo may still hold pending drawing, so it must be flushed before the memory is read
    // directly.
    cairo_surface_flush(surface);
    // The stride counts bytes and can include padding, so rows are stepped on the byte pointer and
    // only x indexes whole pixels.
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + std::ptrdiff_t{y} * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

TEST(PluginSvgImages, TheResourceManagerDrawsAnSvgImageOfItsStyleFolder) {
    namespace fs = boost::filesystem;
    const tarsel::com::testing::TempFolder made("gw-svgimages");
    const fs::path folder = made.path.string();
    gwl::gui::initEmbeddedImages();
    com::Settings::initialize(folder.string());
    // The style name is known only once the settings are initialized, and the skin's folder is
    // built from it.
    const std::string style = com::Settings::instance().getStyle();
    fs::create_directories(folder / "styles" / style);
    // The temporary stream closes at the end of this statement, so the whole SVG is on disk before
    // it is loaded.
    std::ofstream((folder / "styles" / style / "skin.svg").string())
        << "<svg width='40' height='20' xmlns='http://www.w3.org/2000/svg'>"
           "<rect x='0' y='0' width='20' height='20' fill='#ff0000'/>"
           "<rect x='20' y='0' width='20' height='20' fill='#0000ff'/></svg>";

    auto& manager = gwl::GridwellResourceManager::instance();
    const std::string name = "styles/" + style + "/skin.svg";
    const auto image = manager.createImage(name);
    ASSERT_TRUE(image) << "the SVG image loader is installed";
    EXPECT_EQ(image->getSize(), tarsel::glint::Rectangle(0, 0, 40, 20));
    // Words read as alpha, red, green, blue: x = 5 lies in the opaque red half (0 to 19), x = 35
    // in the blue one, both well away from the edge at 20.
    EXPECT_EQ(svgImagePixel(image, 5, 10), 0xffff0000u);
    EXPECT_EQ(svgImagePixel(image, 35, 10), 0xff0000ffu);
    EXPECT_TRUE(manager.loadImage("skin", name));
    EXPECT_ANY_THROW(manager.loadImage("missing", "styles/" + style + "/missing.svg"));
}

}  // namespace
