// A style folder's "gwl.gui.default.Misc.svg" is whatever its author wrote: any text, installed by
// the plug-in's look and feel into emptied defaults, gives twelve styles that each stroke a line
// into a small image, without a crash, a hang or an exception leaving the look and feel.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "com/Settings.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/IDrawContext.h"

namespace {

/// A plug-in folder of this process whose style "fuzz" holds the Misc file; made once.
const std::filesystem::path& miscFile() {
    static const std::filesystem::path file = [] {
        // Removed when the process exits.
        static const tarsel::com::testing::TempFolder folder("gridwell-fuzz-misc");
        std::filesystem::create_directories(folder / "styles" / "fuzz");
        com::Settings& settings = com::Settings::instance();
        settings.init(folder.path.string());
        settings.setString("style", "fuzz");
        return folder / "styles" / "fuzz" / gwl::gui::components::ui::MISC_STYLES_FILE;
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarsel::glint::CairoGlintFactory;
    using tarsel::glint::components::ui::UIManager;
    namespace ui = gwl::gui::components::ui;
    {
        std::ofstream out(miscFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    UIManager::reset();
    // Whatever the file holds, the installation itself never throws.
    const auto lookAndFeel = ui::GwlLookAndFeel::create();

    static const auto surface = CairoGlintFactory::getInstance().createImageSurface(64, 64);
    for (const ui::MiscStyleRow& row : ui::miscStyleRows()) {
        tarsel::glint::svg::graphicElements::Style style;
        UIManager::getInstance().getProperty(row.key, style);
        try {
            const auto context = CairoGlintFactory::getInstance().createContext(surface);
            style.intoContext(context);
            context->moveTo(tarsel::glint::Point2D(4, 4));
            context->lineTo(tarsel::glint::Point2D(60, 60));
            context->stroke();
        } catch (const std::exception&) {
            // A value that cairo refuses (a huge stroke width, say) is reported by the context.
        }
    }
    return 0;
}
