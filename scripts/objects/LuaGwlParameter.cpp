/*
 * Binds a script object to a model parameter and runs Lua texts when its value changes. Reads and
 * writes cast the model object to IParameter on each call. Adding a listener stores its text in
 * the object and also subscribes a callback to the parameter. The callback either runs its own
 * text at once or, on the audio thread, requests the shared refresh mark, whose tick runs all the
 * stored texts.
 */
#include "scripts/objects/LuaGwlParameter.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "scripts/objects/LuaGwlObjectFactory.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/glint/components/RefreshMark.h"

namespace gwl::scripts::objects {

namespace {

using ParameterMethods =
    MethodList<ObjectMethod<LuaGwlParameterBase, "setValue", &LuaGwlParameterBase::setValue>,
               ObjectMethod<LuaGwlParameterBase, "getValue", &LuaGwlParameterBase::getValue>,
               ObjectMethod<LuaGwlParameterBase, "addListener", &LuaGwlParameterBase::addListener>>;

/// How soon the GUI thread runs the listeners of changes made on the audio thread.
constexpr std::chrono::milliseconds audioListenerPeriod{10};

// Empty when the model object is no IParameter. Callers treat that as "no parameter": setValue
// does nothing, getValue gives 0 and addListener registers nothing.
std::shared_ptr<processing::IParameter> parameterOf(const LuaGwlObject& object) {
    return std::dynamic_pointer_cast<processing::IParameter>(object.getModelObject());
}

}  // namespace

void LuaGwlParameterBase::registerFunctions(lua_State* L, int index) {
    LuaGwlObject::registerFunctions(L, index);
    ParameterMethods::registerIn(L, index, this);
}

void LuaGwlParameterBase::unregisterFunctions(lua_State* L) {
    ParameterMethods::unregister(getUID());
    LuaGwlObject::unregisterFunctions(L);
}

LuaGwlParameter::LuaGwlParameter() = default;

// Defined here, where RefreshMark is a complete type. The header only forward-declares it, and the
// unique_ptr member needs the full type to delete the mark.
LuaGwlParameter::~LuaGwlParameter() = default;

void LuaGwlParameter::setValue(lua_State* L, float value) {
    guardedCall(L, "", "unknown error", [&] {
        if (const auto parameter = parameterOf(*this)) parameter->setValue(value);
    });
}

float LuaGwlParameter::getValue(lua_State* L) {
    return guardedCall(L, "", "unknown error", [&] {
        const auto parameter = parameterOf(*this);
        return parameter ? parameter->getValue() : 0.0f;
    });
}

void LuaGwlParameter::addListener(lua_State* L, const std::string& text) {
    guardedCall(L, "", "unknown error", [&] {
        const auto parameter = parameterOf(*this);
        if (!parameter || !parameter->getValueChangedSender()) return;
        // Weak, because the object owns the mark and the mark's callback holds this pointer. A
        // shared pointer would form a cycle and keep the object alive for good.
        const std::weak_ptr<LuaGwlParameter> self = std::static_pointer_cast<LuaGwlParameter>(shared_from_this());
        tarsel::glint::RefreshMark::Handle handle;
        {
            std::lock_guard<std::mutex> guard(listenerMutex);
            // One mark serves all listeners of the object. With texts A and B, one change on the
            // audio thread requests the same mark twice, and its tick runs both A and B.
            if (!mark) {
                mark = std::make_unique<tarsel::glint::RefreshMark>(audioListenerPeriod, [self] {
                    if (const auto alive = self.lock()) alive->runListeners();
                });
            }
            // Stored before the callback is subscribed, so a change arriving right after the
            // subscription already finds the text. Adding the same text twice stores it twice, and
            // it then runs twice.
            listenerTexts.push_back(text);
            handle = mark->handle();
        }
        // The audio thread copies nothing and takes no lock here: it only sets the mark.
        parameter->getValueChangedSender()->addTrackedValueChangedListener(
            [entry = stateEntry(), text, handle](void*, const float&) {
                // The callback works only on its own copies of the state entry, the text and the
                // handle. It reads neither the text list nor the mark pointer, both of which are
                // handled under listenerMutex.
                if (tarsel::com::audioHandoff::onAudioThread())
                    handle.request();
                else
                    runListener(entry, text);
            },
            self);
    });
}

// Copies the texts under the lock and runs them after its release. A listener text may itself call
// addListener on this object, which takes the same non-recursive mutex. Copying can throw, for
// instance when memory runs out, and then this round is skipped.
void LuaGwlParameter::runListeners() noexcept {
    std::vector<std::string> texts;
    try {
        std::lock_guard<std::mutex> guard(listenerMutex);
        texts = listenerTexts;
    } catch (...) {
        return;
    }
    for (const std::string& text : texts) runListener(stateEntry(), text);
}

void LuaGwlParameter::runListener(const ScriptStateEntry& entry, const std::string& text) noexcept {
    try {
        // Held until the end of the try block, so the stack is restored before the state is given
        // back.
        const ScriptStateEntry::Held held = entry.enter();
        if (!held) return;
        lua_State* L = held.L;
        const int top = lua_gettop(L);
        // The text doubles as the chunk name. Its length is taken by strlen, so a text with an
        // embedded zero byte ends there, and mode "t" refuses precompiled chunks.
        const char* chars = text.c_str();
        // Failures of the listener's text are dropped; it runs again at the next change.
        if (luaL_loadbufferx(L, chars, std::strlen(chars), chars, "t") == LUA_OK) lua_pcall(L, 0, 0, 0);
        // A failed load or call leaves an error message on the stack. With a top of 3 it would
        // stand at 4, and this sets it back to 3.
        lua_settop(L, top);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gwl: a parameter listener of a script was not run: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "gwl: a parameter listener of a script was not run\n");
    }
}

