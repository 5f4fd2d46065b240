/*
 * Fills the model factory once per process. The registration calls supply creators first, then the
 * key list is declared to the factory. Concurrent callers wait until the first has finished, so on
 * return the factory is ready.
 */
#include "processing/ModelTypeRegistry.h"

#include <mutex>

#include "processing/ModelFactory.h"
#include "processing/Plugin.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/interprocess/BridgedPlugin.h"
#include "processing/interprocess/Registration.h"
#include "processing/legacy/VSTPlugin2x.h"
#include "processing/pluginTypes/LuaImpl.h"

namespace gwl::processing {

// Keep new keys in byte order: '-' sorts before '.', so "internal-private.DCTester" precedes
// "internal.ADSRTrigger". The list is built on first use and the reference stays valid until
// static destruction.
const std::vector<std::string>& modelTypeKeys() {
    static const std::vector<std::string> keys = {
        "au.Plugin",
        "internal-private.DCTester",
        "internal.ADSRTrigger",
        "internal.InputStep",
        "internal.InputSwitch",
        "internal.MidiProcessor",
        "internal.OutputStep",
        "internal.OutputSwitch",
        "internal.Pan",
        "internal.PeakTracker",
        "internal.Volume",
        "interprocess.RemoteChReceiver",
        "legacy.VST2xPlugin",
        "lua.Plugin",
        "private_int.DCTester",
        "unknown-plugin.Plugin",
        "vst2x.Plugin",
        "vst3x.Plugin",
    };
    return keys;
}

void registerModelFactoryTypes() {
    static std::once_flag once;
    // An exception leaves the flag unset, and the next call runs every step again from the top.
    // Nothing called inside may call registerModelFactoryTypes itself, as it would wait on its own
    // flag.
    std::call_once(once, [] {
        ::processing::registerBuiltinProcessors();
        registerPluginNodes();
        ::processing::registerLegacyPluginNodes();
        registerBridgedPlugins();
        interprocess::registerInterprocessProcessors();
        registerLuaPlugin();

        // Whatever is still without a creator is known by its key all the same.
        ModelFactory& factory = ModelFactory::instance();
        for (const std::string& key : modelTypeKeys()) factory.declareKey(key);
    });
}

}  // namespace gwl::processing
