// ctest-label: subsystem-5
// A full scan of the folders of the real plug-ins of Debian's packages, which nobody here wrote,
// and the first run of a musician whose home knows nothing of Gridwell yet.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "com/PluginCollection.h"
#include "platform/host/DebianPlugins.h"
#include "processing/testing/PluginCollectionKit.h"
#include "tarsel/com/testing/ScopedVariable.h"

namespace {

using namespace processing::testkit;
using com::PluginCollection;

const fs::path vstFolder = "/usr/lib/vst";
const fs::path lxvstFolder = "/usr/lib/lxvst";

class RealPluginScan : public CollectionTest {
protected:
    /// A scan of the configured folders; false when it did not complete. `seen` gets what each
    /// file's event carried.
    bool scan(std::map<std::string, processing::PluginInfo>& seen) {
        auto collection = PluginCollection::instance();
        bool complete = false;
        auto loaded = collection->on<com::events::OnFileLoaded>().addEventListener(
            [&](void*, const com::events::OnFileLoaded& e) { seen[e.path] = e.info; });
        auto done = collection->on<com::events::ScanComplete>().addEventListener(
            [&](void*, const com::events::ScanComplete&) { complete = true; });
        collection->scan(std::make_shared<processing::testkit::TestHost>());
        return complete;
    }
};

// Beside the plug-ins lies what is none: a shared library they load, which exports no entry. It
// is recorded as failed, and every plug-in of the packages as usable.
TEST_F(RealPluginScan, FullScanFindsEveryPluginWithItsNameAndVendor) {
    const std::vector<std::string> files = gridwell::host::installedDebianPlugins();
    if (files.empty()) GTEST_SKIP() << "none of the packages of real plug-ins is installed";
    std::vector<std::string> folders;
    boost::system::error_code error;
    for (const fs::path& top : {vstFolder, lxvstFolder})
        if (fs::is_directory(top, error)) folders.push_back(top.string());

    setScanFolders({folders.begin(), folders.end()});
    setFastScan(false);
    auto collection = PluginCollection::instance();
    std::map<std::string, processing::PluginInfo> seen;
    ASSERT_TRUE(scan(seen));

    EXPECT_GE(seen.size(), files.size());
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        ASSERT_EQ(seen.count(file), 1u);
        const auto& info = seen[file];
        EXPECT_EQ(info.access, processing::PluginInfo::Usable);
        EXPECT_FALSE(info.name.empty());
        EXPECT_FALSE(info.vendor.empty());
        EXPECT_EQ(info.plugin_type, processing::PluginInfo::Vst2x);
        const auto stored = collection->findPlugin(file);
        EXPECT_EQ(stored.name, info.name);
        EXPECT_EQ(stored.uid, info.uid);
        EXPECT_EQ(stored.access, processing::PluginInfo::Usable);
        EXPECT_TRUE(stored.vendor.empty());  // never stored
    }
    EXPECT_GE(collection->countSucceeded(), files.size());
    for (const auto& [path, info] : seen) {
        if (!gridwell::host::exportsPluginEntry(path)) {
            EXPECT_EQ(info.access, processing::PluginInfo::Failed) << path;
        }
    }
    std::list<com::FolderInfo> top;
    collection->getSubFolders(1, top);
    EXPECT_EQ(top.size(), folders.size());
}

// A musician's first run: a home of its own, no settings file, no VST_PATH. The setup starts with
// the standard folders that exist, and the first scan finds the packages' plug-ins there.
TEST_F(RealPluginScan, AFreshHomeFindsThePluginsInTheStandardFolders) {
    std::vector<std::string> files;
    for (const auto& file : gridwell::host::installedDebianPlugins())
        if (fs::path(file).parent_path() == vstFolder) files.push_back(file);
    if (files.empty()) GTEST_SKIP() << "no package of real plug-ins installed into " << vstFolder;
    fs::create_directories(folder / "home");
    const tarsel::com::testing::ScopedVariable home("HOME", (folder / "home").string());
    const tarsel::com::testing::ScopedVariable noPath("VST_PATH", std::nullopt);
    setScanFolders({});
    usePluginFolder(folder);  // the plug-in's folder without a settings file, as a first instance reads it
    const auto folders = com::Settings::instance().getScanFolders();
    EXPECT_EQ(folders.count(vstFolder.string()), 1u);

    auto collection = PluginCollection::instance();
    std::map<std::string, processing::PluginInfo> seen;
    // The first scan is a fast one (the settings' default): every plug-in file is listed.
    ASSERT_TRUE(scan(seen));
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        ASSERT_EQ(seen.count(file), 1u);
        EXPECT_EQ(collection->findPlugin(file).access, processing::PluginInfo::NotOpened);
    }
    // A full one reads each of them.
    setFastScan(false);
    ASSERT_TRUE(scan(seen));
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        EXPECT_EQ(seen[file].access, processing::PluginInfo::Usable);
        EXPECT_EQ(collection->findPlugin(file).access, processing::PluginInfo::Usable);
    }
}

}  // namespace
