#include "tarsel/glint/TextMaskCache.h"

#include <boost/container_hash/hash.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>

#include "tarsel/glint/ImageTarget.h"

namespace tarsel::glint {
namespace {

struct FontOptions {
    cairo_font_options_t* options = cairo_font_options_create();
    ~FontOptions() { cairo_font_options_destroy(options); }
};

struct Context {
    cairo_t* cr;
    explicit Context(cairo_surface_t* surface) : cr(cairo_create(surface)) {}
    ~Context() { cairo_destroy(cr); }
};

/// The whole and fractional parts of v (the fraction in [0, 1)).
double fractionOf(double v, double& whole) {
    whole = std::floor(v);
    return v - whole;
}

/// A path of one element: the move to the current point.
bool holdsOnlyTheCurrentPoint(cairo_t* cr) {
    cairo_path_t* path = cairo_copy_path(cr);
    const bool only =
        path->status == CAIRO_STATUS_SUCCESS && path->num_data == 2 && path->data[0].header.type == CAIRO_PATH_MOVE_TO;
    cairo_path_destroy(path);
    return only;
}

bool isWhole(double v) { return v == std::floor(v); }

/// Whether the clip is made of rectangles on whole device pixels (or there is none). The fill
/// clips a partly covered edge pixel with the outline's own coverage, the mask with its own: at a
/// clip edge between pixels the two would differ by more than rounding.
bool clipsWholePixels(cairo_t* cr) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    bool whole = list->status == CAIRO_STATUS_SUCCESS;
    if (whole) {
        cairo_matrix_t ctm;
        cairo_get_matrix(cr, &ctm);  // a translation only, once the mask is usable
        for (int i = 0; i < list->num_rectangles && whole; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            whole = isWhole(r.x + ctm.x0) && isWhole(r.y + ctm.y0) && isWhole(r.width) && isWhole(r.height);
        }
    }
    cairo_rectangle_list_destroy(list);
    return whole;
}

}  // namespace

TextMaskCache& TextMaskCache::getInstance() {
    static TextMaskCache* const instance = new TextMaskCache();  // kept to the end, see the header
    return *instance;
}

TextMaskCache::~TextMaskCache() { clear(); }

std::size_t TextMaskCache::KeyHash::operator()(const Key& k) const {
    std::size_t seed = boost::hash<const void*>()(k.face);
    for (double v : k.fontMatrix) boost::hash_combine(seed, v);
    boost::hash_combine(seed, k.antialias);
    boost::hash_combine(seed, k.fillRule);
    boost::hash_combine(seed, k.tolerance);
    for (double v : k.penPhase) boost::hash_combine(seed, v);
    for (double v : k.translationPhase) boost::hash_combine(seed, v);
    boost::hash_combine(seed, k.text);
    return seed;
}

bool TextMaskCache::KeyEqual::operator()(const Key& a, const Key& b) const {
    return a.face == b.face && std::equal(std::begin(a.fontMatrix), std::end(a.fontMatrix), std::begin(b.fontMatrix)) &&
           a.antialias == b.antialias && a.fillRule == b.fillRule && a.tolerance == b.tolerance &&
           a.penPhase[0] == b.penPhase[0] && a.penPhase[1] == b.penPhase[1] &&
           a.translationPhase[0] == b.translationPhase[0] && a.translationPhase[1] == b.translationPhase[1] &&
           a.text == b.text;
}

bool TextMaskCache::usable(cairo_t* cr, Key& key) {
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    if (ctm.xx != 1.0 || ctm.yy != 1.0 || ctm.xy != 0.0 || ctm.yx != 0.0) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE && !replayedOntoImages(target)) return false;
    double scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (scaleX != 1.0 || scaleY != 1.0 || !isWhole(offsetX) || !isWhole(offsetY)) return false;
    {
        FontOptions mine, defaults;
        cairo_get_font_options(cr, mine.options);
        if (!cairo_font_options_equal(mine.options, defaults.options)) return false;
    }
    cairo_matrix_t fontMatrix;
    cairo_get_font_matrix(cr, &fontMatrix);
    key.fontMatrix[0] = fontMatrix.xx;
    key.fontMatrix[1] = fontMatrix.yx;
    key.fontMatrix[2] = fontMatrix.xy;
    key.fontMatrix[3] = fontMatrix.yy;
    key.face = cairo_get_font_face(cr);
    return true;
}

