// ctest-label: subsystem-5
// A full scan of the folders of the real plug-ins of Debian's packages, which nobody here wrote.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "com/PluginCollection.h"
#include "platform/host/DebianPlugins.h"
#include "processing/testing/PluginCollectionKit.h"

namespace {

using namespace processing::testkit;
using com::PluginCollection;

const fs::path vstFolder = "/usr/lib/vst";
const fs::path lxvstFolder = "/usr/lib/lxvst";

class RealPluginScan : public CollectionTest {};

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
    bool complete = false;
    auto loaded = collection->on<com::events::OnFileLoaded>().addEventListener(
        [&](void*, const com::events::OnFileLoaded& e) { seen[e.path] = e.info; });
    auto done = collection->on<com::events::ScanComplete>().addEventListener(
        [&](void*, const com::events::ScanComplete&) { complete = true; });
    collection->scan(std::make_shared<processing::testkit::TestHost>());
    ASSERT_TRUE(complete);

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

}  // namespace
