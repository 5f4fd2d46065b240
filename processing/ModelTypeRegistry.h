// Everything the model factory can create, registered in one call that the plug-in makes at
// start, before the first object is created or a saved state is read.
//
// The keys (package "." name) and their creators:
//   unknown-plugin.Plugin, vst2x.Plugin, vst3x.Plugin, au.Plugin, lua.Plugin
//                                  text: the plug-in node for the location in the text
//   legacy.VST2xPlugin             text: the first-generation VST 2.x node
//   internal.Volume, internal.Pan, internal.PeakTracker, internal.ADSRTrigger,
//   internal.MidiProcessor         plain
//   internal.InputSwitch, internal.InputStep, internal.OutputSwitch, internal.OutputStep
//                                  indexed (pin count from the type name), then plain (2 pins)
//   internal-private.DCTester, private_int.DCTester
//                                  plain, one creator under two keys
//   interprocess.RemoteChReceiver  text: the receiver of the remote channel named by the text
//
// The plug-in nodes and the remote-channel receiver are registered by their own parts of the
// program: each adds one call to registerModelFactoryTypes (ModelTypeRegistry.cpp). Until it is
// there, its keys are known to the factory without a creator, and creating them gives
// "<typeName> no creator found".
#pragma once

#include <string>
#include <vector>

namespace gwl::processing {

/// Every key of the model factory, in byte order.
const std::vector<std::string>& modelTypeKeys();

/// Registers every creator and archive class with the model factory. Any number of calls from
/// any thread: the work is done once.
void registerModelFactoryTypes();

}  // namespace gwl::processing
