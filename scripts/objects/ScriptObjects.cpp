/*
 * Gives script objects their two preconditions: component creators, registered once per process,
 * and a lock-and-state entry, bound again for each context passed in.
 */
#include "scripts/objects/ScriptObjects.h"

#include <mutex>

#include "gui/ViewTypeRegistry.h"
#include "scripts/objects/LuaGwlConnection.h"
#include "scripts/objects/LuaGwlIO.h"
#include "scripts/objects/LuaGwlParameter.h"
#include "scripts/objects/LuaGwlParameterConnection.h"
#include "scripts/objects/LuaGwlProcessor.h"
#include "scripts/objects/ScriptStateEntry.h"

namespace gwl::scripts::objects {

void registerScriptObjectCreators() {
    static std::once_flag once;
    // Callers that arrive during the first registration wait here until it ends. If it throws, the
    // flag stays unset and the next call tries again.
    std::call_once(once, [] {
        gui::registerViewFactoryTypes();
        LuaGwlIO::registerCreators();
        LuaGwlConnection::registerCreator();
        LuaGwlParameterConnection::registerCreator();
        LuaGwlParameter::registerCreator();
        LuaGwlProcessor::registerCreators();
    });
}

void prepareScriptObjects(const LuaCallContext& context) {
    registerScriptObjectCreators();
    bindScriptStateEntry(context);
}

}  // namespace gwl::scripts::objects
