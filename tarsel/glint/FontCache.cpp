#include "tarsel/glint/FontCache.h"

#include <cmath>
#include <limits>

#include <boost/container_hash/hash.hpp>
#include <loki/Singleton.h>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/GenericFormatter.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/ISurface.h"

namespace tarsel::glint {
namespace {

using tarsel::com::exceptions::IllegalStateException;
using GlyphFormatter = genFormatter::GenericFormatter<GlyphHelper, GlyphHelperAccess, genFormatter::GenFlowLayout>;

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool sameColor(const ColorRGBA& a, const ColorRGBA& b) {
    for (std::size_t i = 0; i < 4; ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

// Both zeros hash alike, and every NaN like every other.
std::size_t hashDouble(double v) {
    if (v == 0.0) v = 0.0;
    if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
    return boost::hash<double>()(v);
}

/// Runs `draw` between a save and a restore of the context; the save stack stays balanced when
/// `draw` throws, and the first failure is the one reported.
template <class Draw>
void withSavedState(IDrawContext& context, Draw&& draw) {
    context.save();
    try {
        draw();
    } catch (...) {
        try {
            context.restore();
        } catch (...) {
        }
        throw;
    }
    context.restore();
}

}  // namespace

bool operator==(const FontCache::Key& a, const FontCache::Key& b) {
    return sameColor(a.strokeColor, b.strokeColor) && sameColor(a.fillColor, b.fillColor) &&
           same(a.strokeWidth, b.strokeWidth) && a.font.family == b.font.family && same(a.font.size, b.font.size) &&
           a.font.slant == b.font.slant && a.font.weight == b.font.weight;
}

std::size_t FontCache::KeyHash::operator()(const Key& key) const {
    std::size_t seed = 0;
    boost::hash_combine(seed, static_cast<std::size_t>(hash_value(key.strokeColor)));
    boost::hash_combine(seed, static_cast<std::size_t>(hash_value(key.fillColor)));
    boost::hash_combine(seed, hashDouble(key.strokeWidth));
    boost::hash_combine(seed, hash_value(key.font));
    return seed;
}

FontCache& FontCache::getInstance() { return Loki::SingletonHolder<FontCache, Loki::CreateUsingNew>::Instance(); }

std::size_t FontCache::getGlyphIndex(char c) {
    const std::size_t index = static_cast<std::size_t>(static_cast<unsigned char>(c)) - 32;
    return index < numberOfGlyphs ? index : 31;  // wraps around below 32 as well
}

GlyphMap& FontCache::getGlyphMap(const Key& key) {
    if (const auto found = maps.find(key); found != maps.end()) return found->second;
    const auto [entry, inserted] = maps.try_emplace(key);
    if (!inserted) TARSEL_THROW(IllegalStateException, "getGlyphMap failed.");
    try {
        createGlyphMap(key, entry->second);
    } catch (...) {
        // A map without image must never be handed out to the next draw.
        maps.erase(entry);
        throw;
    }
    return entry->second;
}

FontCache::Key FontCache::makeKey(IDrawContext& context) {
    // A context without a stroke paint strokes nothing, so its text gets no outline either (its
    // stroke colour would read as black, and cairo's default line width is 2).
    const double strokeWidth = context.isStroked() ? context.getStrokeWidth() : 0.0;
    return Key{context.getStrokeColor(), context.getFillColor(), strokeWidth, context.getCurrentFont()};
}

void FontCache::createGlyphMap(const Key& key, GlyphMap& map) {
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const auto measuring = factory.createContext(factory.createRecordingSurface());
    measuring->setFont(key.font);
    measuring->setFillColor(key.fillColor);
    measuring->setStrokeColor(key.strokeColor);
    measuring->setStrokeWidth(key.strokeWidth);
    map.image = createFontMap(*measuring, map);
}

std::shared_ptr<ISurface> FontCache::createFontMap(IDrawContext& measuring, GlyphMap& map) {
    map.maxAscent = 0.0;
    map.glyphs.assign(numberOfGlyphs, GlyphHelper{});
    GlyphFormatter formatter;
    formatter.setWidth(800);
    // Cells keep a margin from each other and from the image's edges: the antialiased edge of a
    // character must not reach into its neighbour's cell, or copying a cell would bring a sliver
    // of the neighbour along (a space would show part of a "!").
    formatter.hgap = 2.0;
    formatter.vgap = 2.0;
    // An outline reaches half the stroke width beyond the ink of the fill: the cell holds it too,
    // so that it is copied with the character and the line's top stays the top of all ink.
    const double strokeWidth = measuring.getStrokeWidth();
    const double outline = strokeWidth > 0.0 && std::isfinite(strokeWidth) ? strokeWidth : 0.0;
    std::size_t laidOut = 0;
    for (std::size_t i = 0; i < numberOfGlyphs; ++i) {
        GlyphHelper& cell = map.glyphs[i];
        // The space is measured as an "o", so that it advances like one.
        cell.character = i == 0 ? 'o' : static_cast<char>(32 + i);
        const TextExtents e = measuring.textExtents(std::string(1, cell.character));
        cell.width = e.width;
        cell.height = e.height;
        cell.xBearing = e.xBearing;
        cell.yBearing = e.yBearing;
        const bool inked = cell.width != 0.0 && cell.height != 0.0;
        if (inked && outline > 0.0) {
            cell.width += outline;
            cell.height += outline;
            cell.xBearing -= outline / 2;
            cell.yBearing -= outline / 2;
        }
        map.maxAscent = std::max(map.maxAscent, -cell.yBearing);
        if (inked) {
            formatter.addComponent(&cell);
            ++laidOut;
        } else {
            cell.character = 0;
        }
    }
    formatter.layout();
    // Whole-pixel cells: a label drawn at a whole-pixel point then copies its characters pixel
    // for pixel, without resampling. The margins leave room for the shift.
    for (GlyphHelper& cell : map.glyphs) {
        if (cell.character == 0) continue;
        cell.x = std::round(cell.x);
        cell.y = std::round(cell.y);
    }
    const double width = formatter.getWidth() + 2 * formatter.getHgap();
    const double height = formatter.getHeight() + 2 * formatter.getVgap();
    // Without a single inked cell the formatter keeps its unbounded size: no image follows.
    if (laidOut == 0 || !(width > 0.0 && height > 0.0) || !std::isfinite(width) || !std::isfinite(height))
        TARSEL_THROW(IllegalStateException, "creating fontmap failed.");

    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const auto image =
        factory.createImageSurface(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
    const auto painter = factory.createContext(image);
    painter->setFont(measuring.getCurrentFont());
    painter->setFillColor(measuring.getFillColor());
    painter->setStrokeColor(measuring.getStrokeColor());
    painter->setStrokeWidth(measuring.getStrokeWidth());
    const bool outlined = painter->getStrokeWidth() > 0.0;
    for (std::size_t i = 1; i < numberOfGlyphs; ++i) {  // the space is never drawn
        const GlyphHelper& cell = map.glyphs[i];
        if (cell.character == 0) continue;
        const std::string text(1, cell.character);
        const Point2D origin(cell.x - cell.xBearing, cell.y - cell.yBearing);
        if (outlined) {
            painter->moveTo(origin);
            painter->textPath(text);
            painter->stroke();
        }
        painter->moveTo(origin);
        painter->textPath(text);
        painter->fill();
    }
    return image;
}

void FontCache::drawTextByCharacters(const std::shared_ptr<IDrawContext>& context, const std::string& text) {
    withSavedState(*context, [&] {
        const GlyphMap& map = getGlyphMap(makeKey(*context));
        const auto source = CairoGlintFactory::getInstance().createContext(map.image);
        const Point2D start = context->getCurrentPoint();
        double x = start.x();
        const double baseline = start.y() + map.maxAscent;
        for (const char c : text) {
            const GlyphHelper& cell = map.glyphs[getGlyphIndex(c)];
            source->copyAreaTo(context, Rectangle(cell.x, cell.y, cell.width, cell.height),
                               Point2D(x + cell.xBearing, baseline + cell.yBearing));
            x += cell.width;
        }
    });
}

bool FontCache::StringKeyEqual::operator()(const StringKey& a, const StringKey& b) const {
    return a.key == b.key && a.text == b.text && same(a.phaseX, b.phaseX) && same(a.phaseY, b.phaseY);
}

std::size_t FontCache::StringKeyHash::operator()(const StringKey& k) const {
    std::size_t seed = KeyHash()(k.key);
    boost::hash_combine(seed, boost::hash<std::string>()(k.text));
    boost::hash_combine(seed, hashDouble(k.phaseX));
    boost::hash_combine(seed, hashDouble(k.phaseY));
    return seed;
}

const FontCache::StringImage& FontCache::getStringImage(const Key& key, const GlyphMap& map, const std::string& text,
                                                        double phaseX, double phaseY) {
    StringKey stringKey{key, text, phaseX, phaseY};
    if (const auto found = stringIndex.find(stringKey); found != stringIndex.end()) {
        stringImages.splice(stringImages.begin(), stringImages, found->second);
        return found->second->second;
    }
    // Where each character lands relative to the whole-pixel part of the pen origin.
    double left = std::numeric_limits<double>::max();
    double top = std::numeric_limits<double>::max();
    double right = std::numeric_limits<double>::lowest();
    double bottom = std::numeric_limits<double>::lowest();
    double x = phaseX;
    for (const char c : text) {
        const GlyphHelper& cell = map.glyphs[getGlyphIndex(c)];
        if (cell.width > 0.0 && cell.height > 0.0) {
            left = std::min(left, x + cell.xBearing);
            top = std::min(top, phaseY + cell.yBearing);
            right = std::max(right, x + cell.xBearing + cell.width);
            bottom = std::max(bottom, phaseY + cell.yBearing + cell.height);
        }
        x += cell.width;
    }
    StringImage image;
    if (left <= right && std::isfinite(left) && std::isfinite(right) && std::isfinite(top) && std::isfinite(bottom)) {
        // A pixel of margin on every side for the antialiased edges of the resampled cells.
        image.offsetX = std::floor(left) - 1.0;
        image.offsetY = std::floor(top) - 1.0;
        image.width = std::ceil(right) + 1.0 - image.offsetX;
        image.height = std::ceil(bottom) + 1.0 - image.offsetY;
        IGlintFactory& factory = CairoGlintFactory::getInstance();
        image.context = factory.createContext(
            factory.createImageSurface(static_cast<int>(image.width), static_cast<int>(image.height)));
        const auto source = factory.createContext(map.image);
        x = phaseX;
        for (const char c : text) {
            const GlyphHelper& cell = map.glyphs[getGlyphIndex(c)];
            source->copyAreaTo(image.context, Rectangle(cell.x, cell.y, cell.width, cell.height),
                               Point2D(x + cell.xBearing - image.offsetX, phaseY + cell.yBearing - image.offsetY));
            x += cell.width;
        }
    }
    stringImages.emplace_front(std::move(stringKey), std::move(image));
    stringIndex.emplace(stringImages.front().first, stringImages.begin());
    if (stringImages.size() > maxStringImages) {
        stringIndex.erase(stringImages.back().first);
        stringImages.pop_back();
    }
    return stringImages.front().second;
}

void FontCache::drawText(const std::shared_ptr<IDrawContext>& context, const std::string& text) {
    withSavedState(*context, [&] {
        const Key key = makeKey(*context);
        const GlyphMap& map = getGlyphMap(key);
        const Point2D start = context->getCurrentPoint();
        const double baselineX = start.x();
        const double baselineY = start.y() + map.maxAscent;
        const double wholeX = std::floor(baselineX);
        const double wholeY = std::floor(baselineY);
        const StringImage& image = getStringImage(key, map, text, baselineX - wholeX, baselineY - wholeY);
        // Drawn at a whole-pixel position, the image is copied pixel for pixel.
        if (image.context)
            image.context->copyAreaTo(context, Rectangle(0, 0, image.width, image.height),
                                      Point2D(wholeX + image.offsetX, wholeY + image.offsetY));
    });
}

Rectangle FontCache::getTextBounds(const std::shared_ptr<IDrawContext>& context, const std::string& text) {
    const GlyphMap& map = getGlyphMap(makeKey(*context));
    const Point2D start = context->getCurrentPoint();
    double width = 0.0;
    double height = 0.0;
    for (const char c : text) {
        const GlyphHelper& cell = map.glyphs[getGlyphIndex(c)];
        width += cell.width;
        height = std::max(height, cell.height);
    }
    return {start.x(), start.y(), width, height};
}

}  // namespace tarsel::glint
