// ctest-label: subsystem-5
// A full scan of the real plug-ins of Debian's dpf-plugins-vst, which nobody here wrote.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "com/PluginCollection.h"
#include "com/tests/PluginCollectionKit.h"

namespace {

using namespace collectiontest;
using com::PluginCollection;

const fs::path vstFolder = "/usr/lib/vst";

class RealPluginScan : public CollectionTest {};

TEST_F(RealPluginScan, FullScanFindsEveryPluginWithItsNameAndVendor) {
    std::vector<std::string> files;
    boost::system::error_code error;
    if (fs::is_directory(vstFolder, error))
        for (fs::recursive_directory_iterator entry(vstFolder), end; entry != end; ++entry)
            if (entry->path().extension() == ".so" && fs::is_regular_file(entry->status()))
                files.push_back(entry->path().string());
    if (files.empty()) GTEST_SKIP() << "dpf-plugins-vst is not installed";

    setScanFolders({vstFolder.string()});
    setFastScan(false);
    auto collection = PluginCollection::instance();
    std::map<std::string, processing::PluginInfo> seen;
    bool complete = false;
    auto loaded = collection->on<com::events::OnFileLoaded>().addEventListener(
        [&](void*, const com::events::OnFileLoaded& e) { seen[e.path] = e.info; });
    auto done = collection->on<com::events::ScanComplete>().addEventListener(
        [&](void*, const com::events::ScanComplete&) { complete = true; });
    collection->scan(std::make_shared<hostingtest::TestHost>());
    ASSERT_TRUE(complete);

    EXPECT_EQ(seen.size(), files.size());
    for (const auto& file : files) {
        SCOPED_TRACE(file);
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
    EXPECT_EQ(collection->countSucceeded(), files.size());
    std::list<com::FolderInfo> top;
    collection->getSubFolders(1, top);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top.front().name, "vst");
}

}  // namespace
