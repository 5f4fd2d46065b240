// The binding base of the Lua plug-in: the 23 host functions a script calls on its plug-in object
// (`gwl.plug`) as virtual operations, and their registration as native Lua functions each time the
// object is pushed into the script's state. What each function does is LuaImpl's.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <loki/NullType.h>

#include "tarsel/lua/ALuaObject.h"
#include "tarsel/lua/LuaTable.h"

namespace gwl::processing {

class LuaImplBase : public tarsel::lua::ALuaObject {
public:
    using Samples = tarsel::lua::LuaSequence<float>;

    /// The base's registrations, then the 23 host functions in three groups.
    void registerFunctions(lua_State* L, int index) override;
    /// Removes the object's identity from the 23 method tables.
    void unregisterFunctions(lua_State* L) override;

    // The host functions. Those without parameters after the state read their own arguments.
    virtual void log(lua_State* L) = 0;
    virtual void logWarn(lua_State* L) = 0;
    virtual void logErr(lua_State* L) = 0;
    virtual void logTrace(lua_State* L) = 0;
    virtual void sendMidi(lua_State* L) = 0;
    virtual tarsel::lua::LuaSequenceEx<float> getChannel(lua_State* L, std::int32_t channel) = 0;
    virtual std::pair<Samples, Samples> fft(lua_State* L) = 0;
    virtual void setChannel(lua_State* L) = 0;
    virtual double getSamplePos(lua_State* L) = 0;
    virtual double getBarStartPos(lua_State* L) = 0;
    virtual double getPpqPos(lua_State* L) = 0;
    virtual std::int32_t getTimeSigNumerator(lua_State* L) = 0;
    virtual std::int32_t getTimeSigDenominator(lua_State* L) = 0;
    virtual double getTempo(lua_State* L) = 0;
    virtual bool transportIsPlaying(lua_State* L) = 0;
    virtual void setParameterValue(lua_State* L, const std::string& name, float value) = 0;
    virtual void setParameterDisplay(lua_State* L, const std::string& name, const std::string& display) = 0;
    virtual float getParameterValue(lua_State* L, const std::string& name) = 0;
    virtual std::string getParameterDisplay(lua_State* L, const std::string& name) = 0;
    virtual void addParameterListener(lua_State* L, const std::string& name, const std::string& function) = 0;
    virtual void removeParameterListener(lua_State* L, const std::string& name, const std::string& function) = 0;
    /// Pushes the table itself.
    virtual Loki::NullType getPersistUserData(lua_State* L, const std::string& key) = 0;
    virtual void setPersistUserData(lua_State* L) = 0;
};

}  // namespace gwl::processing