// A throwing getViewObject is taken to mean that the parameter has no knob. The probe catches the
// exception itself, outside guardedCall, so that it selects the model object's name instead of
// becoming an error for the script.
std::string LuaGwlParameter::getName(lua_State* L) {
    bool hasView = true;
    try {
        getViewObject();
    } catch (...) {
        hasView = false;
    }
    if (hasView) return LuaGwlObject::getName(L);
    return guardedCall(L, "", "unknown error", [this] { return getModelObject()->getName(); });
}

std::string LuaGwlParameter::toString(lua_State* L) {
    std::string name = LuaGwlObject::toString(L);
    std::ostringstream value;
    // Default stream formatting keeps six significant digits: 0.123456789 is shown as 0.123457,
    // and 1.0 as 1.
    value << getValue(L);
    return name + " " + value.str();
}

std::shared_ptr<LuaGwlObject> LuaGwlParameter::create(lua_State* L, ModelPtr model, MapPtr map,
                                                      const std::string& typeId) {
    return makeScriptObject<LuaGwlParameter>(L, model, map, typeId, metatableName);
}

bool LuaGwlParameter::registerCreator() {
    return LuaGwlObjectFactory::instance().registerCreator(knobTypeId, creatorOf<LuaGwlParameter>(knobTypeId));
}

void LuaGwlParameter::pushParameters(lua_State* L, const LuaGwlObject& owner) {
    const ModelPtr model = owner.getModelObject();
    const MapPtr map = owner.getViewModelMap();
    processing::ModelObject::ParameterList parameters;
    model->getParameters("*", parameters);
    // Four slots are in use at the deepest point of the loop: the result table, the key, the
    // knob's table and the identity string.
    luaL_checkstack(L, 4, "parameters");
    lua_createtable(L, static_cast<int>(parameters.size()), 0);
    const int table = lua_gettop(L);
    lua_Integer key = 1;
    for (const auto& parameter : parameters) {
        lua_pushinteger(L, key++);
        // Has to leave exactly one value, the knob's table. The next lines rely on it: the
        // identity goes into the table at -2, and settable then pops key and knob, so each round
        // ends with the result table on top.
        create(L, parameter, map, knobTypeId);
        lua_pushlstring(L, owner.getUID().data(), owner.getUID().size());
        lua_setfield(L, -2, "__related");
        lua_settable(L, table);
    }
}

}  // namespace gwl::scripts::objects
