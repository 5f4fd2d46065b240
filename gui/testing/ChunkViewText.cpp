/*
 * Cuts a chunk at its view text, found as the second archive signature with a length in front of
 * it, and joins the pieces again around another text. The trailer is left off when cutting and
 * appended last when joining. `parts` is written once all checks have passed, so a false answer
 * leaves it as it was.
 */
#include "gui/testing/ChunkViewText.h"

#include <cctype>
#include <cstdlib>
#include <exception>

#include "processing/StateTrailer.h"

namespace gwl::gui::testkit {

bool splitViewText(std::string_view chunk, ChunkViewText& parts) {
    std::string_view archive;
    try {
        archive = processing::StateTrailer::archiveText(chunk);
    } catch (const std::exception&) {
        return false;
    }
    // The state archive's own signature comes first; the view text's is the next one.
    constexpr std::string_view signature = "22 serialization::archive";
    const std::size_t own = archive.find(signature);
    if (own == std::string_view::npos) return false;
    const std::size_t start = archive.find(signature, own + signature.size());
    if (start == std::string_view::npos || start < 2 || archive[start - 1] != ' ') return false;
    // Walks back from the blank: in "7 512 22 serialization::archive" `digits` stops at the 5, and
    // the length read is 512.
    std::size_t digits = start - 1;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(archive[digits - 1]))) --digits;
    if (digits == start - 1) return false;
    const unsigned long long length =
        std::strtoull(std::string(archive.substr(digits, start - 1 - digits)).c_str(), nullptr, 10);
    // strtoull gives its largest value for a number that does not fit, so that is refused here
    // too.
    if (length > archive.size() - start) return false;
    parts.before = std::string(archive.substr(0, digits));
    parts.text = std::string(archive.substr(start, length));
    parts.after = std::string(archive.substr(start + length));
    return true;
}

std::string chunkWithViewText(const ChunkViewText& parts, std::string_view text) {
    std::string chunk = parts.before + std::to_string(text.size()) + " ";
    chunk.append(text);
    chunk += parts.after;
    processing::StateTrailer::append(chunk);
    return chunk;
}

}  // namespace gwl::gui::testkit
