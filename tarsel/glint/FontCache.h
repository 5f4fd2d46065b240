// Short labels drawn cheaply: for every stroke colour, fill colour, stroke width and font that is
// drawn through the cache, the 96 printable ASCII characters are rendered once into one image,
// the glyph map; text is then drawn by copying each character's cell out of that image.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Font.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/GlyphHelper.h"

namespace tarsel::glint {

class IDrawContext;
class ISurface;

/// The cached rendering of one key.
struct GlyphMap {
    std::shared_ptr<ISurface> image;  // all cells; empty until built
    std::vector<GlyphHelper> glyphs;  // 96 cells once built: cell i is character 32 + i
    double maxAscent = 0.0;           // the largest ascent over all cells, at least 0
};

class FontCache {
public:
    static constexpr std::size_t numberOfGlyphs = 96;

    struct Key {
        ColorRGBA strokeColor;
        ColorRGBA fillColor;
        double strokeWidth = 0.0;
        Font font;

        /// Member by member; a NaN equals a NaN here, so that a key always finds itself.
        friend bool operator==(const Key& a, const Key& b);
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    /// The process-wide cache, created on first use and deleted at exit. Used on the GUI thread.
    static FontCache& getInstance();

    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    /// The glyph map of the key, built on first use and kept until exit. A build that fails
    /// leaves no entry behind: the next call tries again.
    GlyphMap& getGlyphMap(const Key& key);
    /// Stroke colour, fill colour, stroke width and font of the context (a paint that is not a
    /// solid colour reports opaque black, so it keys like black).
    static Key makeKey(IDrawContext& context);
    /// Draws the text with its line top at the context's current point ((0, 0) without one): the
    /// baseline lies at y + maxAscent. Each byte is one character; bytes outside 32..127 draw
    /// "?". A character advances by its ink width. The context's paints and path stay as they were.
    /// The characters are put together once per text and sub-pixel position into a string image
    /// (the last `maxStringImages` are kept), which is then drawn with one paint.
    void drawText(const std::shared_ptr<IDrawContext>& context, const std::string& text);
    /// The same drawing with one copy per character from the glyph map (the reference of
    /// drawText's pixels).
    void drawTextByCharacters(const std::shared_ptr<IDrawContext>& context, const std::string& text);
    /// The rectangle drawText attributes to the text at the current point: the sum of the cells'
    /// widths by their largest height.
    Rectangle getTextBounds(const std::shared_ptr<IDrawContext>& context, const std::string& text);
    /// The cell of a character: its byte value - 32, or 31 (the cell of "?") when that is not a cell.
    static std::size_t getGlyphIndex(char c);

    /// The number of glyph maps held.
    std::size_t size() const { return maps.size(); }
    /// The number of string images held.
    std::size_t stringImageCount() const { return stringImages.size(); }
    static constexpr std::size_t maxStringImages = 512;

private:
    /// A text put together from its characters at one sub-pixel position of its pen origin.
    struct StringImage {
        std::shared_ptr<IDrawContext> context;  // on the image; empty when no character has ink
        double offsetX = 0.0;                   // whole-pixel position of the image's corner from the pen origin
        double offsetY = 0.0;
        double width = 0.0;
        double height = 0.0;
    };
    struct StringKey {
        Key key;
        std::string text;
        double phaseX = 0.0;
        double phaseY = 0.0;
    };
    struct StringKeyHash {
        std::size_t operator()(const StringKey& key) const;
    };
    struct StringKeyEqual {
        bool operator()(const StringKey& a, const StringKey& b) const;
    };
    using StringImages = std::list<std::pair<StringKey, StringImage>>;

    const StringImage& getStringImage(const Key& key, const GlyphMap& map, const std::string& text, double phaseX,
                                      double phaseY);

    void createGlyphMap(const Key& key, GlyphMap& map);
    std::shared_ptr<ISurface> createFontMap(IDrawContext& measuring, GlyphMap& map);

    std::unordered_map<Key, GlyphMap, KeyHash> maps;
    StringImages stringImages;  // most recently used first
    std::unordered_map<StringKey, StringImages::iterator, StringKeyHash, StringKeyEqual> stringIndex;
};

}  // namespace tarsel::glint
