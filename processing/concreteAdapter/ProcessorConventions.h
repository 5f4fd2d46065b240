// What every built-in processor shares: its type key, how it is put under its shared pointer,
// how it reaches the host's facts, the handlers on its own parameters, the properties it
// announces, and the 1 s state lock of the processors whose state other threads change.
//
// Shape of a built-in processor:
//  - bases: ProcessAdapter first, then HasParameter / HasOutParameter as it offers or produces
//    parameters, com::Serializable, then the interfaces of the switches and steps;
//  - a working constructor (host info, plus the count N for switches and steps) and a default
//    constructor that exists only for loading and leaves every parameter slot empty;
//  - it names itself and its pins at construction;
//  - its handlers on its own parameters are held by ParameterHandler, connected once by the
//    creator after the object is under its shared pointer and again by loading;
//  - archive: class version 0, the ProcessAdapter base first, then its own fields; run-time state
//    (ramps, counters, delay lines) is rebuilt after loading, which also looks up the host facts.
#pragma once

#include <memory>
#include <utility>

#include "processing/IHostInfo.h"
#include "processing/PObject.h"
#include "processing/ProcessAdapter.h"
// The conventions' other parts, for code that takes them all at once.
#include "processing/concreteAdapter/Announcements.h"
#include "processing/concreteAdapter/BuiltinKeys.h"
#include "processing/concreteAdapter/ParameterHandler.h"
#include "processing/concreteAdapter/StateLock.h"

namespace processing {

/// Puts a new processor under a shared pointer, sets its self pointer before anything else sees
/// it, and returns it.
template <class T, class... Args>
std::shared_ptr<T> makeProcessor(Args&&... args) {
    return makePObject<T>(std::forward<Args>(args)...);
}

/// The host info of the adapter, or tarsel::com::exceptions::IllegalStateException
/// "Hostinfo == NULL" with the caller's file and line when the plug-in is gone.
std::shared_ptr<IHostInfo> requireHostInfo(const ProcessAdapter& adapter, const char* file, int line);
#define GWL_REQUIRE_HOST_INFO(adapter) ::processing::requireHostInfo((adapter), __FILE__, __LINE__)

}  // namespace processing
