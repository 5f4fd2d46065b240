// The host functions of a Lua plug-in: what a script calls on `gwl.plug` (log, MIDI out, channels,
// FFT, time info, parameters and their listeners, persisted data). The rest of LuaImpl is in
// LuaImpl.cpp.
#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/LuaFft.h"
#include "processing/pluginTypes/LuaImpl.h"
#include "processing/pluginTypes/LuaImplParts.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/Exception.h"
#include "tarsel/dsp/TimeInfo.h"
#include "tarsel/lua/LuaException.h"

namespace gwl::processing {

using luaImplParts::integerAt;
using luaImplParts::textAt;

namespace {

/// A failure of a host function: the calling script gets its text as a Lua error.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

// Joins the arguments from stack index 2 on into one line and hands it to `writer`. Strings and
// numbers go in as text, other types as a word or "?", each followed by a space. The length is
// checked before each argument, so nothing more is added once the line is longer than
// `maxLogLineBytes`.
void LuaImpl::logMessage(lua_State* L, void (LuaImpl::*writer)(const std::string&)) {
    std::string message;
    const int top = lua_gettop(L);
    for (int i = 2; i <= top && message.size() <= maxLogLineBytes; ++i) {
        switch (lua_type(L, i)) {
            case LUA_TSTRING:
            case LUA_TNUMBER: message += textAt(L, i); break;
            case LUA_TTABLE: message += "table"; break;
            case LUA_TFUNCTION: message += "fucntion"; break;
            case LUA_TNIL: message += "nil"; break;
            default: message += "?"; break;
        }
        message += ' ';
    }
    (this->*writer)(message);
}

void LuaImpl::log(lua_State* L) { logMessage(L, &LuaImpl::logInfo); }
void LuaImpl::logWarn(lua_State* L) { logMessage(L, &LuaImpl::logWarning); }
void LuaImpl::logErr(lua_State* L) { logMessage(L, &LuaImpl::logError); }
void LuaImpl::logTrace(lua_State* L) {
    // The cast picks the overload that takes the text; this function has the same name.
    logMessage(L, static_cast<void (LuaImpl::*)(const std::string&)>(&LuaImpl::logTrace));
}

// Reads the table on top of the stack as a list of events, each a table with the fields
// "deltaFrames" and "data"; other keys are ignored. The whole list is built before the listeners
// are told, so a malformed event throws with nothing sent.
void LuaImpl::sendMidi(lua_State* L) {
    LUA_MAIN_LOCK(lock);
    if (!lua_istable(L, -1)) throw ScriptError("missing midi data argument");
    const std::int64_t count = tarsel::lua::luaLength(L, -1);
    if (count == 0) return;
    // The list and byte buffer are kept for the next call (the audio thread then allocates
    // nothing); a listener that sends again from inside the emission gets a list of its own.
    tarsel::dsp::DefaultMidiEvents local;
    tarsel::dsp::DefaultMidiEvents& list = midiOutDepth == 0 ? midiOut : local;
    std::vector<unsigned char> localBytes;
    std::vector<unsigned char>& bytes = midiOutDepth == 0 ? midiBytes : localBytes;
    list.clear();
    // Only a hint: the script decides what length the table reports, so the room asked for in
    // advance is capped at 4096 events. The loop below goes by what the table really holds.
    list.reserve(static_cast<std::int32_t>(std::min<std::int64_t>(count, 4096)));
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (!lua_istable(L, -1)) throw ScriptError("invalid midi event");
        tarsel::dsp::MidiEvent event;  // missing fields stay 0
        bytes.clear();
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            // The key's type is tested before `lua_tostring`, which would turn a number key into a
            // string in place and so confuse the next `lua_next`.
            if (lua_type(L, -2) == LUA_TSTRING) {
                const std::string key = lua_tostring(L, -2);
                if (key == "deltaFrames") {
                    if (lua_type(L, -1) != LUA_TNUMBER) throw ScriptError("invalid midimessage delta frames");
                    event.deltaFrames = integerAt(L, -1);
                } else if (key == "data") {
                    if (!lua_istable(L, -1)) throw ScriptError("invalid midi data");
                    const std::int64_t n = tarsel::lua::luaLength(L, -1);
                    if (n > 0) {
                        // At most the n bytes that "#" promised, whatever else the table holds.
                        const std::size_t limit = static_cast<std::size_t>(std::min<std::int64_t>(n, INT32_MAX));
                        lua_pushnil(L);
                        while (lua_next(L, -2) != 0) {
                            if (lua_type(L, -1) != LUA_TNUMBER) throw ScriptError("invalid midi data");
                            // Entries past the limit are still checked for their type but not
                            // stored. The clamp keeps the conversion to a 64-bit integer defined;
                            // after that only the low eight bits remain, so 300 becomes 44, -1
                            // becomes 255 and 1.9 becomes 1. A NaN comes out of the clamp as
                            // 9.0e18, whose low byte is 0.
                            if (bytes.size() < limit)
                                bytes.push_back(
                                    static_cast<unsigned char>(static_cast<std::uint32_t>(static_cast<std::int64_t>(
                                        std::max(-9.0e18, std::min(9.0e18, lua_tonumber(L, -1)))))));
                            lua_pop(L, 1);
                        }
                    }
                }
            }
            // Removes the value and leaves the key, from which `lua_next` goes on.
            lua_pop(L, 1);
        }
        event.size = static_cast<std::int32_t>(bytes.size());
        // Points into the shared byte buffer, which the next event clears and refills, so the
        // pointer holds only until then.
        event.data = bytes.empty() ? nullptr : bytes.data();
        list.addEvent(event);
        lua_pop(L, 1);
    }
    // Raised while the listeners run, so that a nested `sendMidi` leaves the list they are reading
    // alone. It has to come down on a throw as well, or every later call would use local buffers
    // and allocate again.
    ++midiOutDepth;
    try {
        MidiOutSender::notifyListeners(this, &list);
    } catch (...) {
        --midiOutDepth;
        throw;
    }
    --midiOutDepth;
}

