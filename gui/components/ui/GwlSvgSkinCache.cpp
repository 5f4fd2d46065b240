#include "gui/components/ui/GwlSvgSkinCache.h"

#include <system_error>
#include <utility>

#include "tarsel/xml/XmlDocument.h"

namespace gwl::gui::components::ui {

namespace fs = std::filesystem;

GwlSvgSkinCache& GwlSvgSkinCache::instance() {
    static GwlSvgSkinCache cache;
    return cache;
}

std::shared_ptr<const std::string> GwlSvgSkinCache::text(const std::string& path) {
    std::error_code error;
    const fs::file_time_type changed = fs::last_write_time(path, error);
    const std::uintmax_t size = error ? 0 : fs::file_size(path, error);
    if (!error) {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = entries.find(path);
        if (found != entries.end() && found->second.changed == changed && found->second.size == size)
            return found->second.text;
    }
    // A file that cannot even be looked at is read all the same, for the reader's own error.
    auto read = std::make_shared<const std::string>(tarsel::xml::readRegularFile(path));
    std::lock_guard<std::mutex> lock(mutex);
    ++readCount;
    if (error) return read;
    if (entries.size() >= MAX_FILES) entries.clear();
    entries[path] = Entry{changed, size, read};
    return read;
}

std::size_t GwlSvgSkinCache::reads() const {
    std::lock_guard<std::mutex> lock(mutex);
    return readCount;
}

void GwlSvgSkinCache::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    entries.clear();
    readCount = 0;
}

}  // namespace gwl::gui::components::ui
