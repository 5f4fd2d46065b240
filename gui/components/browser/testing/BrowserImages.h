// A resource manager for browser tests: one small image of its own under the image name of each
// given row kind ("GwlBrowser." + kind + ".image"), installed as the process's manager for as long
// as the object lives (the manager installed before comes back after it).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/IResourceManager.h"

namespace gwl::gui::testkit {

class BrowserImages : public tarsel::glint::IResourceManager {
public:
    /// Every kind the browser uses.
    BrowserImages();
    explicit BrowserImages(const std::vector<std::string>& kinds);
    ~BrowserImages() override;
    BrowserImages(const BrowserImages&) = delete;
    BrowserImages& operator=(const BrowserImages&) = delete;

    std::shared_ptr<tarsel::glint::ISurface> getImage(const std::string& name) override;
    void reloadImage(const std::string&) override {}
    std::string getText(const std::string&) override { return {}; }

    /// The image of a kind; empty for a kind that has none.
    std::shared_ptr<tarsel::glint::ISurface> imageOf(const std::string& kind) const;

private:
    std::map<std::string, std::shared_ptr<tarsel::glint::ISurface>> images;
    tarsel::glint::IResourceManager* previous = nullptr;
};

}  // namespace gwl::gui::testkit
