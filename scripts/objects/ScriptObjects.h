// The start of the circuit's script objects: the creators of every component kind registered with
// the script-object factory (after the view factory's own registrations, whose keys name the
// processor kinds), and a script controller's state made ready for script objects.
#pragma once

#include "scripts/LuaCallContext.h"

namespace gwl::scripts::objects {

/// Registers the view factory's types and then every script-object creator; later calls do
/// nothing.
void registerScriptObjectCreators();

/// registerScriptObjectCreators, then binds the context's state entry: script objects pushed into
/// that state run their menu actions and listeners under the context's lock.
void prepareScriptObjects(const LuaCallContext& context);

}  // namespace gwl::scripts::objects
