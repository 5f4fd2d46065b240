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
//  - its handlers on its own parameters are held by ParameterHandler (below), connected once by the
//    creator after the object is under its shared pointer and again by loading;
//  - archive: class version 0, the ProcessAdapter base first, then its own fields; run-time state
//    (ramps, counters, delay lines) is rebuilt after loading, which also looks up the host facts.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <boost/signals2/connection.hpp>

#include "com/kexError/DeadlockPolicy.h"
#include "processing/IHostInfo.h"
#include "processing/PObject.h"
#include "processing/ProcessAdapter.h"
#include "processing/parameter/Parameter.h"

namespace processing {

namespace builtinKeys {
/// The package of the built-in processors and the package of the delay-compensation test device.
inline const std::string internalPackage = "internal";
inline const std::string privatePackage = "internal-private";

/// "package.Name", the key under which the model factory makes an object.
inline std::string makeKey(const std::string& package, const std::string& name) { return package + "." + name; }
}  // namespace builtinKeys

/// Property names of the announcements the built-in processors make.
inline const std::string processDelayProperty = "process delay";
inline const std::string switchStateProperty = "switch state";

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

/// Announces a new latency as "process delay" with the pair (0, latency): the graph rebuilds
/// its order and delays on it.
void announceProcessDelay(ProcessAdapter& adapter, std::uint64_t latency);

/// Announces a change of the selected channel as "switch state": (side, old index) and (side,
/// new index), side true for the input-side processors.
void announceSwitchState(ProcessAdapter& adapter, bool inputSide, std::size_t oldIndex, std::size_t newIndex);

/// A processor's handler on one of its own parameters. The parameter may outlive the processor
/// (a parameter connection or the model may hold it), so the connection ends when this holder
/// goes: keep it as a member of the processor. Connecting again replaces the earlier connection.
class ParameterHandler {
public:
    template <class Owner>
    void connect(const std::shared_ptr<parameter::Parameter>& source, Owner* owner,
                 void (Owner::*handler)(void*, const float&)) {
        if (!source) {
            connection.disconnect();
            return;
        }
        connection = source->addValueChangedListener(
            [owner, handler](void* sender, const float& value) { (owner->*handler)(sender, value); });
    }
    void disconnect() { connection.disconnect(); }
    bool connected() const { return connection.connected(); }

private:
    boost::signals2::scoped_connection connection;
};

/// The state lock of the processors whose state other threads change while they process (the
/// switches and steps): a guarded lock with a deadline of 1 s that throws
/// com::kexError::DeadlockException "DeadlockException." with the site's file and line.
using StateMutex = std::timed_mutex;
#define GWL_STATE_LOCK(name, mutex) \
    TARSEL_TIMED_LOCK(name, mutex, ::tarsel::com::lockTimeouts::oneSecond, ::tarsel::com::LockFailure::Plugin)

}  // namespace processing