bool TextMaskCache::extents(cairo_t* cr, const char* text, cairo_text_extents_t& out) {
    Key key;
    if (!usable(cr, key)) return false;
    // cairo measures from the current point and may round glyph positions: the fractions of
    // the pen and of the translation are part of the key.
    double penX = 0, penY = 0, whole = 0;
    if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &penX, &penY);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    if (!std::isfinite(penX) || !std::isfinite(penY) || !std::isfinite(ctm.x0) || !std::isfinite(ctm.y0)) return false;
    key.penPhase[0] = fractionOf(penX, whole);
    key.penPhase[1] = fractionOf(penY, whole);
    key.translationPhase[0] = fractionOf(ctm.x0, whole);
    key.translationPhase[1] = fractionOf(ctm.y0, whole);
    key.text = text;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = measureIndex.find(key); found != measureIndex.end()) {
        measures.splice(measures.begin(), measures, found->second);
        out = found->second->second;
        return true;
    }
    cairo_text_extents(cr, text, &out);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return true;  // cairo's answer, not kept
    cairo_font_face_reference(key.face);
    measures.emplace_front(std::move(key), out);
    measureIndex.emplace(measures.front().first, measures.begin());
    if (measures.size() > maxMasks) {
        measureIndex.erase(measures.back().first);
        cairo_font_face_destroy(measures.back().first.face);
        measures.pop_back();
    }
    return true;
}

bool TextMaskCache::fill(cairo_t* cr, const char* text) {
    Placed placed;
    if (!place(cr, text, placed)) return false;
    if (placed.mask != nullptr) {
        // Whole-pixel device position: the mask is composited pixel for pixel.
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_mask_surface(cr, placed.mask, placed.x, placed.y);
        cairo_restore(cr);
        cairo_surface_destroy(placed.mask);
    }
    cairo_new_path(cr);
    return true;
}

bool TextMaskCache::place(cairo_t* cr, const char* text, Placed& placed) {
    Key key;
    if (!cairo_has_current_point(cr) || !usable(cr, key) || !holdsOnlyTheCurrentPoint(cr) || !clipsWholePixels(cr))
        return false;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    double penX = 0, penY = 0;
    cairo_get_current_point(cr, &penX, &penY);
    if (!std::isfinite(penX) || !std::isfinite(penY) || !std::isfinite(ctm.x0) || !std::isfinite(ctm.y0)) return false;
    // The pen and the translation split into whole pixels, which only move the mask, and
    // fractions, which shape it; the mask is rendered with the fractions alone.
    double wholePen[2], wholeTranslation[2];
    key.penPhase[0] = fractionOf(penX, wholePen[0]);
    key.penPhase[1] = fractionOf(penY, wholePen[1]);
    key.translationPhase[0] = fractionOf(ctm.x0, wholeTranslation[0]);
    key.translationPhase[1] = fractionOf(ctm.y0, wholeTranslation[1]);
    key.antialias = cairo_get_antialias(cr);
    key.fillRule = cairo_get_fill_rule(cr);
    key.tolerance = cairo_get_tolerance(cr);
    key.text = text;

    cairo_surface_t* surface = nullptr;
    int maskX = 0, maskY = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        auto found = index.find(key);
        if (found == index.end()) {
            const std::optional<Mask> rendered = render(key);
            if (!rendered) return false;  // the outlines are filled instead, and report what failed
            const Mask mask = *rendered;
            cairo_font_face_reference(key.face);
            entries.emplace_front(std::move(key), mask);
            found = index.emplace(entries.front().first, entries.begin()).first;
            totalBytes += mask.bytes;
            evictOverflow();
        } else {
            entries.splice(entries.begin(), entries, found->second);
        }
        const Mask& mask = entries.front().second;
        if (mask.surface != nullptr) surface = cairo_surface_reference(mask.surface);
        maskX = mask.x;
        maskY = mask.y;
    }

    placed.mask = surface;
    placed.x = wholePen[0] + wholeTranslation[0] + maskX;
    placed.y = wholePen[1] + wholeTranslation[1] + maskY;
    return true;
}

