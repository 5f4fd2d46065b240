// The registration of the switches, the steps and the ADSR trigger with the model factory: for
// every key its creators and its archive registrars. The plug-in calls it at start, beside the
// registration of the other built-in processors, before the first object is created or a saved
// state is read. It may be called any number of times from any thread: the work is done once.
//
// Keys and what their creators make:
//   internal.ADSRTrigger   ADSRTrigger(host)
//   internal.InputSwitch   InputSwitch(host, N), N the type name's first number, 2 without one
//   internal.OutputSwitch  OutputSwitch(host, N), N the type name's second number, 2 without one
//   internal.InputStep     InputStep(host, N), as the input switch
//   internal.OutputStep    OutputStep(host, N), as the output switch
// A count of 0 or below, or above the largest channel count, is refused with
// tarsel::com::exceptions::IllegalArgumentException.
#pragma once

#include <memory>

#include "processing/IHostInfo.h"
#include "processing/ProcessAdapter.h"

namespace processing {

/// Registers the processors of this unit with the model factory, once per process.
void registerSwitchStepProcessors();

/// The creators, as the model factory calls them; each returns the new processor under a shared
/// pointer whose self pointer is set. `inputs` and `outputs` are the type name's two numbers (-1
/// when absent); an input-side processor takes the first, an output-side one the second.
std::shared_ptr<ProcessAdapter> createADSRTrigger(std::shared_ptr<IHostInfo> hostInfo);
std::shared_ptr<ProcessAdapter> createInputSwitch(std::shared_ptr<IHostInfo> hostInfo, int inputs, int outputs);
std::shared_ptr<ProcessAdapter> createOutputSwitch(std::shared_ptr<IHostInfo> hostInfo, int inputs, int outputs);
std::shared_ptr<ProcessAdapter> createInputStep(std::shared_ptr<IHostInfo> hostInfo, int inputs, int outputs);
std::shared_ptr<ProcessAdapter> createOutputStep(std::shared_ptr<IHostInfo> hostInfo, int inputs, int outputs);

}  // namespace processing