// Scripts count channels from 1, so channel 1 is `inputs[0]`. The lower bound is tested before the
// cast to unsigned, which would turn -1 into a huge number.
tarsel::lua::LuaSequenceEx<float> LuaImpl::getChannel(lua_State*, std::int32_t channel) {
    if (!context.inputs) throw ScriptError("InChannels  not available. Call only within lcProcess.");
    if (channel < 1 || static_cast<std::uint64_t>(channel) > numInChannels)
        throw ScriptError("input " + std::to_string(channel) + " not available.");
    return tarsel::lua::LuaSequenceEx<float>(context.frames, context.inputs[channel - 1]);
}

void LuaImpl::setChannel(lua_State* L) {
    if (!context.outputs) throw ScriptError("OutChannels not available. Call only within lcProcess.");
    // Expects the channel number below the samples on the stack. Anything that is not a number
    // becomes -1 and is refused by the range check.
    const std::int32_t channel = lua_isnumber(L, -2) ? integerAt(L, -2) : -1;
    if (channel < 1 || static_cast<std::uint64_t>(channel) > numOutChannels)
        throw ScriptError("output " + std::to_string(channel) + " not available.");
    if (!lua_istable(L, -1)) return;
    // Stands on the block's own output pointer, so `fromLua` fills the output directly and nothing
    // has to be copied back.
    tarsel::lua::LuaSequenceEx<float> samples(context.frames, context.outputs[channel - 1]);
    try {
        samples.fromLua(L, -1);
    } catch (const tarsel::lua::OutOfBoundsEx&) {
        throw ScriptError("samples do not fit the block of " + std::to_string(context.frames) + " frames.");
    }
}

// The table on top of the stack supplies `re` and the one below it `im`. The shorter of the two
// sets the transform's length; if that is 0, the answer is two empty sequences.
std::pair<LuaImplBase::Samples, LuaImplBase::Samples> LuaImpl::fft(lua_State* L) {
    Samples re, im;
    if (!lua_istable(L, -1) || !lua_istable(L, -2)) throw ScriptError("arguments mismatch");
    const int top = lua_gettop(L);
    if (!re.fromLua(L, -1)) throw ScriptError("arguments mismatch");
    // Puts the stack back to its earlier height, so that -2 still means the second table whatever
    // the conversion left behind.
    lua_settop(L, top);
    if (!im.fromLua(L, -2)) throw ScriptError("arguments mismatch");
    lua_settop(L, top - 2);
    const std::size_t n = std::min(re.size(), im.size());
    if (n == 0) return {};
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 6 & 5 is 4. A length of
    // 1 would pass that test but is below the minimum of `luaFft`.
    if (n == 1 || (n & (n - 1)) != 0) throw ScriptError("fft numsamples(" + std::to_string(n) + ") != power of 2");
    luaFft(re.data(), im.data(), n);
    return {std::move(re), std::move(im)};
}

