// A resource manager with one icon per status kind ("default", "hint", "warning"), so that a test
// sees which kind a status bar was given by the icon it shows.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IResourceManager.h"
#include "tarsel/glint/ISurface.h"

namespace gwl::gui::testkit {

class StatusKindIcons final : public tarsel::glint::IResourceManager {
public:
    StatusKindIcons() {
        for (const char* kind : {"default", "hint", "warning"})
            icons[std::string("StatusMessage.icon.") + kind] =
                tarsel::glint::CairoGlintFactory::getInstance().createImageSurface(4, 4);
    }
    std::shared_ptr<tarsel::glint::ISurface> getImage(const std::string& name) override {
        auto found = icons.find(name);
        return found == icons.end() ? nullptr : found->second;
    }
    void reloadImage(const std::string&) override {}
    std::string getText(const std::string&) override { return {}; }

    /// The kind whose icon this is; empty for none.
    std::string kindOf(const std::shared_ptr<tarsel::glint::ISurface>& icon) const {
        for (const auto& [name, surface] : icons)
            if (surface == icon) return name.substr(std::string("StatusMessage.icon.").size());
        return {};
    }

private:
    std::map<std::string, std::shared_ptr<tarsel::glint::ISurface>> icons;
};

}  // namespace gwl::gui::testkit
