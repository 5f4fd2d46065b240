/*
 * Makes one effect through the given factory and hands its record to the host, turning a refusal
 * or an exception into null.
 */
#include "platform/vst2/PluginEntry.h"

#include <cstdio>
#include <exception>

namespace vst2 {

AEffect* pluginMain(audioMasterCallback host, EffectFactory factory) {
    if (!host || !factory) return nullptr;
    // No effect exists yet, so the request carries a null record.
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    AudioEffect* effect = nullptr;
    try {
        effect = factory(host);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Gridwell: no instance was created: %s\n", e.what());
        return nullptr;
    } catch (...) {
        std::fputs("Gridwell: no instance was created: unknown exception\n", stderr);
        return nullptr;
    }
    return effect ? effect->getAeffect() : nullptr;
}

}  // namespace vst2
