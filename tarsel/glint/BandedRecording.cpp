/*
 * Cuts the wanted area, clipped to the image, into bands of rows, and replays the one shared list
 * onto the rows of whichever band is asked for.
 */
#include "tarsel/glint/BandedRecording.h"

#include <algorithm>

namespace tarsel::glint {

BandedRecording::BandedRecording(int w, int h, const PixelSpan& area, int bands) : width(w), height(h), list(w, h) {
    cut(area, bands);
}

void BandedRecording::restart(const PixelSpan& area, int bands) {
    list.reset();
    // Following does not outlast a restart: followDrawing must be called again for the next
    // drawing.
    following = false;
    cut(area, bands);
}

void BandedRecording::cut(const PixelSpan& area, int bands) {
    rows.clear();
    const PixelSpan wanted = PixelSpan::meet(area, PixelSpan{0, 0, width, height});
    if (wanted.empty() || !list.usable()) return;
    const int count = std::clamp(bands, 1, wanted.height());
    for (int i = 0; i < count; ++i) {
        // Each band's bottom is the next one's top, so rounding leaves no gap or overlap: 10 rows
        // in 3 bands give 0-3, 3-6 and 6-10. The product is widened to avoid int overflow.
        const int top = wanted.y0 + static_cast<int>(static_cast<long long>(wanted.height()) * i / count);
        const int bottom = wanted.y0 + static_cast<int>(static_cast<long long>(wanted.height()) * (i + 1) / count);
        rows.push_back(PixelSpan{wanted.x0, top, wanted.x1, bottom});
    }
}

PixelSpan BandedRecording::rowsOf(int band) const { return rows.at(static_cast<std::size_t>(band)); }

bool BandedRecording::replay(int band, const Pixels& onto) {
    if (!usable() || band < 0 || band >= bands() || !onto.data) return false;
    if (!following) list.finish();
    return list.replay(rows[static_cast<std::size_t>(band)], onto);
}

}  // namespace tarsel::glint
