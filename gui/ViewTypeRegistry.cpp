/*
 * Fills the view factory in one fixed order and hands the saved state the functions that register
 * the view classes with its archives, all behind a once flag.
 */
#include "gui/ViewTypeRegistry.h"

#include <mutex>

#include "gui/ViewArchiveTypes.h"
#include "processing/ModelArchiveTypes.h"

namespace gwl::gui {

namespace registeredKinds = components::processorTypes;

bool registerPluginViews() {
    using PluginView = components::GwlConcreteProcessor<registeredKinds::Plugin>;
    const ViewCreator creator = [] { return PluginView::create(); };
    for (const char* key : {"vst2x.Plugin", "vst3x.Plugin", "au.Plugin", "dx.Plugin", "lua.Plugin",
                            "unknown-plugin.Plugin", "bridged-plugin.Plugin"})
        if (!ViewFactory::instance().registerCreator<PluginView>(key, creator)) return false;
    return true;
}

// The && chain fixes the order as well as the result: operands run from left to right and stop at
// the first false, so moving one would renumber the classes in saved states.
bool registerViewChain() {
    return registerPluginViews() && registerProcessorView<registeredKinds::Volume>() &&
           registerProcessorView<registeredKinds::Pan>() && registerProcessorView<registeredKinds::InStep>() &&
           registerProcessorView<registeredKinds::OutStep>() && registerProcessorView<registeredKinds::InSwitch>() &&
           registerProcessorView<registeredKinds::OutSwitch>() && registerProcessorView<registeredKinds::ADSR>() &&
           registerProcessorView<registeredKinds::PeakTracker>() &&
           registerProcessorView<registeredKinds::MIDIReceiver>() &&
           registerProcessorView<registeredKinds::RemoteChReceiver>() &&
           registerProcessorView<registeredKinds::DCTester>();
}

void registerViewFactoryTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerViewChain();
        // One function for each archive direction; the parameter type picks the overload of
        // registerViewTypes. They run later, when a state is written or read, and not during this
        // call.
        processing::installViewArchiveTypes(
            {[](boost::archive::text_oarchive& ar, int version) { registerViewTypes(ar, version); },
             [](boost::archive::text_iarchive& ar, int version) { registerViewTypes(ar, version); }});
    });
}

}  // namespace gwl::gui
