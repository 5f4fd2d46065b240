// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>

#include "tarsel/com/FileHandler.h"
#include "tarsel/com/IDataHandler.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/testing/PixelHelpers.h"
#include "tarsel/glint/testing/SmallPng.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::testing;

IGlintFactory& pngFactory() { return CairoGlintFactory::getInstance(); }

using tarsel::com::testing::fileText;
using tarsel::com::testing::TempFolder;

/// Bytes from memory through a buffer that counts seeks (a PNG reader must not need any).
struct CountingBuffer : std::stringbuf {
    int seeks = 0;
    explicit CountingBuffer(const std::string& bytes) : std::stringbuf(bytes, std::ios::in) {}
    // An istream reaches this through both seekg and tellg, so merely asking for the position
    // counts as a seek too.
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override {
        ++seeks;
        return std::stringbuf::seekoff(off, dir, which);
    }
    pos_type seekpos(pos_type pos, std::ios::openmode which) override {
        ++seeks;
        return std::stringbuf::seekpos(pos, which);
    }
};

struct MemoryHandler : tarsel::com::IDataHandler {
    // Must stay declared before the stream, which holds a bare pointer to it: members are built in
    // this order and destroyed in reverse. A copy of the stream pointer must not be used after the
    // handler is gone.
    CountingBuffer buffer;
    std::shared_ptr<std::istream> stream;
    int calls = 0;
    bool noStream = false;
    explicit MemoryHandler(const std::string& bytes) : buffer(bytes), stream(std::make_shared<std::istream>(&buffer)) {}
    // Hands out the same stream at every call, so a reader that asks again continues where it
    // stopped. With noStream set the call is still counted but yields an empty pointer.
    std::shared_ptr<std::istream> getDataStream() override {
        ++calls;
        return noStream ? nullptr : stream;
    }
};

/// A small picture with a few distinct pixels, written as PNG bytes.
std::string samplePng(const std::filesystem::path& dir) {
    // Columns 0 to 2 are red over all five rows, columns 3 to 6 are blue in rows 0 and 1, and the
    // rest stays transparent.
    Canvas c(7, 5);
    c.ctx->setFillColor(ColorRGBA(1, 0, 0, 1));
    c.ctx->rect(Rectangle(0, 0, 3, 5));
    c.ctx->fill();
    c.ctx->setFillColor(ColorRGBA(0, 0, 1, 1));
    c.ctx->rect(Rectangle(3, 0, 4, 2));
    c.ctx->fill();
    const auto file = dir / "sample.png";
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(c.image->writeToPng(file.string()), 0);
    return fileText(file);
}

// Turns the outcome into a text that tests can compare. Exceptions of other types pass through and
// fail the test. An empty surface pointer also ends in "no exception", since the result is not
// looked at.
std::string failureText(const std::shared_ptr<tarsel::com::IDataHandler>& handler) {
    try {
        pngFactory().createImageSurface(handler);
    } catch (const CairoSurface::SurfaceCreationFailed& e) {
        return e.what();
    }
    return "no exception";
}

TEST(Png, WrittenAndReadBackFromAFile) {
    TempFolder dir("glint-png");
    // Called for the file it leaves in the folder; the returned bytes are not needed here.
    samplePng(dir.path);
    auto handler = tarsel::com::FileHandler::create((dir.path / "sample.png").string());
    ASSERT_TRUE(handler);
    auto image = pngFactory().createImageSurface(handler);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), Rectangle(0, 0, 7, 5));
    // The three pixels tell the areas apart: the last row of the red columns, the blue block, and
    // the transparent part below it. Swapped axes or rows in reverse order would show.
    EXPECT_EQ(Canvas::pixelOf(*image, 1, 4), RED);
    EXPECT_EQ(Canvas::pixelOf(*image, 5, 1), BLUE);
    EXPECT_EQ(Canvas::pixelOf(*image, 5, 3), TRANSPARENT);
}

