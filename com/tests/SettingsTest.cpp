// ctest-label: subsystem-6
// The settings: the file gridwell.conf read and written key by key, the paths of the plug-in's
// files, the folders to scan (never nested), and files that are damaged, unreadable or huge.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <climits>
#include <fstream>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "com/Settings.h"
#include "com/kexError/KEXError.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/testing/ScopedVariable.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

namespace fs = boost::filesystem;
using com::Settings;
using tarsel::com::exceptions::IllegalArgumentException;
using tarsel::com::exceptions::IllegalStateException;
using tarsel::com::testing::fileText;
using tarsel::com::testing::ScopedVariable;

void writeAll(const fs::path& file, const std::string& text) {
    std::ofstream(file.string(), std::ios::binary | std::ios::trunc) << text;
}

/// The message of the exception `call` throws, or "<none>".
template <class E, class F>
std::string messageOf(F call) {
    try {
        call();
    } catch (const com::kexError::KEXError& e) {
        return e.getMessage();
    } catch (const E& e) {
        return e.what();
    }
    return "<none>";
}

class SettingsTest : public ::testing::Test {
protected:
    const tarsel::com::testing::TempFolder made{"gw-settings"};
    const fs::path folder = fs::canonical(made.path.string());
    // A first run finds no plug-in folders of this machine unless a test gives it some.
    const ScopedVariable noPluginFolders{"VST_PATH", (folder / "no-plugins").string()};

    fs::path conf() const { return folder / "gridwell.conf"; }

    /// Settings read from a file holding `text`.
    std::unique_ptr<Settings> readFrom(const std::string& text) {
        writeAll(conf(), text);
        auto settings = std::make_unique<Settings>();
        settings->init(folder.string());
        return settings;
    }
};

TEST_F(SettingsTest, WithoutAFileTheDefaultsHoldAndThePathsLieInThePluginFolder) {
    Settings settings;
    settings.init(folder.string());
    EXPECT_EQ(settings.getStyle(), "default");
    EXPECT_TRUE(settings.getBool("fastScan"));
    EXPECT_EQ(settings.getInt("editorWidth"), 800);
    EXPECT_EQ(settings.getInt("editorHeight"), 600);
    EXPECT_EQ(settings.getMaxLogSize(), 2000000);
    EXPECT_TRUE(settings.getScanFolders().empty());
    EXPECT_EQ(settings.getPluginFolder(), folder.string());
    EXPECT_EQ(settings.getDatabasePath(), (folder / "gridwell_plugin_db_dump").string());
    EXPECT_EQ(settings.getConfPath(), conf().string());
    EXPECT_EQ(settings.getInitLogPath(), (folder / "init_plug.log").string());
    EXPECT_EQ(settings.getInitScriptPath(), (folder / "scripts" / "gridwell-init.lua").string());
    EXPECT_EQ(settings.getStylesFolder(), (folder / "styles").string());
    EXPECT_EQ(settings.getStylePath(), (folder / "styles" / "default").string());
    EXPECT_FALSE(fs::exists(conf()));  // reading never writes
}

TEST_F(SettingsTest, AStyleThatIsNoPlainFolderNameHasNoPath) {
    Settings settings;
    settings.init(folder.string());
    for (const std::string style : {"", ".", "..", "../elsewhere", "sub/dir", "back\\slash"}) {
        settings.setString("style", style);
        EXPECT_THROW(settings.getStylePath(), std::runtime_error) << style;
    }
    settings.setString("style", "dark blue");
    EXPECT_EQ(settings.getStylePath(), (folder / "styles" / "dark blue").string());
}

TEST_F(SettingsTest, RelativePluginFolderPathsAreMadeAbsolute) {
    Settings settings;
    settings.init("relative/plug");
    EXPECT_EQ(settings.getDatabasePath(), (fs::current_path() / "relative/plug/gridwell_plugin_db_dump").string());
    EXPECT_EQ(settings.getConfPath(), (fs::current_path() / "relative/plug/gridwell.conf").string());
}

