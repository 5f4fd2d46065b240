// The entry point of both plug-in builds. The plug-in object that answers the host is not built
// yet, so the entry says so and hands the host no effect.
#include <cstdio>

#include "platform/vst2/Vst2Abi.h"

extern "C" {

__attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    std::fputs("Gridwell: the plug-in object is not built yet; no effect is created.\n", stderr);
    return nullptr;
}

// Older hosts look for "main".
__attribute__((visibility("default"))) AEffect* main_entry(audioMasterCallback host) __asm__("main");
AEffect* main_entry(audioMasterCallback host) { return VSTPluginMain(host); }
}
