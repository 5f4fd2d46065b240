// The texts of the skin files of the style folders, kept for the process: opening an editor
// installs a skin on every node, pin and knob, and most of them share a handful of files. A file
// is read once per path (the path names the style folder) and again only when its time of change
// or its size moved; every node builds its own document from the text, since each changes its
// own copy (coronas, active marks, display texts).
//
// Threads: delegates are installed on the GUI thread and on script threads; one lock guards the
// table, and a file is read outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace gwl::gui::components::ui {

class GwlSvgSkinCache {
public:
    /// Beyond this many files the table starts afresh (a style folder holds a few dozen skins).
    static constexpr std::size_t MAX_FILES = 256;

    static GwlSvgSkinCache& instance();

    /// The text of the file at `path`; throws what reading a file throws for a file that is
    /// missing, no regular file, unreadable or too large (nothing is kept for it then).
    std::shared_ptr<const std::string> text(const std::string& path);
    /// How many times a file was read from the disk since the start or the last `clear`.
    std::size_t reads() const;
    void clear();

private:
    struct Entry {
        std::filesystem::file_time_type changed;
        std::uintmax_t size = 0;
        std::shared_ptr<const std::string> text;
    };

    mutable std::mutex mutex;
    std::map<std::string, Entry> entries;
    std::size_t readCount = 0;
};

}  // namespace gwl::gui::components::ui
