// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <unistd.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/FileResourceManager.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/Win32IntResourceManager.h"

namespace {

namespace fs = std::filesystem;
using tarsel::com::exceptions::IllegalStateException;
using tarsel::glint::FileResourceManager;
using tarsel::glint::ISurface;
using tarsel::glint::Win32IntResourceManager;

// A folder of its own per test, removed afterwards, that also takes PNG files.
struct ResourceHome : tarsel::com::testing::TempFolder {
    ResourceHome() : TempFolder("gw-resources") {}
    // Creates the folders in the name first, as Cairo does not. Nothing is drawn, so the picture
    // is transparent and tests tell files apart by their size. Writing to an existing name
    // replaces the file, which the reload tests rely on.
    void writePng(const std::string& name, int width, int height) const {
        fs::create_directories(fs::path(file(name)).parent_path());
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        ASSERT_EQ(cairo_surface_write_to_png(s, file(name).c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
    }
};

// The message of the in-house exception `call` throws, or "" when it throws none.
template <typename F>
std::string stateError(F&& call) {
    // Other exception types pass through, so decode failures need EXPECT_THROW instead. Comparing
    // with "" asserts that a call does not throw.
    try {
        call();
    } catch (const IllegalStateException& e) {
        return e.what();
    }
    return "";
}

// Dereferences without a check, so tests make sure first that the image exists where it may be
// missing.
tarsel::glint::Rectangle sizeOf(const std::shared_ptr<ISurface>& s) { return s->getSize(); }

// Each test gets its own manager and folder and does not use the process-wide instance, so no
// image or home folder carries over from one test to another.
class FileResources : public ::testing::Test {
protected:
    void SetUp() override { manager.setHomeDir(home.path.string()); }
    ResourceHome home;
    FileResourceManager manager;
};

TEST(FileResourceManagerHome, EmptyHomeDirIsRefusedEverywhere) {
    FileResourceManager m;
    EXPECT_EQ(stateError([&] { m.getPath("a.png"); }), "homeDir == NULL");
    EXPECT_EQ(stateError([&] { m.getText("a.txt"); }), "homeDir == NULL");
    EXPECT_EQ(stateError([&] { m.createImage("a.png"); }), "homeDir == NULL");
    EXPECT_EQ(stateError([&] { m.loadImage("k", "a.png"); }), "homeDir == NULL");
    // Registering needs no home folder and accepts an empty image. It makes "k" a known key, so
    // that the reload below gets as far as needing a path. An unknown key returns before that,
    // hence the empty message.
    m.registerImage("k", nullptr);
    EXPECT_EQ(stateError([&] { m.reloadImage("k"); }), "homeDir == NULL");
    EXPECT_EQ(stateError([&] { m.reloadImage("no such key"); }), "");
}

TEST(FileResourceManagerHome, PathIsHomeSlashNameUnchanged) {
    FileResourceManager m;
    // The folder need not exist: getPath only joins the home folder, a slash and the name, and
    // does not look at the disk.
    m.setHomeDir("/plugins/gw");
    EXPECT_EQ(m.getPath("images/knob.png"), "/plugins/gw/images/knob.png");
    // Two dots inside a name and a leading dot are fine; it is ".." as a whole path component that
    // is refused.
    EXPECT_EQ(m.getPath("./a..b.png"), "/plugins/gw/./a..b.png");
    EXPECT_EQ(m.getPath(".hidden/x.svg"), "/plugins/gw/.hidden/x.svg");
    m.setHomeDir("/plugins/gw/");
    // A trailing slash of the home folder is kept, which gives a double slash.
    EXPECT_EQ(m.getPath("images/knob.png"), "/plugins/gw//images/knob.png");
}

TEST(FileResourceManagerHome, NamesLeavingTheHomeFolderAreRefused) {
    FileResourceManager m;
    m.setHomeDir("/plugins/gw");
    // A ".." component is refused wherever it stands, even in "images/..", which would not leave
    // the home folder, and so are absolute names. The last name needs its length of 14 spelled
    // out, since a plain literal would end at the NUL after "a.png" and lose the part behind it.
    const std::vector<std::string> refused = {
        "..",          "../gridwell.conf", "images/../../etc/passwd",         "images/..",
        "/etc/passwd", "//etc/passwd",     std::string("a.png\0/../../x", 14)};
    for (const auto& name : refused) {
        SCOPED_TRACE(name);
        // For the name with the NUL the expected text therefore ends with "a.png".
        const std::string message = ("resource name refused: " + name).c_str();  // what() ends at a NUL
        EXPECT_EQ(stateError([&] { m.getPath(name); }), message);
        EXPECT_EQ(stateError([&] { m.getText(name); }), message);
        EXPECT_EQ(stateError([&] { m.loadImage("k", name); }), message);
    }
    // The key was used in every refused load, so this shows that none of them stored anything.
    EXPECT_EQ(m.getImage("k"), nullptr);
}

TEST_F(FileResources, TextIsEveryLineFollowedByALineFeed) {
    home.write("two.txt", "first\nsecond");
    home.write("ended.txt", "first\n\nthird\n");
    home.write("empty.txt", "");
    // The missing line feed at the end is added, while a text that already ends with one gets no
    // second. An empty file has no lines and stays empty.
    EXPECT_EQ(manager.getText("two.txt"), "first\nsecond\n");
    EXPECT_EQ(manager.getText("ended.txt"), "first\n\nthird\n");
    EXPECT_EQ(manager.getText("empty.txt"), "");
}

TEST_F(FileResources, TextOfMissingOrUnreadableFilesThrows) {
    EXPECT_EQ(stateError([&] { manager.getText("missing.txt"); }),
              "file" + home.file("missing.txt") + " dosent exists.");
    // A folder passes the check for existence but cannot be read as a file, so it gets the second
    // message and not the one for missing files.
    fs::create_directories(home.file("folder"));
    EXPECT_EQ(stateError([&] { manager.getText("folder"); }), "file: " + home.file("folder") + " can not be read.");
    if (geteuid() != 0) {  // root reads every file
        home.write("locked.txt", "secret\n");
        // Taking away the permissions of the file does not hinder its removal afterwards, which
        // depends on those of the folder.
        fs::permissions(home.file("locked.txt"), fs::perms::none);
        EXPECT_EQ(stateError([&] { manager.getText("locked.txt"); }),
                  "file: " + home.file("locked.txt") + " can not be read.");
    }
}

TEST_F(FileResources, LoadedPngIsStoredUnderItsKeyOnly) {
    home.writePng("images/knob.png", 7, 5);
    EXPECT_TRUE(manager.loadImage("Knob.image", "images/knob.png"));
    const auto image = manager.getImage("Knob.image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(sizeOf(image), tarsel::glint::Rectangle(0, 0, 7, 5));
    EXPECT_EQ(manager.getImage("Knob.image"), image);  // the same surface for every caller
    // The file name is no second key; lookups know the image by the registered key alone.
    EXPECT_EQ(manager.getImage("images/knob.png"), nullptr);
}

TEST_F(FileResources, OtherKindsOfFileGiveNoImage) {
    home.write("readme.txt", "x");
    home.writePng("upper.PNG", 2, 2);  // extensions compare exactly
    // Both files exist and the second holds a valid PNG, so the extension alone decides. The
    // answer is false, or an empty image from createImage, and not an exception.
    EXPECT_FALSE(manager.loadImage("k", "readme.txt"));
    EXPECT_FALSE(manager.loadImage("k", "upper.PNG"));
    EXPECT_EQ(manager.getImage("k"), nullptr);
    EXPECT_EQ(manager.createImage("readme.txt"), nullptr);
}

TEST_F(FileResources, MissingFileThrowsWithItsFullPath) {
    EXPECT_EQ(stateError([&] { manager.loadImage("k", "images/none.png"); }),
              "file: " + home.file("images/none.png") + " dosent exists.");
    // A missing svg file is reported as missing, so existence is checked before the kind of file.
    EXPECT_EQ(stateError([&] { manager.createImage("none.svg"); }),
              "file: " + home.file("none.svg") + " dosent exists.");
    EXPECT_EQ(manager.getImage("k"), nullptr);
}

TEST_F(FileResources, SvgImagesAreNotAvailableYet) {
    // The content is a well-formed svg, so the refusal comes from the kind of file and not from
    // broken data.
    home.write("logo.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
    EXPECT_EQ(stateError([&] { manager.loadImage("About.logo", "logo.svg"); }),
              "file: " + home.file("logo.svg") + ": svg images are not available.");
    EXPECT_EQ(manager.getImage("About.logo"), nullptr);
}

TEST_F(FileResources, BrokenPngPassesTheDecodeFailureAndStoresNothing) {
    // Starts with the eight signature bytes of a PNG, so it looks like one until the decoder needs
    // the header.
    home.write("broken.png", "\x89PNG\r\n\x1a\n truncated");
    EXPECT_THROW(manager.loadImage("k", "broken.png"), tarsel::glint::CairoSurface::SurfaceCreationFailed);
    EXPECT_EQ(manager.getImage("k"), nullptr);
}

TEST_F(FileResources, RegisterReplacesAndUnregisterCounts) {
    home.writePng("a.png", 3, 3);
    home.writePng("b.png", 4, 4);
    const auto a = manager.createImage("a.png");
    const auto b = manager.createImage("b.png");
    EXPECT_EQ(manager.getImage("a.png"), nullptr);  // creating stores nothing
    manager.registerImage("k", a);
    manager.registerImage("k", b);
    EXPECT_EQ(manager.getImage("k"), b);
    EXPECT_EQ(manager.unregisterImage("none"), 0u);
    // One entry is removed although "k" was registered twice, as the second image took the place
    // of the first.
    EXPECT_EQ(manager.unregisterImage("k"), 1u);
    EXPECT_EQ(manager.getImage("k"), nullptr);
}

TEST_F(FileResources, ReloadReadsTheFileTheKeyCameFrom) {
    home.writePng("images/bk.png", 3, 3);
    ASSERT_TRUE(manager.loadImage("View.image", "images/bk.png"));
    // A different size under the same name makes the new reading visible. The key is not a file
    // name, so the manager must have remembered the path from loadImage.
    home.writePng("images/bk.png", 6, 2);
    manager.reloadImage("View.image");
    EXPECT_EQ(sizeOf(manager.getImage("View.image")), tarsel::glint::Rectangle(0, 0, 6, 2));
    manager.reloadImage("not a key");  // does nothing
    EXPECT_EQ(manager.getImage("not a key"), nullptr);
}

TEST_F(FileResources, ReloadOfAVanishedFileThrowsAndKeepsTheOldImage) {
    home.writePng("images/bk.png", 3, 3);
    ASSERT_TRUE(manager.loadImage("View.image", "images/bk.png"));
    const auto old = manager.getImage("View.image");
    fs::remove(home.file("images/bk.png"));
    EXPECT_EQ(stateError([&] { manager.reloadImage("View.image"); }),
              "file: " + home.file("images/bk.png") + " dosent exists.");
    // The new image has to be read before the old one is replaced, otherwise a failed reload would
    // leave the key without an image.
    EXPECT_EQ(manager.getImage("View.image"), old);
}

TEST_F(FileResources, ADirectlyRegisteredImageReloadsFromItsKey) {
    home.writePng("images/bk.png", 3, 3);
    home.writePng("plain.png", 5, 5);
    // The key is also the name of a real file of another size, 5 by 5 against 3 by 3, so the size
    // after the reload tells which file was read.
    ASSERT_TRUE(manager.loadImage("plain.png", "images/bk.png"));
    // Registering directly drops the remembered path. The reload then takes the key itself as the
    // file name and gets 5 by 5; with the old path still in place it would get 3 by 3.
    manager.registerImage("plain.png", manager.createImage("images/bk.png"));  // no file behind it now
    manager.reloadImage("plain.png");
    EXPECT_EQ(sizeOf(manager.getImage("plain.png")), tarsel::glint::Rectangle(0, 0, 5, 5));
}

TEST(FileResourceManagerInstance, OneProcessWideManager) {
    EXPECT_EQ(&FileResourceManager::getInstance(), &FileResourceManager::getInstance());
}

// A module of embedded resources made in the test: a PNG, a text with bytes of every kind, an
// empty resource and one of another type.
class EmbeddedResources : public ::testing::Test {
protected:
    // The order matters: the table stores the address and size of the PNG bytes, and the module
    // those of the table. The picture is therefore written completely first, and neither vector
    // may grow afterwards, or the stored pointers would dangle.
    void SetUp() override {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 9, 4);
        cairo_surface_write_to_png_stream(
            s,
            [](void* closure, const unsigned char* data, unsigned int length) {
                // Cairo may deliver the PNG in several pieces, so each one is appended. The
                // closure is the address of the png member, passed as the last argument.
                auto* out = static_cast<std::vector<unsigned char>*>(closure);
                out->insert(out->end(), data, data + length);
                return CAIRO_STATUS_SUCCESS;
            },
            &png);
        cairo_surface_destroy(s);
        table = {
            {"TARSEL_CUSTOM", 210, "images/knob.png", png.data(), png.size()},
            {"TARSEL_CUSTOM", 220, "texts/about.txt", text, sizeof(text) - 1},
            {"TARSEL_CUSTOM", 230, "images/broken.png", text, sizeof(text) - 1},
            {"TARSEL_CUSTOM", 240, "empty", text, 0},
            {"OTHER", 250, "other", text, sizeof(text) - 1},
        };
        module = {"test", table.data(), table.size()};
    }

    // Holds a CR LF, a NUL in the middle and a byte that is not ASCII, so any conversion or cut at
    // the NUL would show. The table uses sizeof(text) - 1 to leave out the terminator the compiler
    // adds.
    static constexpr unsigned char text[] = "line one\r\nline \0two\xff";
    std::vector<unsigned char> png;
    std::vector<tarsel::com::EmbeddedResource> table;
    tarsel::com::ResourceModule module{};
    Win32IntResourceManager manager;
};

TEST_F(EmbeddedResources, NothingBeforeTheModuleIsSet) {
    EXPECT_EQ(stateError([&] { manager.registerImageResource("images/knob.png", 210); }), "no HINSTANCE set.");
    EXPECT_EQ(stateError([&] { manager.registerTextResource("about", 220); }), "no HINSTANCE set.");
    // Lookups do not need the module: without an entry they answer with an empty pointer or an
    // empty text.
    EXPECT_EQ(manager.getImage("images/knob.png"), nullptr);
    EXPECT_EQ(manager.getText("about"), "");
}

TEST_F(EmbeddedResources, ImagesAreDecodedOnceAndShared) {
    manager.setHInstance(&module);
    manager.registerImageResource("images/knob.png", 210);
    const auto image = manager.getImage("images/knob.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(sizeOf(image), tarsel::glint::Rectangle(0, 0, 9, 4));
    EXPECT_EQ(manager.getImage("images/knob.png"), image);
    manager.reloadImage("images/knob.png");  // never changes anything
    EXPECT_EQ(manager.getImage("images/knob.png"), image);
    manager.registerImageResource("images/knob.png", 210);  // replaced by a new decoding
    // The test still holds the first image, so the new surface cannot have been given the same
    // address, and the comparison of pointers is reliable.
    EXPECT_NE(manager.getImage("images/knob.png"), image);
}

TEST_F(EmbeddedResources, TextsKeepTheirBytesUnconverted) {
    manager.setHInstance(&module);
    manager.registerTextResource("about", 220);
    // The length is passed because the text contains a NUL, where a string built from the bare
    // pointer would stop.
    EXPECT_EQ(manager.getText("about"), std::string(reinterpret_cast<const char*>(text), sizeof(text) - 1));
    EXPECT_EQ(manager.getText("unregistered"), "");
}

TEST_F(EmbeddedResources, MissingResourcesThrowAndStoreNothing) {
    manager.setHInstance(&module);
    // The number in brackets tells the cases apart: 999 is not in the table, and 250 is there
    // under another type, which counts as not found. 240 is found but has no bytes and reports 0.
    EXPECT_EQ(stateError([&] { manager.registerImageResource("a", 999); }), "loading win32 reource: 999 failed.(1814)");
    EXPECT_EQ(stateError([&] { manager.registerTextResource("b", 240); }), "loading win32 reource: 240 failed.(0)");
    EXPECT_EQ(stateError([&] { manager.registerTextResource("c", 250); }), "loading win32 reource: 250 failed.(1814)");
    EXPECT_EQ(manager.getImage("a"), nullptr);
    EXPECT_EQ(manager.getText("b"), "");
    EXPECT_EQ(manager.getText("c"), "");
}

TEST_F(EmbeddedResources, UndecodableImageThrowsAndKeepsTheOldOne) {
    manager.setHInstance(&module);
    manager.registerImageResource("images/knob.png", 210);
    const auto image = manager.getImage("images/knob.png");
    // Resource 230 has the right type but contains plain text, so it is found and fails only in
    // the decoder. The old image must still be there afterwards, so decoding has to come before
    // replacing.
    EXPECT_THROW(manager.registerImageResource("images/knob.png", 230),
                 tarsel::glint::CairoSurface::SurfaceCreationFailed);
    EXPECT_EQ(manager.getImage("images/knob.png"), image);
}

TEST(Win32IntResourceManagerInstance, OneProcessWideManager) {
    // Compares addresses: both calls must return the same object.
    EXPECT_EQ(&Win32IntResourceManager::getInstance(), &Win32IntResourceManager::getInstance());
}

}  // namespace
