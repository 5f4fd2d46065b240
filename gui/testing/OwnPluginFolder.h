// A plug-in folder of a test's own for the built gridwellEffect.so, as a musician installs it: the
// plug-in, the project's styles and a start-up script the test writes. The plug-in finds its
// settings, styles and scripts next to itself, so a test that loads this copy is apart from the
// build folder and from other tests. A test process that was killed (a time-out) leaves its
// folder, with a copy of the plug-in, behind: the next folder of the same name removes those whose
// process is gone.
#pragma once

#include <filesystem>
#include <string>

#include "tarsel/com/testing/TestFiles.h"

namespace gwl::gui::testkit {

class OwnPluginFolder {
public:
    /// Empty when gridwellEffect.so is not built (`available` is false then).
    explicit OwnPluginFolder(const std::string& name);

    bool available() const { return !pluginFile.empty(); }
    /// The copy of gridwellEffect.so.
    const std::filesystem::path& plugin() const { return pluginFile; }
    /// A folder of the test's own next to the plug-in folder.
    const std::filesystem::path& scratch() const { return folder.path; }
    /// Writes the start-up script ("scripts/gridwell-init.lua"); an empty text removes it.
    void writeStartupScript(const std::string& text) const;

private:
    tarsel::com::testing::TempFolder folder;
    std::filesystem::path pluginFile;
};

}  // namespace gwl::gui::testkit
