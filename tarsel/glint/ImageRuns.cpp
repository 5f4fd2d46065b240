#include "tarsel/glint/ImageRuns.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarsel::glint {

namespace {

/// Two channels (bits 0-7 and 16-23) of `x` times `a` / 255, rounded as pixman rounds.
inline std::uint32_t twoChannelsTimes(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ffu) * a + 0x800080u;
    t = (t + ((t >> 8) & 0xff00ffu)) >> 8;
    return t & 0xff00ffu;
}

/// Two channels summed, each saturated at 255.
inline std::uint32_t twoChannelsPlus(std::uint32_t x, std::uint32_t y) {
    std::uint32_t t = x + y;
    t |= 0x1000100u - ((t >> 8) & 0xff00ffu);
    return t & 0xff00ffu;
}

/// The premultiplied source pixel over the target pixel: s + d × (255 − alpha of s).
inline std::uint32_t over(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t ia = 255u - (s >> 24);
    const std::uint32_t low = twoChannelsPlus(twoChannelsTimes(d, ia), s & 0xff00ffu);
    const std::uint32_t high = twoChannelsPlus(twoChannelsTimes(d >> 8, ia), (s >> 8) & 0xff00ffu);
    return low | (high << 8);
}

#if defined(__SSE2__)
/// Four pixels at once, as pixman's SSE2 code composites them: the same products and sums.
inline __m128i overFour(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi16(0x0080), spread = _mm_set1_epi16(0x0101), full = _mm_set1_epi16(0x00ff);
    const auto alphas = [](__m128i wide) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    };
    const auto times = [&](__m128i x, __m128i a) {
        return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(x, a), round), spread);
    };
    const __m128i low = times(_mm_unpacklo_epi8(d, zero), _mm_xor_si128(alphas(_mm_unpacklo_epi8(s, zero)), full));
    const __m128i high = times(_mm_unpackhi_epi8(d, zero), _mm_xor_si128(alphas(_mm_unpackhi_epi8(s, zero)), full));
    return _mm_adds_epu8(s, _mm_packus_epi16(low, high));
}
#endif

void overRow(const std::uint32_t* from, std::uint32_t* onto, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaBits), alphaBits));
        if (opaque == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(onto + i), s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xffff) continue;
        __m128i* at = reinterpret_cast<__m128i*>(onto + i);
        _mm_storeu_si128(at, overFour(s, _mm_loadu_si128(at)));
    }
#endif
    for (; i < count; ++i) {
        const std::uint32_t s = from[i];
        if ((s >> 24) == 255u)
            onto[i] = s;
        else if (s != 0)
            onto[i] = over(s, onto[i]);
    }
}

bool argbImage(cairo_surface_t* s) {
    return s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
}

}  // namespace

ImageRuns ImageRuns::of(cairo_surface_t* image) {
    ImageRuns made;
    if (!argbImage(image)) return made;
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    if (!data) return made;
    const int stride = cairo_image_surface_get_stride(image);
    made.width = cairo_image_surface_get_width(image);
    made.height = cairo_image_surface_get_height(image);
    for (int y = 0; y < made.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        int x = 0;
        while (x < made.width) {
            while (x < made.width && row[x] == 0) ++x;
            if (x == made.width) break;
            const int start = x;
            int end = x;  // one past the last pixel drawn so far
            while (x < made.width) {
                if (row[x] != 0) {
                    end = ++x;
                } else if (x - end >= shortestGap) {
                    break;
                } else {
                    ++x;
                }
            }
            made.runs.push_back({y, start, end});
        }
    }
    return made;
}

std::size_t ImageRuns::pixels() const {
    std::size_t n = 0;
    for (const Run& r : runs) n += static_cast<std::size_t>(r.x1 - r.x0);
    return n;
}

bool ImageRuns::compositeOnto(cairo_surface_t* image, cairo_surface_t* target, int left, int top) const {
    return compositeOnto(image, target, left, top, PixelSpan::everything());
}

bool ImageRuns::compositeOnto(cairo_surface_t* image, cairo_surface_t* target, int left, int top,
                              const PixelSpan& within) const {
    if (!argbImage(target) || !argbImage(image) || cairo_image_surface_get_width(image) != width ||
        cairo_image_surface_get_height(image) != height)
        return false;
    // The image is read as it was when its runs were read (flushed then): a flush would cut it
    // from the snapshot that a recording of its paint keeps, which cairo then copies.
    cairo_surface_flush(target);
    const unsigned char* source = cairo_image_surface_get_data(image);
    unsigned char* pixels = cairo_image_surface_get_data(target);
    if (!source || !pixels) return false;
    const int sourceStride = cairo_image_surface_get_stride(image);
    const int stride = cairo_image_surface_get_stride(target);
    const int targetWidth = cairo_image_surface_get_width(target);
    const int targetHeight = cairo_image_surface_get_height(target);
    // What the image covers on the target, as 64-bit sums: a corner far out never wraps around.
    const long long x0 = std::max<long long>({0, left, within.x0}), y0 = std::max<long long>({0, top, within.y0});
    const long long x1 = std::min<long long>({targetWidth, static_cast<long long>(left) + width, within.x1});
    const long long y1 = std::min<long long>({targetHeight, static_cast<long long>(top) + height, within.y1});
    if (x0 >= x1 || y0 >= y1) return true;
    // Where run r lies on the target (its first pixel and count); false where it lies outside.
    const auto onTarget = [&](const Run& r, std::uint32_t*& out, long long& from, int& count) {
        const long long y = static_cast<long long>(top) + r.y;
        if (y < y0 || y >= y1) return false;
        from = std::max(x0, static_cast<long long>(left) + r.x0);
        const long long to = std::min(x1, static_cast<long long>(left) + r.x1);
        if (from >= to) return false;
        out = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride) + from;
        count = static_cast<int>(to - from);
        return true;
    };
    std::uint32_t* out = nullptr;
    long long from = 0;
    int count = 0;
    // The target's rows lie a stride apart, beyond what the processor fetches ahead by itself: all
    // the lines the runs touch are asked for first, so that their fetches overlap.
    for (const Run& r : runs)
        if (onTarget(r, out, from, count))
            for (int i = 0; i < count + 15; i += 16) __builtin_prefetch(out + std::min(i, count - 1), 1);
    for (const Run& r : runs) {
        if (!onTarget(r, out, from, count)) continue;
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(source + static_cast<std::ptrdiff_t>(r.y) * sourceStride) +
            (from - left);
        overRow(in, out, count);
    }
    cairo_surface_mark_dirty(target);
    return true;
}

}  // namespace tarsel::glint
