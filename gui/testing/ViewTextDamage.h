// Damage done to a view text as a damaged project file may hold it, for the campaigns that load
// damaged view texts: the text's tokens, a token replaced, a random mutant, and the campaign's size
// and seed as the environment gives them.
#pragma once

#include <time.h>

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace gwl::gui::testkit {

/// What one load may cost beyond the circuit's own: 64 MB of the process's peak memory, and a
/// second of processor time (ten where a sanitizer slows the code down). Processor time, so that
/// other programs on a busy machine do not count. ThreadSanitizer keeps several times the memory
/// it watches, and a plug-in library that a load opens again brings its shadow with it: its runs
/// leave the memory to the other builds.
#if defined(__SANITIZE_THREAD__)
inline constexpr long extraKilobytesAllowed = 1024L * 1024;
#else
inline constexpr long extraKilobytesAllowed = 64L * 1024;
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr double loadSecondsAllowed = 10.0;
#else
inline constexpr double loadSecondsAllowed = 1.0;
#endif
/// The processor time of a clock (CLOCK_THREAD_CPUTIME_ID, CLOCK_PROCESS_CPUTIME_ID) in seconds.
double processorSeconds(clockid_t clock);
/// The process's peak resident memory so far.
long peakKilobytes();

/// Where the blank-separated tokens of a text start and how long they are.
std::vector<std::pair<std::size_t, std::size_t>> tokensOf(const std::string& text);
/// The text with its token number `n` (from 1) replaced; the text itself when there is no such token.
std::string withToken(const std::string& text, std::size_t n, const std::string& value);
/// A damaged copy of a view text: a token replaced by a number that misleads the reader, a token
/// dropped, a span repeated, a byte changed, or the text cut, at a place the generator chooses.
std::string mutant(const std::string& text, std::mt19937& random);

/// How many damaged copies of each circuit: GRIDWELL_DAMAGE_CAMPAIGN=full for 5000, or a number;
/// `few` otherwise.
std::size_t campaignCopies(std::size_t few);
/// GRIDWELL_DAMAGE_SEED chooses the damage, so that campaigns run side by side damage differently.
std::mt19937::result_type campaignSeed();

}  // namespace gwl::gui::testkit