TEST_F(SettingsTest, EveryKeyIsWrittenAndReadBack) {
    fs::create_directories(folder / "vst" / "a");
    fs::create_directories(folder / "other");
    Settings written;
    written.init(folder.string());
    EXPECT_TRUE(written.addScanFolder((folder / "vst").string()));
    EXPECT_TRUE(written.addScanFolder("other"));  // below the plug-in folder
    written.setInt("editorWidth", 1024);
    written.setInt("editorHeight", 700);
    written.setBool("fastScan", false);
    written.setString("style", "dark blue");
    writeAll(conf(), "max_logfile_sizeKB=5\n");  // the log size has no setter: it comes from the file
    written.load();
    EXPECT_EQ(written.getMaxLogSize(), 5000);
    written.save();

    // In the key order, each line ending in a line feed but the last.
    EXPECT_EQ(fileText(conf().string()),
              "in_dir=" + (folder / "other").string() + "\n" + "in_dir=" + (folder / "vst").string() +
                  "\nwindow_width=1024\nwindow_height=700\nmax_logfile_sizeKB=5\nfast_scan=0\n"
                  "style_path=dark blue");
    EXPECT_FALSE(fs::exists(conf().string() + ".new"));

    Settings read;
    read.init(folder.string());
    EXPECT_EQ(read.getScanFolders(), written.getScanFolders());
    EXPECT_EQ(read.getInt("editorWidth"), 1024);
    EXPECT_EQ(read.getInt("editorHeight"), 700);
    EXPECT_EQ(read.getMaxLogSize(), 5000);
    EXPECT_FALSE(read.getBool("fastScan"));
    EXPECT_EQ(read.getStyle(), "dark blue");

    // And back again: fast scan on is written as 1, no folders as no lines.
    read.setBool("fastScan", true);
    for (const auto& f : read.getScanFolders()) EXPECT_TRUE(read.removeScanFolder(f));
    read.save();
    EXPECT_EQ(fileText(conf().string()),
              "window_width=1024\nwindow_height=700\nmax_logfile_sizeKB=5\nfast_scan=1\nstyle_path=dark blue");
    Settings again;
    again.init(folder.string());
    EXPECT_TRUE(again.getBool("fastScan"));
    EXPECT_TRUE(again.getScanFolders().empty());
}

TEST_F(SettingsTest, ValuesAreReadByTheirRules) {
    struct Case {
        std::string line;
        int width, height, logSize;
        bool fast;
        std::string style;
    };
    const Case cases[] = {
        {"window_width=abc", 800, 600, 2000000, true, "default"},
        {"window_width=1024px", 1024, 600, 2000000, true, "default"},
        {"window_width=", 800, 600, 2000000, true, "default"},
        {"window_width=0", 800, 600, 2000000, true, "default"},
        {"window_width=+640", 640, 600, 2000000, true, "default"},
        {"window_width=99999999999", 800, 600, 2000000, true, "default"},  // overflow
        {"window_width=-300", 800, 600, 2000000, true, "default"},         // no editor is narrower than a pixel
        {"window_height=480", 800, 480, 2000000, true, "default"},
        {"window_height=x", 800, 600, 2000000, true, "default"},
        {"  window_height  =  720  ", 800, 720, 2000000, true, "default"},
        {"Window_Width=1000", 800, 600, 2000000, true, "default"},  // keys are compared exactly
        {"max_logfile_sizeKB=5", 800, 600, 5000, true, "default"},
        {"max_logfile_sizeKB=abc", 800, 600, 0, true, "default"},
        {"max_logfile_sizeKB=99999999", 800, 600, 2000000, true, "default"},  // does not fit: left out
        {"max_logfile_sizeKB=-5", 800, 600, 2000000, true, "default"},
        {"fast_scan=2", 800, 600, 2000000, false, "default"},
        {"fast_scan=0", 800, 600, 2000000, false, "default"},
        {"fast_scan=1", 800, 600, 2000000, true, "default"},
        {"fast_scan=", 800, 600, 2000000, true, "default"},
        {"style_path=neon = bright", 800, 600, 2000000, true, "neon = bright"},  // the first "=" splits
        {"style_path=", 800, 600, 2000000, true, "default"},
        {"# window_width=1000", 800, 600, 2000000, true, "default"},
        {"window_width 1000", 800, 600, 2000000, true, "default"},
        {"unknown=1", 800, 600, 2000000, true, "default"},
        {"window_width=1000\r", 1000, 600, 2000000, true, "default"},  // a file written on Windows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto settings = readFrom(c.line);
        EXPECT_EQ(settings->getInt("editorWidth"), c.width);
        EXPECT_EQ(settings->getInt("editorHeight"), c.height);
        EXPECT_EQ(settings->getMaxLogSize(), c.logSize);
        EXPECT_EQ(settings->getBool("fastScan"), c.fast);
        EXPECT_EQ(settings->getStyle(), c.style);
    }
}

