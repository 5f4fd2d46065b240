// ctest-label: subsystem-6
// The embedded images: every image compiled into the plug-in is registered under its name at
// instance creation and decodes at its size; unknown names and ids fail as they should.
#include <gtest/gtest.h>

#include <cairo.h>

#include <boost/filesystem.hpp>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "com/Settings.h"
#include "gui/GridwellResourceManager.h"
#include "tarsel/com/EmbeddedResource.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/CairoSurface.h"

namespace {

using gwl::GridwellResourceManager;

struct Expected {
    const char* name;
    int id;
    int width, height;
    bool alpha;
};

// In the order of registration, which is also the order of the ids: 210 for the first, then 10
// more for each row, up to 450. A new image needs its row at the matching place. The floor image
// is the only one without alpha.
const Expected images[] = {
    {"images/entry.png", 210, 49, 51, true},
    {"images/logo.png", 220, 320, 320, true},
    {"images/plugin.png", 230, 25, 25, true},
    {"images/e.png", 240, 23, 23, true},
    {"images/glint-floor.png", 250, 446, 446, false},
    {"images/midiReceiver.png", 260, 49, 51, true},
    {"images/volume_node.png", 270, 49, 51, true},
    {"images/folder.png", 280, 25, 18, true},
    {"images/adsr_trigger.png", 290, 49, 51, true},
    {"images/processor.png", 300, 25, 25, true},
    {"images/step_adapter.png", 310, 49, 51, true},
    {"images/channel_split.png", 320, 49, 51, true},
    {"images/exit.png", 330, 49, 51, true},
    {"images/knob.png", 340, 25, 23, true},
    {"images/bkgrey.png", 350, 10, 7, true},
    {"images/peak_tracker.png", 360, 49, 51, true},
    {"images/warning_icon.png", 370, 400, 400, true},
    {"images/plus.png", 380, 25, 25, true},
    {"images/hfolder.png", 390, 24, 17, true},
    {"images/packet.png", 400, 50, 51, true},
    {"images/iplug.png", 410, 12, 11, true},
    {"images/oSwitch.png", 420, 49, 51, true},
    {"images/vstPlugNode.png", 430, 49, 51, true},
    {"images/inf_icon.png", 440, 82, 72, true},
    {"images/remoteChReceiver.png", 450, 50, 51, true},
};

class EmbeddedImages : public ::testing::Test {
protected:
    // The manager is one object for the whole process, so each test registers the images anew and
    // does not depend on what an earlier test did to it.
    void SetUp() override { GridwellResourceManager::instance().init(tarsel::com::resources::plugin()); }
};

TEST_F(EmbeddedImages, EveryImageIsListedInIdOrder) {
    std::vector<std::pair<std::string, int>> listed;
    gwl::registerEmbeddedImages([&](const std::string& name, int id) { listed.emplace_back(name, id); });
    // An ASSERT, because the loop below uses the same index for both lists and would run past the
    // table if more were listed.
    ASSERT_EQ(listed.size(), std::size(images));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].first, images[i].name);
        // Computed from the position and not taken from the table: index 13, the knob, gives 210 +
        // 130 = 340. A gap or a swap in the ids shows up here.
        EXPECT_EQ(listed[i].second, 210 + 10 * static_cast<int>(i));
    }
}

TEST_F(EmbeddedImages, EveryImageLoadsAtItsSize) {
    auto& manager = GridwellResourceManager::instance();
    for (const auto& expected : images) {
        SCOPED_TRACE(expected.name);
        // The module holds the PNG file under its id.
        const auto* resource = tarsel::com::resources::plugin()->find(tarsel::com::customResourceType, expected.id);
        ASSERT_NE(resource, nullptr);
        // Checked before the next line reads eight bytes, so that a short resource cannot be read
        // past its end.
        ASSERT_GT(resource->size, 8u);
        // The eight bytes that open every PNG file. The length is passed along because the
        // resource's bytes are not a terminated string.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(resource->bytes), 8), "\x89PNG\r\n\x1a\n");

        const auto image = manager.getImage(expected.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getSize().width, expected.width);
        EXPECT_EQ(image->getSize().height, expected.height);
        // The format and the pixels can be read only from the cairo surface behind the image;
        // `image` stays in scope and keeps it alive.
        const auto* cairo = dynamic_cast<tarsel::glint::CairoSurface*>(image.get());
        ASSERT_NE(cairo, nullptr);
        cairo_surface_t* surface = cairo->getCairoSurface();
        // Decoding has to keep the file's kind: with alpha as ARGB32, without it as RGB24. Both
        // use four bytes a pixel, which the loop below relies on.
        EXPECT_EQ(cairo_image_surface_get_format(surface), expected.alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24);
        // Something is drawn: the pixels are not all alike.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Rows are stepped by the stride and not by the width times four, since cairo may pad a
        // row.
        const int stride = cairo_image_surface_get_stride(surface);
        std::set<std::uint32_t> colours;
        for (int y = 0; y < expected.height; ++y)
            for (int x = 0; x < expected.width; ++x)
                colours.insert(
                    *reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride + std::ptrdiff_t{4} * x));
        // A surface that was created at the right size but never filled would hold a single value.
        EXPECT_GT(colours.size(), 1u);
    }
    // Width and height differ here, so swapped sides would be noticed.
    EXPECT_EQ(manager.getImage("images/knob.png")->getSize().width, 25);
    EXPECT_EQ(manager.getImage("images/knob.png")->getSize().height, 23);
}

