// The entry point of both plug-in builds: the VST plug-in main function, exported as
// "VSTPluginMain" and, for older hosts, as "main". The build chooses the synth flag and the
// unique identifier.
#include "gui/GridwellInstanceFactory.h"
#include "platform/vst2/PluginEntry.h"
#include "scripts/PluginScriptCtrl.h"

namespace {

using Wrapper = gwl::gui::GridwellWrapper<GRIDWELL_SYNTH != 0, tarsel::dsp::vst::fourCharacterCode(GRIDWELL_UNIQUE_ID)>;

AudioEffect* createEffectInstance(audioMasterCallback host) {
    // The instances' script controllers sit above the plug-in object, which makes them on demand.
    gwl::scripts::installScriptCtrlFactory();
    return gwl::gui::createEffectInstanceOf<Wrapper>(host);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
    return vst2::pluginMain(host, &createEffectInstance);
}

// Older hosts look for "main".
__attribute__((visibility("default"))) AEffect* main_entry(audioMasterCallback host) __asm__("main");
AEffect* main_entry(audioMasterCallback host) { return VSTPluginMain(host); }
}
