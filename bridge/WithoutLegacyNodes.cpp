// The 32-bit bridge hosts plug-ins through their implementations only: the first generation's
// plug-in nodes (processing/legacy) never exist in it, and it is built without them. The host
// callback still asks for such a node behind every effect; here it never finds one.
#include "processing/legacy/VSTPlugin2x.h"

namespace processing {

LegacyEffectInstances& legacyEffectInstances() {
    static LegacyEffectInstances none;
    return none;
}

// Reached only through a node found above.
void VSTPlugin::onAutomate(std::int32_t, float) {}
void VSTPlugin::onIOChanged() {}
void VSTPlugin::onSizeWindow(std::int32_t, std::int32_t) {}
bool VSTPlugin::sendMidiOut(tarsel::dsp::IMidiEvents*) { return false; }

}  // namespace processing