TEST_F(EmbeddedImages, AnUnregisteredNameGivesNoImageAndNoError) {
    auto& manager = GridwellResourceManager::instance();
    // An unknown name gives null without an exception, unlike an unknown id, which throws when it
    // is registered.
    EXPECT_EQ(manager.getImage("images/missing.png"), nullptr);
    EXPECT_EQ(manager.getImage(""), nullptr);
    // Names are compared with their case: the same image is registered in small letters.
    EXPECT_EQ(manager.getImage("images/KNOB.png"), nullptr);
}

TEST_F(EmbeddedImages, AnUnknownIdFailsAndChangesNothing) {
    auto& manager = GridwellResourceManager::instance();
    // Held until the end of the test, so the later comparison is with this very image and not with
    // a new one at a reused address.
    const auto before = manager.getImage("images/knob.png");
    // Zero, one between two used ids (210 and 220), the next step after the last one (450), and
    // one far outside.
    for (int id : {0, 215, 460, 999}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(gwl::registerEmbeddedImage("images/unknown.png", id),
                     tarsel::com::exceptions::IllegalStateException);
        // The same bad id under a name already in use: it has to fail before the existing entry is
        // touched.
        EXPECT_THROW(gwl::registerEmbeddedImage("images/knob.png", id), tarsel::com::exceptions::IllegalStateException);
    }
    EXPECT_EQ(manager.getImage("images/unknown.png"), nullptr);
    EXPECT_EQ(manager.getImage("images/knob.png"), before);  // the failed registration replaced nothing
}

TEST_F(EmbeddedImages, AModuleWithoutTheImagesFailsInitialisation) {
    // A module with no entries at all, so the first image looked up is already missing.
    const tarsel::com::ResourceModule empty{"empty", nullptr, 0};
    EXPECT_THROW(GridwellResourceManager::instance().init(&empty), tarsel::com::exceptions::IllegalStateException);
}

TEST_F(EmbeddedImages, ASecondInstanceLeavesEveryNameResolvable) {
    auto& manager = GridwellResourceManager::instance();
    // The second call in this test, after the one in `SetUp`, as when another instance is created
    // in the same process.
    manager.init(tarsel::com::resources::plugin());
    EXPECT_EQ(&manager, &GridwellResourceManager::instance());
    for (const auto& expected : images) EXPECT_NE(manager.getImage(expected.name), nullptr) << expected.name;
}

TEST_F(EmbeddedImages, EverythingButImagesComesFromThePluginFolder) {
    namespace fs = boost::filesystem;
    const tarsel::com::testing::TempFolder made("gw-gridres");
    // Passed on as a string, because the standard and the boost path are different types.
    const fs::path folder = made.path.string();
    fs::create_directories(folder / "styles");
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before it is read.
    std::ofstream((folder / "styles" / "note.txt").string()) << "first\nsecond";
    com::Settings::initialize(folder.string());
    // The file ends without a line break but the text comes back with one: reading goes line by
    // line and ends each with a newline.
    EXPECT_EQ(GridwellResourceManager::instance().getText("styles/note.txt"), "first\nsecond\n");
    // The general file manager has to look in the same folder, so both ways of asking give the
    // same text.
    EXPECT_EQ(tarsel::glint::FileResourceManager::getInstance().getText("styles/note.txt"), "first\nsecond\n");
}

}  // namespace