TEST(Png, ReadsOnWithoutSeekingAndAsksForTheStreamPerRead) {
    TempFolder dir("glint-png");
    auto handler = std::make_shared<MemoryHandler>(samplePng(dir.path));
    auto image = pngFactory().createImageSurface(handler);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), Rectangle(0, 0, 7, 5));
    // More than one call proves that the handler is asked again while the image is being read.
    EXPECT_GT(handler->calls, 1);
    EXPECT_EQ(handler->buffer.seeks, 0);
}

TEST(Png, TruncatedDataFailsWithTheReadError) {
    TempFolder dir("glint-png");
    const std::string bytes = samplePng(dir.path);
    // Cuts at nothing at all, right after the 8-byte PNG signature, in the middle, and one byte
    // before the end. The last one shows that even the closing bytes are required, though the
    // pixel data come before them.
    for (std::size_t keep : {std::size_t{0}, std::size_t{8}, bytes.size() / 2, bytes.size() - 1}) {
        auto handler = std::make_shared<MemoryHandler>(bytes.substr(0, keep));
        EXPECT_EQ(failureText(handler), cairo_status_to_string(CAIRO_STATUS_READ_ERROR)) << keep;
    }
}

TEST(Png, OtherBadSourcesFail) {
    // No handler gives an empty pointer, while a handler without usable data throws.
    EXPECT_FALSE(pngFactory().createImageSurface(std::shared_ptr<tarsel::com::IDataHandler>()));
    auto noStream = std::make_shared<MemoryHandler>("");
    noStream->noStream = true;
    EXPECT_EQ(failureText(noStream), cairo_status_to_string(CAIRO_STATUS_READ_ERROR));
    // The first missing stream ends the reading; the handler is not asked again.
    EXPECT_EQ(noStream->calls, 1);
    EXPECT_EQ(CairoImageSurface::readPngChunk(nullptr, nullptr, 0), CAIRO_STATUS_NULL_POINTER);
    auto garbage = std::make_shared<MemoryHandler>(std::string(4096, 'x'));
    // The bytes are plentiful but are no PNG, so which message comes is left open.
    EXPECT_NE(failureText(garbage), "no exception");
}

// A small file can claim a huge image: the decoder allocates all of it before the first row. The
// size is checked in the header, before the decoder reads on.
TEST(Png, ImagesOfMorePixelsThanTheLimitAreRefusedFromTheirHeader) {
    struct Size {
        std::uint32_t width;
        std::uint32_t height;
        bool read;
    };
    // The limit itself is allowed: 8192 * 1024 is exactly 8388608, and 2896 * 2896 = 8386816 is
    // just below. One more column or row of 1024 makes 8389632 and is refused, whichever side is
    // the longer one.
    for (const Size s : {Size{2896, 2896, true}, Size{8192, 1024, true}, Size{8193, 1024, false},
                         Size{1024, 8193, false}, Size{28000, 28000, false}}) {
        const std::string bytes = blackPng(s.width, s.height);
        auto handler = std::make_shared<MemoryHandler>(bytes);
        const std::string size = std::to_string(s.width) + " x " + std::to_string(s.height);
        if (s.read) {
            const auto image = pngFactory().createImageSurface(handler);
            ASSERT_TRUE(image) << size;
            EXPECT_EQ(image->getSize(), Rectangle(0, 0, s.width, s.height));
            // The last pixel of the last row shows that the image was decoded to its end.
            EXPECT_EQ(Canvas::pixelOf(*image, static_cast<int>(s.width) - 1, static_cast<int>(s.height) - 1), BLACK);
        } else {
            EXPECT_EQ(failureText(handler), "PNG image of " + size + " pixels: more than 8388608 pixels");
            // The signature takes 8 bytes and the header chunk 25: length 4, type 4, data 13 and
            // checksum 4.
            EXPECT_LE(handler->stream->tellg(), 33) << size;  // the header and no further
        }
    }
    EXPECT_EQ(CairoImageSurface::maximalPngPixels, 8388608u);
}

}  // namespace
