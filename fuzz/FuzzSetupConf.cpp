// The settings file "gridwell.conf" lies in the plug-in's folder, where other programs, other
// versions and damage may have written anything: any bytes must give settings (defaults for what
// cannot be read), never a crash. Read through the setup window's controller, every value must be
// one the window can show, the folders listed must be the folders counted, and what is saved once
// must read back as the same settings.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <system_error>

#include "com/Settings.h"
#include "gui/components/SetupCtrl.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

/// The fuzzer's own plug-in folder, made once per process and removed when it exits.
const fs::path& confFuzzFolder() {
    static const tarsel::com::testing::TempFolder folder("gridwell-fuzz-conf");
    return folder.path;
}

struct ConfRead {
    bool fastScan;
    int width;
    int height;
    std::list<std::string> folders;
    std::string style;
};

ConfRead readThrough(gwl::gui::components::SetupCtrl& ctrl, com::Settings& settings) {
    ConfRead read{
        ctrl.getBool("fastScan"), ctrl.getInt("editorWidth"), ctrl.getInt("editorHeight"), {}, settings.getStyle()};
    ctrl.getFolders(read.folders);
    if (read.folders.size() != ctrl.getNumFolders()) std::abort();
    for (const auto& folder : read.folders)
        if (folder.empty() || folder.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) std::abort();
    if (read.width < 1 || read.height < 1) std::abort();
    if (ctrl.getString("version").empty()) std::abort();
    // A key the settings do not know is refused, whatever the file said.
    try {
        ctrl.getInt("fastScan");
        std::abort();
    } catch (const tarsel::com::exceptions::IllegalStateException&) {
    }
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& folder = confFuzzFolder();
    const fs::path conf = folder / "gridwell.conf";
    {
        std::ofstream out(conf, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    com::Settings settings;
    settings.init(folder.string());
    gwl::gui::components::SetupCtrl ctrl(settings);
    const ConfRead first = readThrough(ctrl, settings);
    // The styles folder is looked for, not trusted: a style name from the file never leads out.
    try {
        const std::string stylePath = settings.getStylePath();
        if (stylePath.rfind(settings.getStylesFolder() + "/", 0) != 0) std::abort();
    } catch (const std::runtime_error&) {
    }

    ctrl.save();
    com::Settings again;
    again.init(folder.string());
    gwl::gui::components::SetupCtrl reread(again);
    const ConfRead second = readThrough(reread, again);
    if (second.fastScan != first.fastScan || second.width != first.width || second.height != first.height ||
        second.folders != first.folders || second.style != first.style)
        std::abort();

    std::error_code ignored;
    fs::remove(conf, ignored);
    return 0;
}