namespace {
// Asks the host for its time info with the `request` flags and lets `read` pick one field. Without
// a host or a time info the answer is the zero value of the type `read` returns: 0 or false.
template <class Read>
auto readTime(const std::shared_ptr<IHostInfo>& host, std::uint32_t request, Read read)
    -> decltype(read(std::declval<const tarsel::dsp::TimeInfo&>())) {
    if (!host) return {};
    const tarsel::dsp::TimeInfo* time = host->getTimeInfo(request);
    if (!time) return {};
    return read(*time);
}
}  // namespace

double LuaImpl::getSamplePos(lua_State*) {
    return readTime(getHostInfo(), 0, [](const tarsel::dsp::TimeInfo& t) { return t.samplePos; });
}
double LuaImpl::getBarStartPos(lua_State*) {
    return readTime(getHostInfo(), tarsel::dsp::TimeInfo::BarsValid,
                    [](const tarsel::dsp::TimeInfo& t) { return t.barStartPos; });
}
double LuaImpl::getPpqPos(lua_State*) {
    return readTime(getHostInfo(), tarsel::dsp::TimeInfo::PpqPos,
                    [](const tarsel::dsp::TimeInfo& t) { return t.ppqPos; });
}
std::int32_t LuaImpl::getTimeSigNumerator(lua_State*) {
    return readTime(getHostInfo(), tarsel::dsp::TimeInfo::TimeSigValid,
                    [](const tarsel::dsp::TimeInfo& t) { return t.timeSigNumerator; });
}
std::int32_t LuaImpl::getTimeSigDenominator(lua_State*) {
    return readTime(getHostInfo(), tarsel::dsp::TimeInfo::TimeSigValid,
                    [](const tarsel::dsp::TimeInfo& t) { return t.timeSigDenominator; });
}
double LuaImpl::getTempo(lua_State*) {
    return readTime(getHostInfo(), 0, [](const tarsel::dsp::TimeInfo& t) { return t.tempo; });
}
bool LuaImpl::transportIsPlaying(lua_State*) {
    return readTime(getHostInfo(), tarsel::dsp::TimeInfo::BarsValid, [](const tarsel::dsp::TimeInfo& t) {
        return (t.flags & tarsel::dsp::TimeInfo::TransportPlaying) != 0;
    });
}

// Throws for an unknown name. An entry that is found may still hold a null `parameter`, because
// `addParameterListener` creates entries for names that have none yet; callers therefore test the
// pointer.
LuaImpl::ParameterEntry& LuaImpl::findParameter(const std::string& parameterName) {
    auto found = parameterTable.find(parameterName);
    if (found == parameterTable.end()) throw ScriptError("parameter " + parameterName + " not found.");
    return found->second;
}

void LuaImpl::setParameterValue(lua_State*, const std::string& parameterName, float value) {
    // A copy of the pointer, not a reference into the table: it keeps the parameter alive through
    // `setValue` whatever happens to the entry meanwhile.
    std::shared_ptr<Parameter> parameter = findParameter(parameterName).parameter;
    if (parameter) parameter->setValue(value);
}

void LuaImpl::setParameterDisplay(lua_State*, const std::string& parameterName, const std::string& display) {
    std::shared_ptr<Parameter> parameter = findParameter(parameterName).parameter;
    if (!parameter) return;
    parameter->setDisplay(display);
    parameter->setValue(parameter->getValue());
}

float LuaImpl::getParameterValue(lua_State*, const std::string& parameterName) {
    const ParameterEntry& entry = findParameter(parameterName);
    // A name that so far has only listeners reads as 0, whereas an unknown name is an error.
    return entry.parameter ? entry.parameter->getValue() : 0.0f;
}

