/*
 * Stands in for the process's resource manager and answers image requests from a map filled on
 * construction. Each kind gets its own surface, so a test can tell by comparing pointers which
 * image a row uses.
 */
#include "gui/components/browser/testing/BrowserImages.h"

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::testkit {

BrowserImages::BrowserImages()
    : BrowserImages({"folder", "historyFolder", "addContent", "default", "plugin", "pluginInstrument", "processor",
                     "preset", "parameter"}) {}

BrowserImages::BrowserImages(const std::vector<std::string>& kinds) {
    for (const std::string& kind : kinds)
        images["GwlBrowser." + kind + ".image"] =
            tarsel::glint::CairoGlintFactory::getInstance().createImageSurface(4, 4);
    // Installed only after the map is filled; the returned manager is kept for the destructor.
    // Nested objects must therefore end in reverse order, or an outer one's manager is put back
    // wrongly.
    previous = tarsel::glint::components::setResourceManager(this);
}

BrowserImages::~BrowserImages() { tarsel::glint::components::setResourceManager(previous); }

std::shared_ptr<tarsel::glint::ISurface> BrowserImages::getImage(const std::string& name) {
    auto found = images.find(name);
    // `find` adds no entry for an unknown name, which `operator[]` would do.
    return found == images.end() ? nullptr : found->second;
}

std::shared_ptr<tarsel::glint::ISurface> BrowserImages::imageOf(const std::string& kind) const {
    auto found = images.find("GwlBrowser." + kind + ".image");
    return found == images.end() ? nullptr : found->second;
}

}  // namespace gwl::gui::testkit
