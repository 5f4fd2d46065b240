// Text filled as a path (a text path at the current point, then a fill), drawn from coverage
// masks kept per font, text and sub-pixel position. Filling glyph outlines rasterises every glyph
// on every paint, which made a window of labels several times slower to repaint than cairo's own
// text; a kept mask is rasterised once and then only composited with the fill paint. The mask is
// the coverage that the fill computes, at the same sub-pixel position, so the pixels are those of
// the fill within rounding (the two composite it with the paint through different formulas, at
// most one step apart per channel).
//
// A mask is used only where it gives the same coverage: a transformation that only translates,
// an image surface as target, without device scale and at a whole-pixel device offset, cairo's
// default font options, and a path that holds nothing but the current point. Otherwise the caller fills the outlines itself.
//
// Where this sits among the kept pixels, and which redraw each of them serves: KeptPicture.h.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tarsel::glint {

class TextMaskCache {
public:
    /// The most masks kept, and the most bytes of mask pixels kept; the least recently used go first.
    static constexpr std::size_t maxMasks = 4096;
    static constexpr std::size_t maxBytes = std::size_t{16} << 20;

    /// The process-wide cache, made on first use and kept to the end (it holds cairo surfaces,
    /// which must not be destroyed after cairo's own static data). Safe from any thread.
    static TextMaskCache& getInstance();

    TextMaskCache() = default;
    ~TextMaskCache();
    TextMaskCache(const TextMaskCache&) = delete;
    TextMaskCache& operator=(const TextMaskCache&) = delete;

    /// Fills the text (valid UTF-8) at the current point with cairo's current source, clip and
    /// operator, and clears the path, as cairo_text_path and cairo_fill would. False, with
    /// nothing done, where a mask would not give the same coverage: the caller fills the
    /// outlines. Drawing errors stay in the context's status, as cairo's own calls leave them.
    bool fill(cairo_t* cr, const char* text);

    /// A text's mask where `fill` would composite it: its corner in device space.
    struct Placed {
        cairo_surface_t* mask = nullptr;  // one reference; null when the text has no ink
        double x = 0, y = 0;
    };
    /// Where `fill` would composite the text's mask, with nothing drawn and the path left as it
    /// is; false where it would not (the caller fills the outlines).
    bool place(cairo_t* cr, const char* text, Placed& placed);

    /// The text's extents (valid UTF-8), as cairo_text_extents gives them, kept per font, text and
    /// sub-pixel position under the conditions of the masks, whatever the path.
    /// False, with nothing done, where they are not kept: the caller asks cairo.
    bool extents(cairo_t* cr, const char* text, cairo_text_extents_t& out);

    /// The number of masks kept, and their bytes; the number of extents kept.
    std::size_t size() const;
    std::size_t measureCount() const;
    std::size_t bytes() const;
    void clear();

private:
    struct Key {
        cairo_font_face_t* face = nullptr;  // referenced while the key lives in the cache
        double fontMatrix[4] = {0, 0, 0, 0};
        int antialias = 0;
        int fillRule = 0;
        double tolerance = 0.0;
        double penPhase[2] = {0, 0};          // fractional part of the pen in user space
        double translationPhase[2] = {0, 0};  // fractional part of the transformation's translation
        std::string text;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct KeyEqual {
        bool operator()(const Key& a, const Key& b) const;
    };
    struct Mask {
        cairo_surface_t* surface = nullptr;  // A8; null when the text has no ink
        int x = 0;                           // the mask's corner from the whole-pixel pen position
        int y = 0;
        std::size_t bytes = 0;
    };
    using Entries = std::list<std::pair<Key, Mask>>;
    using Measures = std::list<std::pair<Key, cairo_text_extents_t>>;

    /// The mask of the key; nothing when cairo fails to make it.
    static std::optional<Mask> render(const Key& key);
    /// Whether a mask (or kept extents) gives what cairo gives for the context; the key's font
    /// part filled in.
    static bool usable(cairo_t* cr, Key& key);
    void evictOverflow();
    static void release(std::pair<Key, Mask>& entry);

    mutable std::mutex mutex;
    Entries entries;  // most recently used first
    std::unordered_map<Key, Entries::iterator, KeyHash, KeyEqual> index;
    std::size_t totalBytes = 0;
    Measures measures;  // most recently used first; keys without phases, faces referenced
    std::unordered_map<Key, Measures::iterator, KeyHash, KeyEqual> measureIndex;
};

}  // namespace tarsel::glint