std::string LuaImpl::getParameterDisplay(lua_State*, const std::string& parameterName) {
    const ParameterEntry& entry = findParameter(parameterName);
    return entry.parameter ? entry.parameter->getDisplay() : std::string();
}

// Registers a script function by name, even for a parameter that does not exist yet. The limits on
// name length, number of entries and listeners per entry bound what a script can make the host
// store.
void LuaImpl::addParameterListener(lua_State*, const std::string& parameterName, const std::string& function) {
    if (parameterName.size() > maxParameterNameBytes || function.size() > maxParameterNameBytes)
        throw ScriptError("name longer than " + std::to_string(maxParameterNameBytes) + " bytes");
    auto found = parameterTable.find(parameterName);
    if (found == parameterTable.end()) {
        if (parameterTable.size() >= maxParameterEntries)
            throw ScriptError("more than " + std::to_string(maxParameterEntries) + " parameter names");
        found = parameterTable.try_emplace(parameterName).first;
    }
    // A function that is already registered passes even when the entry is full, so repeating a
    // registration is no error.
    if (!found->second.listeners.count(function) && found->second.listeners.size() >= maxParameterEntries)
        throw ScriptError("more than " + std::to_string(maxParameterEntries) + " listeners");
    found->second.listeners.insert(function);
}

// Unlike adding, removing something that is not there is an error. The entry stays after its last
// listener has gone and goes on counting towards `maxParameterEntries`.
void LuaImpl::removeParameterListener(lua_State*, const std::string& parameterName, const std::string& function) {
    auto found = parameterTable.find(parameterName);
    if (found == parameterTable.end()) throw ScriptError("parameter not found");
    if (found->second.listeners.erase(function) == 0) throw ScriptError("callback not found");
}

// Builds a table of the values stored under `key`, numbered from 1, and leaves it on the Lua
// stack; the returned null value carries nothing. An unknown key gives an empty table.
Loki::NullType LuaImpl::getPersistUserData(lua_State* L, const std::string& key) {
    lua_newtable(L);
    lua_Number index = 1;
    auto [first, last] = persistedUserData.equal_range(key);
    for (auto it = first; it != last; ++it) {
        lua_pushnumber(L, index++);
        // Pushed with its length, so a value with zero bytes inside comes back whole.
        lua_pushlstring(L, it->second.data(), it->second.size());
        lua_settable(L, -3);
    }
    return {};
}

// Replaces all values of the key below the table on the stack with the table's values; the table's
// own keys are not kept.
void LuaImpl::setPersistUserData(lua_State* L) {
    if (!lua_isstring(L, -2)) throw ScriptError("arguments mismatch");
    const std::string key = textAt(L, -2);
    auto [first, last] = persistedUserData.equal_range(key);
    // Gives back what the old values had been charged, key included for each one, and must do so
    // before the erase ends these iterators.
    for (auto it = first; it != last; ++it) persistedBytes -= it->first.size() + it->second.size();
    persistedUserData.erase(first, last);
    if (!lua_istable(L, -1)) throw ScriptError("arguments mismatch");
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // The data lives in the host's memory and in the saved state: it has a bound of its own.
        const std::size_t length = lua_isstring(L, -1) ? lua_rawlen(L, -1) : 0;
        // A string is charged its real length before it is copied, so an oversized one is refused
        // without a copy. Anything else is charged a flat 32 bytes for this check: with a key of 4
        // bytes, a string of 10 costs 14 and a number 36.
        const bool isString = lua_type(L, -1) == LUA_TSTRING;
        const std::size_t cost = key.size() + (isString ? length : 32);
        if (persistedBytes + cost > maxPersistedBytes)
            throw ScriptError("persisted user data larger than " + std::to_string(maxPersistedBytes) + " bytes");
        std::string value = lua_isstring(L, -1) ? textAt(L, -1) : std::string();
        // Counts the bytes really stored, the same sum that is subtracted on replacement, so the
        // total stays exact. The size is read before the move empties `value`.
        persistedBytes += key.size() + value.size();
        persistedUserData.emplace(key, std::move(value));
        lua_pop(L, 1);
    }
}

}  // namespace gwl::processing
