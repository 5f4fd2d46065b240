/*
 * Binds the names a script may call to the virtual operations of LuaImplBase, one alias type per
 * host function. These types carry name and method at compile time, so registering and
 * unregistering are just two walks over type lists. Both walks pass the object's UID, which links
 * what one adds to what the other removes.
 */
#include "processing/pluginTypes/LuaImplBase.h"

#include "tarsel/lua/LuaRegisterFunction.h"

namespace gwl::processing {

namespace {

using B = LuaImplBase;
// The method pointer names a pure virtual member, so a call through it lands in the derived class:
// `M<"log", &B::log>` ends in LuaImpl::log. The string is the name scripts use, so changing it
// breaks existing scripts even though the C++ still compiles.
template <tarsel::lua::LuaName Name, auto Method>
using M = tarsel::lua::LuaMethod<LuaImplBase, Name, Method>;

using Log = M<"log", &B::log>;
using LogWarn = M<"logWarn", &B::logWarn>;
using LogErr = M<"logErr", &B::logErr>;
using LogTrace = M<"logTrace", &B::logTrace>;
using SendMidi = M<"sendMidi", &B::sendMidi>;
using GetChannel = M<"getChannel", &B::getChannel>;
using Fft = M<"fft", &B::fft>;
using SetChannel = M<"setChannel", &B::setChannel>;
using GetSamplePos = M<"getSamplePos", &B::getSamplePos>;
using GetBarStartPos = M<"getBarStartPos", &B::getBarStartPos>;
using GetPpqPos = M<"getPpqPos", &B::getPpqPos>;
using GetTimeSigNumerator = M<"getTimeSigNumerator", &B::getTimeSigNumerator>;
using GetTimeSigDenominator = M<"getTimeSigDenominator", &B::getTimeSigDenominator>;
using GetTempo = M<"getTempo", &B::getTempo>;
using TransportIsPlaying = M<"transportIsPlaying", &B::transportIsPlaying>;
using SetParameterValue = M<"setParameterValue", &B::setParameterValue>;
using SetParameterDisplay = M<"setParameterDisplay", &B::setParameterDisplay>;
using GetParameterValue = M<"getParameterValue", &B::getParameterValue>;
using GetParameterDisplay = M<"getParameterDisplay", &B::getParameterDisplay>;
using AddParameterListener = M<"addParameterListener", &B::addParameterListener>;
using RemoveParameterListener = M<"removeParameterListener", &B::removeParameterListener>;
using GetPersistUserData = M<"getPersistUserData", &B::getPersistUserData>;
using SetPersistUserData = M<"setPersistUserData", &B::setPersistUserData>;

}  // namespace

// The same `index` goes to four calls in a row, so a relative one stays right only while each call
// leaves the stack height unchanged.
void LuaImplBase::registerFunctions(lua_State* L, int index) {
    ALuaObject::registerFunctions(L, index);
    tarsel::lua::registerMethodGroup<Log, LogWarn, LogErr, LogTrace, SendMidi, GetChannel, Fft, SetChannel,
                                     GetSamplePos, GetBarStartPos>(L, index, this, UID);
    tarsel::lua::registerMethodGroup<GetPpqPos, GetTimeSigNumerator, GetTimeSigDenominator, GetTempo,
                                     TransportIsPlaying, SetParameterValue, SetParameterDisplay, GetParameterValue,
                                     GetParameterDisplay, AddParameterListener>(L, index, this, UID);
    // The groups hold 10, 10 and 3 functions. A new one must be added to a group here and to the
    // list in unregisterFunctions; the compiler doesn't compare them.
    tarsel::lua::registerMethodGroup<RemoveParameterListener, GetPersistUserData, SetPersistUserData>(L, index, this,
                                                                                                      UID);
}

// Needs no stack index, because the methods are found by type and the object by UID.
void LuaImplBase::unregisterFunctions(lua_State* L) {
    tarsel::lua::unregisterMethods<Log, LogWarn, LogErr, LogTrace, SendMidi, GetChannel, Fft, SetChannel, GetSamplePos,
                                   GetBarStartPos, GetPpqPos, GetTimeSigNumerator, GetTimeSigDenominator, GetTempo,
                                   TransportIsPlaying, SetParameterValue, SetParameterDisplay, GetParameterValue,
                                   GetParameterDisplay, AddParameterListener, RemoveParameterListener,
                                   GetPersistUserData, SetPersistUserData>(UID);
    // The base goes last, mirroring registerFunctions, where it goes first.
    ALuaObject::unregisterFunctions(L);
}

}  // namespace gwl::processing
