/*
 * Measures what a load costs in processor time and peak memory, and makes the damaged texts to
 * load. Both withToken and mutant find their places through tokensOf, whose offsets refer to the
 * unchanged text, so each makes its edit on a copy. Size and seed of a campaign come from the
 * environment, with defaults when unset.
 */
#include "gui/testing/ViewTextDamage.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace gwl::gui::testkit {

double processorSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux counts ru_maxrss in kilobytes. It is a high-water mark that never falls, so a load's
    // cost is the rise between a reading before it and one after.
    return usage.ru_maxrss;
}

// Only spaces and newlines separate tokens. "ab  7\n" gives (0, 2) and (4, 1): runs of blanks
// yield no empty tokens, and the trailing newline adds none.
std::vector<std::pair<std::size_t, std::size_t>> tokensOf(const std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\n') ++at;
        if (at > start) tokens.emplace_back(start, at - start);
    }
    return tokens;
}

std::string withToken(const std::string& text, std::size_t n, const std::string& value) {
    const auto tokens = tokensOf(text);
    // Zero has to be refused as well, since n - 1 would wrap around in the unsigned index below.
    if (n == 0 || n > tokens.size()) return text;
    std::string changed = text;
    changed.replace(tokens[n - 1].first, tokens[n - 1].second, value);
    return changed;
}

std::string mutant(const std::string& text, std::mt19937& random) {
    const auto tokens = tokensOf(text);
    // Returning here also covers the empty text, for which both size() - 1 bounds below would wrap
    // to a huge value.
    if (tokens.empty()) return text;
    std::uniform_int_distribution<std::size_t> anyToken(0, tokens.size() - 1), anyByte(0, text.size() - 1);
    static const char* const numbers[] = {"0",           "1",     "2",          "-1",         "7",
                                          "255",         "65535", "2147483647", "4294967295", "18446744073709551615",
                                          "-2147483648", "1e308", "nan"};
    std::string changed = text;
    // Six equally likely draws: 0 and 1 share the number replacement, which makes it twice as
    // frequent as each other damage.
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
        case 1: {
            const auto [at, length] = tokens[anyToken(random)];
            changed.replace(at, length,
                            numbers[std::uniform_int_distribution<std::size_t>(0, std::size(numbers) - 1)(random)]);
            break;
        }
        case 2: {
            const auto [at, length] = tokens[anyToken(random)];
            changed.erase(at, length);
            break;
        }
        case 3: {
            const std::size_t at = anyByte(random);
            // The repeated span is 1 to 64 bytes, cut at the end of the text: from byte 98 of 100
            // at most 2 are repeated.
            const std::size_t length = std::min<std::size_t>(text.size() - at, 1 + anyByte(random) % 64);
            changed.insert(at, text, at, length);
            break;
        }
        case 4: changed[anyByte(random)] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random)); break;
        // The new length is at most size() - 1, so a cut loses at least one byte and may leave
        // nothing.
        default: changed.resize(anyByte(random)); break;
    }
    return changed;
}

std::size_t campaignCopies(std::size_t few) {
    const char* size = std::getenv("GRIDWELL_DAMAGE_CAMPAIGN");
    if (!size) return few;
    if (std::string(size) == "full") return 5000;
    char* end = nullptr;
    const unsigned long copies = std::strtoul(size, &end, 10);
    // The whole value must be a number above zero: "200" gives 200, while "200x" and "0" fall back
    // to `few`.
    return end != size && *end == '\0' && copies > 0 ? copies : few;
}

std::mt19937::result_type campaignSeed() {
    const char* seed = std::getenv("GRIDWELL_DAMAGE_SEED");
    // With no seed set the fixed 78 makes runs repeatable; text that does not start with a number
    // counts as 0.
    return seed ? static_cast<std::mt19937::result_type>(std::strtoul(seed, nullptr, 10)) : 78;
}

}  // namespace gwl::gui::testkit
