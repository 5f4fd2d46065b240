#include "gui/components/ui/GwlSvgSkinCache.h"

#include <sys/stat.h>

#include <utility>

#include "tarsel/glint/svg/Image.h"
#include "tarsel/xml/XmlDocument.h"

namespace gwl::gui::components::ui {

GwlSvgSkinCache& GwlSvgSkinCache::instance() {
    static GwlSvgSkinCache cache;
    return cache;
}

GwlSvgSkinCache::Entry GwlSvgSkinCache::current(const std::string& path, bool& stamped) {
    struct stat status {};
    stamped = ::stat(path.c_str(), &status) == 0;
    Stamp stamp;
    if (stamped)
        stamp = Stamp{static_cast<std::int64_t>(status.st_mtim.tv_sec),
                      static_cast<std::int64_t>(status.st_mtim.tv_nsec), static_cast<std::int64_t>(status.st_size)};
    if (stamped) {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = entries.find(path);
        if (found != entries.end() && found->second.stamp == stamp) return found->second;
    }
    // A file that cannot even be looked at is read all the same, for the reader's own error.
    Entry read{stamp, std::make_shared<const std::string>(tarsel::xml::readRegularFile(path)), nullptr};
    std::lock_guard<std::mutex> lock(mutex);
    ++readCount;
    if (stamped) {
        if (entries.size() >= MAX_FILES) entries.clear();
        entries[path] = read;
    }
    return read;
}

std::shared_ptr<const std::string> GwlSvgSkinCache::text(const std::string& path) {
    bool stamped = false;
    return current(path, stamped).text;
}

std::shared_ptr<tarsel::glint::svg::Image> GwlSvgSkinCache::document(const std::string& path) {
    bool stamped = false;
    Entry entry = current(path, stamped);
    if (!entry.document) {
        const std::shared_ptr<tarsel::glint::svg::Image> built = tarsel::glint::svg::Image::create();
        built->loadFileText(*entry.text, path);
        // Laid out at its own size, as a skin is shown: the copies take the bounds along.
        const tarsel::glint::Rectangle page = built->getSvgRoot()->getBounds();
        built->setSize(tarsel::glint::Dimension(page.width, page.height), false);
        entry.document = built;
        std::lock_guard<std::mutex> lock(mutex);
        ++buildCount;
        // Kept only for the text it was built from: the file may have changed meanwhile.
        const auto found = entries.find(path);
        if (stamped && found != entries.end() && found->second.text == entry.text) found->second.document = built;
    }
    return entry.document->copy();
}

std::size_t GwlSvgSkinCache::reads() const {
    std::lock_guard<std::mutex> lock(mutex);
    return readCount;
}

std::size_t GwlSvgSkinCache::builds() const {
    std::lock_guard<std::mutex> lock(mutex);
    return buildCount;
}

void GwlSvgSkinCache::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    entries.clear();
    readCount = 0;
    buildCount = 0;
}

}  // namespace gwl::gui::components::ui