std::optional<TextMaskCache::Mask> TextMaskCache::render(const Key& key) {
    const auto setUp = [&key](cairo_t* c, double translateX, double translateY) {
        cairo_set_font_face(c, key.face);
        cairo_matrix_t fontMatrix;
        cairo_matrix_init(&fontMatrix, key.fontMatrix[0], key.fontMatrix[1], key.fontMatrix[2], key.fontMatrix[3], 0.0,
                          0.0);
        cairo_set_font_matrix(c, &fontMatrix);
        cairo_set_antialias(c, static_cast<cairo_antialias_t>(key.antialias));
        cairo_set_fill_rule(c, static_cast<cairo_fill_rule_t>(key.fillRule));
        cairo_set_tolerance(c, key.tolerance);
        cairo_translate(c, translateX, translateY);
        cairo_move_to(c, key.penPhase[0], key.penPhase[1]);
        cairo_text_path(c, key.text.c_str());
    };

    // The outline is made on an unbounded surface: on a bounded one cairo leaves out the glyphs
    // that lie more than ten em outside it, and a long text would end early. Its extents in
    // device pixels of the fractional placement, a pixel of margin around them for the
    // antialiased edges, give the mask; the same outline, in device coordinates, is filled into it.
    Mask mask;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> unbounded(
        cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr), &cairo_surface_destroy);
    Context outline(unbounded.get());
    setUp(outline.cr, key.translationPhase[0], key.translationPhase[1]);
    cairo_path_extents(outline.cr, &x1, &y1, &x2, &y2);
    cairo_user_to_device(outline.cr, &x1, &y1);
    cairo_user_to_device(outline.cr, &x2, &y2);
    cairo_identity_matrix(outline.cr);
    const std::unique_ptr<cairo_path_t, decltype(&cairo_path_destroy)> path(cairo_copy_path(outline.cr),
                                                                            &cairo_path_destroy);
    if (cairo_status(outline.cr) != CAIRO_STATUS_SUCCESS || path->status != CAIRO_STATUS_SUCCESS) return std::nullopt;
    if (!(x2 > x1 && y2 > y1) || !std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2) ||
        x2 - x1 > 32767 || y2 - y1 > 32767)
        return mask;  // no ink (or nothing an image holds)
    mask.x = static_cast<int>(std::floor(x1)) - 1;
    mask.y = static_cast<int>(std::floor(y1)) - 1;
    const int width = static_cast<int>(std::ceil(x2)) + 1 - mask.x;
    const int height = static_cast<int>(std::ceil(y2)) + 1 - mask.y;
    mask.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(mask.surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask.surface);
        return std::nullopt;
    }
    mask.bytes =
        static_cast<std::size_t>(cairo_image_surface_get_stride(mask.surface)) * static_cast<std::size_t>(height);
    Context c(mask.surface);
    cairo_set_antialias(c.cr, static_cast<cairo_antialias_t>(key.antialias));
    cairo_set_fill_rule(c.cr, static_cast<cairo_fill_rule_t>(key.fillRule));
    cairo_set_tolerance(c.cr, key.tolerance);
    // Whole pixels only: the outline's points keep their exact sub-pixel places.
    cairo_translate(c.cr, -mask.x, -mask.y);
    cairo_append_path(c.cr, path.get());
    cairo_fill(c.cr);
    cairo_surface_flush(mask.surface);
    if (cairo_status(c.cr) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask.surface);
        return std::nullopt;
    }
    return mask;
}

void TextMaskCache::release(std::pair<Key, Mask>& entry) {
    if (entry.second.surface != nullptr) cairo_surface_destroy(entry.second.surface);
    cairo_font_face_destroy(entry.first.face);
}

void TextMaskCache::evictOverflow() {
    while (entries.size() > 1 && (entries.size() > maxMasks || totalBytes > maxBytes)) {
        auto& last = entries.back();
        index.erase(last.first);
        totalBytes -= last.second.bytes;
        release(last);
        entries.pop_back();
    }
}

std::size_t TextMaskCache::size() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return entries.size();
}

std::size_t TextMaskCache::measureCount() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return measures.size();
}

std::size_t TextMaskCache::bytes() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return totalBytes;
}

void TextMaskCache::clear() {
    const std::lock_guard<std::mutex> lock(mutex);
    index.clear();
    for (auto& entry : entries) release(entry);
    entries.clear();
    totalBytes = 0;
    measureIndex.clear();
    for (auto& measure : measures) cairo_font_face_destroy(measure.first.face);
    measures.clear();
}

}  // namespace tarsel::glint
