// The view text inside a plug-in's chunk, taken apart and put back: what tests and the view text's
// fuzz target change in a real chunk. The view text is a string of the state archive (its length,
// a blank, its bytes); the chunk may end with its trailer.
#pragma once

#include <string>
#include <string_view>

namespace gwl::gui::testkit {

struct ChunkViewText {
    /// The archive before the view text's length.
    std::string before;
    /// The view text's bytes.
    std::string text;
    /// The archive after the view text, without the trailer.
    std::string after;
};

/// The parts of a chunk saved with the editor open; false when no view text is found (or the
/// chunk's trailer does not match).
bool splitViewText(std::string_view chunk, ChunkViewText& parts);
/// The chunk with `text` in place of the view text, its length written again and the trailer
/// made again.
std::string chunkWithViewText(const ChunkViewText& parts, std::string_view text);

}  // namespace gwl::gui::testkit
