// What the view factory can make: the node view of every processor kind, registered in one call
// that the plug-in makes at start, before the first view is made or a view state is read or
// written. The order of the registrations is the order of the view classes in every saved view
// state, so it never changes:
//
//   vst2x.Plugin, vst3x.Plugin, au.Plugin, dx.Plugin, lua.Plugin, unknown-plugin.Plugin,
//   bridged-plugin.Plugin             the plug-in view (one class under seven keys)
//   internal.Volume, internal.Pan, internal.InputStep, internal.OutputStep, internal.InputSwitch,
//   internal.OutputSwitch, internal.ADSRTrigger, internal.PeakTracker, internal.MidiProcessor,
//   interprocess.RemoteChReceiver, internal-private.DCTester
//                                     one processor view each
//
// The same call installs the view classes into the plug-in object's saved state.
#pragma once

#include <string>

#include "gui/ViewFactory.h"
#include "gui/components/GwlConcreteProcessor.h"

namespace gwl::gui {

/// The plug-in view under its seven keys, in order; false at the first key that was taken (the
/// rest are not tried).
bool registerPluginViews();

/// The view of processor kind T under its package and name.
template <class T>
bool registerProcessorView() {
    const std::string key = std::string(T::packageName) + "." + T::typeName;
    return ViewFactory::instance().registerCreator<components::GwlConcreteProcessor<T>>(
        key, [] { return components::GwlConcreteProcessor<T>::create(); });
}

/// The plug-in views, then the eleven processor kinds, each only while every step before it
/// registered something new: a second run stops at the first key.
bool registerViewChain();

/// Runs the chain and installs the view classes into the saved state. Any number of calls from
/// any thread: the work is done once.
void registerViewFactoryTypes();

}  // namespace gwl::gui
