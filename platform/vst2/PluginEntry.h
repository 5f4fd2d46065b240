// The plug-in main function both builds export ("VSTPluginMain", also "main"): it checks that a
// host answers the version request, then lets the instance factory make the effect.
#pragma once

#include "platform/vst2/AudioEffect.h"

namespace vst2 {

using EffectFactory = AudioEffect* (*)(audioMasterCallback host);

/// Null without a host, when the host answers no version, or when the factory makes no effect.
AEffect* pluginMain(audioMasterCallback host, EffectFactory factory);

}  // namespace vst2
