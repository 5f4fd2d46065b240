// The skin files of the style folders, kept for the process: opening an editor installs a skin on
// every node, pin and knob, and most of them share a handful of files. A file is read and its
// document built once per path (the path names the style folder), and again only when its time
// of change or its size moved. Every node gets a copy of the document of its own, since each
// changes its own (coronas, active marks, display texts); copying is several times cheaper than
// reading. The document kept is never shown nor changed, so it stays as read.
//
// Threads: delegates are installed on the GUI thread and on script threads; one lock guards the
// table, and a file is read, a document built or copied outside it (copying only reads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tarsel::glint::svg {
class Image;
}

namespace gwl::gui::components::ui {

class GwlSvgSkinCache {
public:
    /// Beyond this many files the table starts afresh (a style folder holds a few dozen skins).
    static constexpr std::size_t MAX_FILES = 256;

    static GwlSvgSkinCache& instance();

    /// The text of the file at `path`; throws what reading a file throws for a file that is
    /// missing, no regular file, unreadable or too large (nothing is kept for it then).
    std::shared_ptr<const std::string> text(const std::string& path);
    /// A copy of the document of the SVG file at `path`, laid out at no size yet; throws what
    /// `text` throws, and what reading the document throws for one that is not well-formed or
    /// whose style sheet cannot be had (nothing is kept for it then).
    std::shared_ptr<tarsel::glint::svg::Image> document(const std::string& path);
    /// How many times a file was read from the disk since the start or the last `clear`.
    std::size_t reads() const;
    /// How many documents were built from the texts since the start or the last `clear`.
    std::size_t builds() const;
    void clear();

private:
    /// When the file changed last, and its size: one look at the file per installation.
    struct Stamp {
        std::int64_t seconds = 0, nanoseconds = 0;
        std::int64_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        std::shared_ptr<const std::string> text;
        std::shared_ptr<const tarsel::glint::svg::Image> document;  // empty until asked for
    };

    /// The entry's text, read when there is no entry or it is stale; `stamped` tells whether the
    /// file could be looked at (an entry is kept then).
    Entry current(const std::string& path, bool& stamped);

    mutable std::mutex mutex;
    std::map<std::string, Entry> entries;
    std::size_t readCount = 0;
    std::size_t buildCount = 0;
};

}  // namespace gwl::gui::components::ui
