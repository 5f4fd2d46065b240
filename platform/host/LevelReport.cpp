/*
 * Measures each channel in one pass and turns the figures into report lines: format takes what
 * measure returns and calls decibels for the value beside each linear level.
 */
#include "platform/host/LevelReport.h"

#include <cmath>
#include <cstdio>

namespace gridwell::host {

std::vector<ChannelLevel> LevelReport::measure(const AudioData& audio) {
    std::vector<ChannelLevel> levels;
    levels.reserve(audio.channels.size());
    for (const auto& channel : audio.channels) {
        ChannelLevel level;
        double energy = 0.0;
        for (float v : channel) {
            // One NaN added to the energy would make the whole channel's RMS NaN.
            if (!std::isfinite(v)) {
                ++level.nonFinite;
                continue;
            }
            const double x = v;
            level.peak = std::max(level.peak, std::fabs(x));
            energy += x * x;
        }
        // Divides by all frames, so a skipped sample counts as silence: 1.0 and a NaN give
        // sqrt(1/2), about 0.707. An empty channel keeps 0 instead of dividing 0 by 0.
        if (!channel.empty()) level.rms = std::sqrt(energy / static_cast<double>(channel.size()));
        levels.push_back(level);
    }
    return levels;
}

std::string LevelReport::decibels(double linear) {
    // Written as a negation so that NaN ends here too, not in log10.
    if (!(linear > 0.0)) return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(linear));
    return text;
}

std::string LevelReport::format(const std::vector<ChannelLevel>& levels) {
    std::string out;
    for (size_t c = 0; c < levels.size(); ++c) {
        const ChannelLevel& l = levels[c];
        char line[160];
        std::snprintf(line, sizeof line, "  channel %zu: peak %.6f (%s), RMS %.6f (%s)", c + 1, l.peak,
                      decibels(l.peak).c_str(), l.rms, decibels(l.rms).c_str());
        out += line;
        if (l.nonFinite) out += ", " + std::to_string(l.nonFinite) + " samples not finite";
        out += '\n';
    }
    return out;
}

}  // namespace gridwell::host