TEST_F(SettingsTest, ReadingAppliesOntoTheCurrentValuesAndOnlyAddsFolders) {
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    Settings settings;
    settings.init(folder.string());
    settings.setInt("editorWidth", 1200);
    settings.addScanFolder("a");
    writeAll(conf(), "window_height=500\nin_dir=b\n");
    settings.load();
    EXPECT_EQ(settings.getInt("editorWidth"), 1200);  // not in the file: kept
    EXPECT_EQ(settings.getInt("editorHeight"), 500);
    EXPECT_EQ(settings.getScanFolders(), (std::set<std::string>{(folder / "a").string(), (folder / "b").string()}));
}

// A first run (no "in_dir" line, no folder yet) starts with the Linux VST folders that exist:
// those of VST_PATH, else the home's and the system's, in that order, nested ones left out.
TEST_F(SettingsTest, AFirstRunTakesTheLinuxPluginFoldersThatExist) {
    const fs::path home = folder / "home";
    fs::create_directories(home / ".vst");  // no ~/.lxvst
    fs::create_directories(folder / "one" / "inner");
    fs::create_directories(folder / "two");
    const std::string one = (folder / "one").string(), two = (folder / "two").string();
    std::set<std::string> conventional{(home / ".vst").string()};
    for (const char* system : {"/usr/local/lib/vst", "/usr/local/lib/lxvst", "/usr/lib/vst", "/usr/lib/lxvst",
                               "/usr/lib/x86_64-linux-gnu/vst"})
        if (fs::is_directory(system)) conventional.insert(system);
    struct Case {
        const char* what;
        std::optional<std::string> vstPath;
        std::optional<std::string> file;  // the settings file's text, none: no file
        std::set<std::string> expected;
    } cases[] = {
        {"VST_PATH: its folders that exist",
         one + ":" + folder.string() + "/missing:" + one + "/inner::relative:" + two,
         std::nullopt,
         {one, two}},
        {"no VST_PATH: the home's and the system's", std::nullopt, std::nullopt, conventional},
        {"an empty VST_PATH counts as none", std::string(), std::nullopt, conventional},
        {"a file without folders is a first run", two, std::string("window_width=900\nin_dir=\n"), {two}},
        {"a file with folders names them", two, "in_dir=" + one + "\n", {one}},
    };
    const ScopedVariable homeVariable("HOME", home.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedVariable pathVariable("VST_PATH", c.vstPath);
        fs::remove(conf());
        if (c.file) writeAll(conf(), *c.file);
        Settings settings;
        settings.init(folder.string());
        EXPECT_EQ(settings.getScanFolders(), c.expected);
        // Read again (the next instance), nothing is added twice and nothing comes back.
        settings.load();
        EXPECT_EQ(settings.getScanFolders(), c.expected);
    }
}

TEST_F(SettingsTest, FolderLinesAddFoldersAndSkipWhatIsRefused) {
    fs::create_directories(folder / "vst" / "synths");
    fs::create_directories(folder / "vst" / "more");
    auto settings = readFrom(
        "# in_dir=/commented\n"
        "  in_dir = " +
        (folder / "vst").string() +
        "  \n"
        "in_dir=" +
        (folder / "vst" / "synths").string() +  // nested: skipped silently
        "\nin_dir=\nin_dir=relative/more\n");
    EXPECT_EQ(settings->getScanFolders(),
              (std::set<std::string>{(folder / "vst").string(), (folder / "relative/more").string()}));
}

