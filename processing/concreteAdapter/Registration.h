// The registration of the built-in processors with the model factory: for every key its creator
// and its archive registrars. The plug-in calls it at start, before the first object is created
// or a saved state is read (a static initialiser in a static library would be dropped by the
// linker). It may be called any number of times from any thread: the work is done once.
//
// Keys and what their creators make:
//   internal.Volume            Volume(host, 1.0), connected to its "Volume" parameter
//   internal.Pan               Pan(host)
//   internal.PeakTracker       PeakTracker(host)
//   internal.MidiProcessor     MidiProcessor(host)
//   internal-private.DCTester  DCTester(host), connected to its "Delay" parameter
//   private_int.DCTester       the same creator (older states name it so)
// and, through registerSwitchStepProcessors, the switches, the steps and the ADSR trigger.
// Processors whose pin count comes from the type name (switches, steps) register an indexed
// creator first and then the plain one, since a key with a plain creator refuses any further one.
#pragma once

#include <memory>

#include "processing/IHostInfo.h"
#include "processing/ProcessAdapter.h"

namespace processing {

/// Registers every built-in processor with the model factory, once per process.
void registerBuiltinProcessors();

/// The creators, as the model factory calls them: each returns the new processor under a shared
/// pointer whose self pointer is set, its parameter handlers connected.
std::shared_ptr<ProcessAdapter> createVolume(std::shared_ptr<IHostInfo> hostInfo);
std::shared_ptr<ProcessAdapter> createPan(std::shared_ptr<IHostInfo> hostInfo);
std::shared_ptr<ProcessAdapter> createPeakTracker(std::shared_ptr<IHostInfo> hostInfo);
std::shared_ptr<ProcessAdapter> createMidiProcessor(std::shared_ptr<IHostInfo> hostInfo);
std::shared_ptr<ProcessAdapter> createDCTester(std::shared_ptr<IHostInfo> hostInfo);

}  // namespace processing
