// Circuits as a musician saves them with the editor open, for the tests that damage and load saved
// states: each is built in an editor rig's open view as the browser builds it (nodes made by the
// component factory, wired by the controller) and its chunk taken as the host takes it.
#pragma once

#include <string>
#include <vector>

namespace gwl::gui::testkit {

class EditorRig;

struct SavedCircuit {
    std::string name;
    std::string chunk;
};

/// The demonstration as the musician builds it in the rig's open view: entry → Volume → Volume →
/// exit, wired; its chunk, or an empty text when it could not be built.
std::string demonstrationChunk(EditorRig& rig);

/// The kinds of saved circuit a project holds, each built alone in the rig's open editor: the
/// demonstration, Debian's 3BandEQ between entry and exit (where it is installed), a Lua plug-in,
/// two processors in a packet, and every built-in kind beside a hosted plug-in and a Lua plug-in;
/// also the chunk fuzz target's seed saved with the editor open. A circuit that cannot be built
/// is left out and said so on standard error. The rig shows an empty circuit afterwards.
std::vector<SavedCircuit> savedCircuits(EditorRig& rig);

}  // namespace gwl::gui::testkit