TEST_F(SettingsTest, NestedScanFoldersAreRefusedWithTheirReason) {
    const fs::path vst = folder / "vst", synths = folder / "vst" / "synths";
    for (bool exist : {false, true}) {
        SCOPED_TRACE(exist);
        if (exist) fs::create_directories(synths);
        Settings settings;
        settings.init(folder.string());
        ASSERT_TRUE(settings.addScanFolder(vst.string()));
        EXPECT_EQ(messageOf<std::exception>([&] { settings.addScanFolder(synths.string()); }),
                  synths.string() + " is subfolder of " + vst.string());
        EXPECT_EQ(messageOf<std::exception>([&] { settings.addScanFolder((vst / "synths" / "deep/").string()); }),
                  (vst / "synths" / "deep/").string() + " is subfolder of " + vst.string());
        ASSERT_TRUE(settings.removeScanFolder(vst.string()));
        ASSERT_TRUE(settings.addScanFolder(synths.string()));
        EXPECT_EQ(messageOf<std::exception>([&] { settings.addScanFolder(vst.string()); }),
                  vst.string() + " is parent folder of " + synths.string());
        EXPECT_THROW(settings.addScanFolder(vst.string()), com::kexError::SettingsException);
        // Neither refused folder was added; a folder beside them is no problem.
        EXPECT_EQ(settings.getScanFolders(), std::set<std::string>{synths.string()});
        EXPECT_TRUE(settings.addScanFolder((folder / "vstother").string()));
        // Not inside itself: the same folder again is simply not new.
        EXPECT_FALSE(settings.addScanFolder(synths.string()));
    }
}

TEST_F(SettingsTest, NestingIsFoundThroughLinks) {
    fs::create_directories(folder / "real" / "inner");
    fs::create_directory_symlink(folder / "real", folder / "linked");
    Settings settings;
    settings.init(folder.string());
    ASSERT_TRUE(settings.addScanFolder((folder / "linked").string()));
    EXPECT_THROW(settings.addScanFolder((folder / "real" / "inner").string()), com::kexError::SettingsException);
}

TEST_F(SettingsTest, FolderTextsThatCannotBeOneLineAreRefused) {
    Settings settings;
    settings.init(folder.string());
    EXPECT_FALSE(settings.addScanFolder(""));
    EXPECT_FALSE(settings.addScanFolder("/a\nin_dir=/b"));
    EXPECT_FALSE(settings.addScanFolder("/a\rb"));
    EXPECT_FALSE(settings.addScanFolder(std::string("/a\0b", 4)));
    EXPECT_TRUE(settings.getScanFolders().empty());
    EXPECT_THROW(settings.setString("style", "x\nin_dir=/"), IllegalArgumentException);
    EXPECT_EQ(settings.getStyle(), "default");
    EXPECT_FALSE(settings.removeScanFolder("/never"));
}

TEST_F(SettingsTest, KeysOutsideTheTablesAreRefused) {
    Settings settings;
    settings.init(folder.string());
    EXPECT_EQ(messageOf<IllegalStateException>([&] { settings.getBool("fast_scan"); }), "Key: fast_scan not found.");
    EXPECT_EQ(messageOf<IllegalStateException>([&] { settings.setBool("x", true); }), "Key: x not found.");
    EXPECT_EQ(messageOf<IllegalStateException>([&] { settings.getString("style"); }), "Key: style not found.");
    EXPECT_EQ(messageOf<IllegalStateException>([&] { settings.setString("version", "2"); }), "Key: version not found.");
    EXPECT_EQ(messageOf<IllegalStateException>([&] { settings.getInt("width"); }), "Key: width not found.");
    EXPECT_EQ(messageOf<IllegalStateException>([&] { settings.setInt("editorwidth", 1); }),
              "Key: editorwidth not found.");
    EXPECT_EQ(settings.getString("version"), "1.0.54.151 - x86_64 - GLINT");
    EXPECT_EQ(Settings::getVersionString(), "1.0.54.151 - x86_64 - GLINT");
    std::string built;
    com::buildVersionText(built);
    EXPECT_EQ(built, "1.0.54.151 - x86_64 - GLINT");
}

TEST_F(SettingsTest, DamagedFilesGiveTheDefaults) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
    const std::string files[] = {
        garbage,
        std::string(3000, '='),
        "window_width=" + std::string(103, '\0'),
        "\xef\xbb\xbfwindow_width=1000",  // a byte-order mark makes the key another key
        "in_dir=\x01\x02/../../\n=\n==\n#\n",
    };
    for (const auto& text : files) {
        auto settings = readFrom(text);
        EXPECT_EQ(settings->getInt("editorWidth"), 800);
        EXPECT_EQ(settings->getInt("editorHeight"), 600);
        EXPECT_EQ(settings->getMaxLogSize(), 2000000);
        EXPECT_TRUE(settings->getBool("fastScan"));
        EXPECT_EQ(settings->getStyle(), "default");
    }
}

