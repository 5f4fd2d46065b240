// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <cairo.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::testing;

IGlintFactory& surfaceFactory() { return CairoGlintFactory::getInstance(); }

TEST(Surface, ImageSizeAndClip) {
    auto image = surfaceFactory().createImageSurface(20, 10);
    EXPECT_EQ(image->getSize(), Rectangle(0, 0, 20, 10));
    EXPECT_EQ(image->getClipRect(), Rectangle(0, 0, 20, 10));
    EXPECT_TRUE(std::dynamic_pointer_cast<CairoSurface>(std::static_pointer_cast<ISurface>(image)));
}

// The unbounded and the 100 by 50 recording surface must answer alike: empty before drawing, then
// exactly the filled rectangle. That rectangle ends at x 30 and y 17, inside the bounds, so
// nothing is cut off.
TEST(Surface, RecordingSizeIsTheInkNotTheBounds) {
    for (auto rec : {surfaceFactory().createRecordingSurface(), surfaceFactory().createRecordingSurface(100, 50)}) {
        EXPECT_EQ(rec->getSize(), Rectangle(0, 0, 0, 0));
        auto ctx = surfaceFactory().createContext(rec);
        ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
        ctx->rect(Rectangle(10, 12, 20, 5));
        ctx->fill();
        EXPECT_EQ(rec->getSize(), Rectangle(10, 12, 20, 5));
        EXPECT_EQ(rec->getClipRect(), rec->getSize());
    }
    // The measuring context of the factory records as well.
    auto ctx = surfaceFactory().createContext();
    ctx->setFillColor(ColorRGBA(0, 0, 0, 1));
    // The ink spans x from -5 to 2 and y from -6 to 2, so an origin held at zero would show up as
    // a different rectangle.
    ctx->rect(Rectangle(-5, -6, 7, 8));
    ctx->fill();
    EXPECT_EQ(ctx->getSurface()->getSize(), Rectangle(-5, -6, 7, 8));
}

TEST(Surface, InvalidSizeFailsWithCairosText) {
    try {
        surfaceFactory().createImageSurface(-1, 10);
        FAIL() << "no exception";
    } catch (const CairoSurface::SurfaceCreationFailed& e) {
        // The expected text is asked of cairo itself, so the test does not depend on the wording
        // of one cairo release.
        EXPECT_STREQ(e.what(), cairo_status_to_string(CAIRO_STATUS_INVALID_SIZE));
        EXPECT_EQ(e.file, "tarsel/glint/CairoSurface.cpp");
    }
    // Here the height is the negative side, and the static create is called without going through
    // the factory.
    EXPECT_THROW(CairoImageSurface::create(10, -3), CairoSurface::SurfaceCreationFailed);
}

TEST(Surface, DestroyingTheLastPointerReleasesTheCairoSurfaceOnce) {
    // Static because the destroy callback is a plain C function pointer, so its lambda cannot
    // capture a local. The count therefore outlives one run and is set to zero again below for
    // repeated runs.
    static int destroyed = 0;
    static cairo_user_data_key_t key;
    destroyed = 0;
    {
        auto image = surfaceFactory().createImageSurface(2, 2);
        auto* cs = dynamic_cast<CairoSurface*>(image.get());
        ASSERT_TRUE(cs);
        // Cairo runs this callback when the surface's last reference goes, which makes the release
        // countable. The address of the key identifies the entry, so the key must outlive the
        // surface.
        cairo_surface_set_user_data(cs->getCairoSurface(), &key, &destroyed, [](void*) { ++destroyed; });
        auto ctx = surfaceFactory().createContext(image);
        // From here the context is the only owner left in the test; leaving the block drops it,
        // and the count goes from 0 to 1.
        image.reset();
        EXPECT_EQ(destroyed, 0);  // the context keeps it
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(Surface, WriteToAMissingFolderReportsAndKeepsTheSurface) {
    Canvas c(4, 4);
    EXPECT_NE(c.image->writeToPng("/nonexistent-folder-of-glint-tests/x.png"), 0);
    // Cairo objects ignore drawing once they hold an error, so a red pixel afterwards shows that
    // the failed write left none behind.
    c.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
    c.ctx->rect(Rectangle(0, 0, 4, 4));
    c.ctx->fill();
    EXPECT_EQ(c.at(1, 1), RED);
}

TEST(Factory, InfoStringNamesTheCairoVersion) {
    // The version macro is a string literal from the cairo header used to compile the test, joined
    // to the prefix at compile time.
    EXPECT_EQ(surfaceFactory().getInfoString(), "using cairo " CAIRO_VERSION_STRING);
}

TEST(Factory, IsOneObject) { EXPECT_EQ(&CairoGlintFactory::getInstance(), &CairoGlintFactory::getInstance()); }

TEST(Factory, ContextsOnlyOnItsOwnSurfaces) {
    // Meets the interface without being a cairo surface; the factory must answer with an empty
    // pointer, as it does for null, and not throw.
    struct Foreign : ISurface {
        Rectangle getSize() override { return {}; }
        Rectangle getClipRect() override { return {}; }
    };
    EXPECT_FALSE(surfaceFactory().createContext(nullptr));
    EXPECT_FALSE(surfaceFactory().createContext(std::make_shared<Foreign>()));
    EXPECT_TRUE(surfaceFactory().createContext(surfaceFactory().createRecordingSurface(4, 4)));
    EXPECT_TRUE(surfaceFactory().createSurfaceContext(surfaceFactory().createImageSurface(4, 4)));
}

TEST(Factory, PatternsStartPlain) {
    auto solid = surfaceFactory().createSolidPattern(ColorRGBA(0.25, 0.5, 0.75, 0.5));
    // These components are exact binary fractions, so comparing without a tolerance is sound.
    EXPECT_EQ(solid->getSolidColor(), ColorRGBA(0.25, 0.5, 0.75, 0.5));
    EXPECT_EQ(solid->getOpacity(), 1.0);
    auto radial = surfaceFactory().createRadialPattern(Point2D(1, 2), 3, Point2D(4, 5), 6);
    EXPECT_EQ(radial->getRadialCircles().centre1, Point2D(4, 5));
    EXPECT_EQ(surfaceFactory().createLinearPattern(Point2D(1, 2), Point2D(3, 4))->getLinearPoints().end, Point2D(3, 4));
    // Two calls, two objects.
    EXPECT_NE(surfaceFactory().createSolidPattern(ColorRGBA()), surfaceFactory().createSolidPattern(ColorRGBA()));
}

}  // namespace