TEST_F(SettingsTest, AHugeFileIsNotReadAndGivesTheDefaults) {
    {
        std::ofstream out(conf().string(), std::ios::binary);
        out << "window_width=1000\n";
        const std::string line(1 << 16, 'x');
        for (int i = 0; i < 40; ++i) out << line;  // 2.5 MB, one endless line
        out << "\nwindow_height=900";
    }
    Settings settings;
    settings.init(folder.string());
    EXPECT_EQ(settings.getInt("editorWidth"), 800);
    EXPECT_EQ(settings.getInt("editorHeight"), 600);
}

TEST_F(SettingsTest, AnUnreadableFileIsReportedButInstanceCreationGoesOn) {
    fs::create_directories(conf());  // something that exists there and cannot be read as a file
    Settings settings;
    EXPECT_EQ(messageOf<IllegalStateException>([&] { settings.init(folder.string()); }),
              "access to [" + conf().string() + "] failed. (check protection)");
    EXPECT_EQ(settings.getDatabasePath(), (folder / "gridwell_plugin_db_dump").string());

    std::string seen;
    Settings::setHomeFolderSink([&](const std::string& home) { seen = home; });
    EXPECT_NO_THROW(Settings::initialize(folder.string()));
    Settings::setHomeFolderSink(nullptr);
    EXPECT_EQ(seen, folder.string());
    EXPECT_EQ(Settings::instance().getPluginFolder(), folder.string());
    EXPECT_EQ(Settings::instance().getInt("editorWidth"), 800);
}

TEST_F(SettingsTest, SavingWhereNoFileCanBeWrittenFails) {
    Settings settings;
    settings.init((folder / "missing").string());
    EXPECT_EQ(messageOf<IllegalStateException>([&] { settings.save(); }),
              "writing to [" + (folder / "missing" / "gridwell.conf").string() + "] failed. (check protection)");
    settings.init(folder.string());
    fs::create_directories(conf() / "sub");  // a folder in the file's place
    EXPECT_THROW(settings.save(), IllegalStateException);
    EXPECT_TRUE(fs::is_directory(conf() / "sub"));
    EXPECT_FALSE(fs::exists(conf().string() + ".new"));
}

TEST_F(SettingsTest, EachInstanceCreationReadsTheFileAgain) {
    writeAll(conf(), "window_width=1000");
    Settings::initialize(folder.string());
    EXPECT_EQ(Settings::instance().getInt("editorWidth"), 1000);
    writeAll(conf(), "window_width=1100\nstyle_path=other");  // applied by another process meanwhile
    Settings::initialize(folder.string());
    EXPECT_EQ(Settings::instance().getInt("editorWidth"), 1100);
    EXPECT_EQ(Settings::instance().getStyle(), "other");
    EXPECT_EQ(&Settings::instance(), &Settings::instance());
    Settings::instance().setString("style", "default");
    Settings::instance().setInt("editorWidth", 800);
}

TEST_F(SettingsTest, StyleFoldersAreThoseWithAPreview) {
    Settings settings;
    settings.init(folder.string());
    std::list<std::string> none;
    settings.getStyleFolders(none);  // no styles folder yet
    EXPECT_TRUE(none.empty());
    for (const char* path : {"styles/default/preview.svg", "styles/dark/preview.svg", "styles/more/neon/preview.svg",
                             "styles/empty/node.svg"}) {
        fs::create_directories((folder / path).parent_path());
        writeAll(folder / path, "<svg/>");
    }
    std::list<std::string> found{"kept"};
    settings.getStyleFolders(found);
    found.sort();
    EXPECT_EQ(found, (std::list<std::string>{(folder / "styles/dark").string(), (folder / "styles/default").string(),
                                             (folder / "styles/more/neon").string(), "kept"}));
}

TEST_F(SettingsTest, TheScanThreadReadsWhileTheSetupWindowChangesFolders) {
    Settings settings;
    settings.init(folder.string());
    std::atomic<bool> done{false};
    std::thread scanner([&] {
        while (!done.load()) {
            for (const auto& f : settings.getScanFolders()) EXPECT_FALSE(f.empty());
            (void)settings.getBool("fastScan");
            (void)settings.getInitLogPath();
        }
    });
    for (int i = 0; i < 500; ++i) {
        const std::string f = (folder / ("f" + std::to_string(i % 7))).string();
        settings.addScanFolder(f);
        settings.setBool("fastScan", i % 2 == 0);
        if (i % 3 == 0) settings.removeScanFolder(f);
    }
    done = true;
    scanner.join();
    EXPECT_LE(settings.getScanFolders().size(), 7u);
}

}  // namespace
