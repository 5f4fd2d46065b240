/*
 * Exposes a processor node to scripts by joining two sides of it. Pins are read from the node's
 * view and translated to model objects through the view-model map, while parameters, plug-in
 * location and messages come from the model object. Methods that add pins or toggle the editor
 * first check the thread, then find the enclosing circuit view and go through its controller.
 * Methods returning NullType leave their result on the Lua stack.
 */
#include "scripts/objects/LuaGwlProcessor.h"

#include <stdexcept>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/ViewFactory.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlProcessorNode.h"
#include "processing/IPluginAdapter.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelObject.h"
#include "scripts/objects/LuaGwlIO.h"
#include "scripts/objects/LuaGwlObjectFactory.h"
#include "scripts/objects/LuaGwlParameter.h"
#include "scripts/objects/LuaGwlWindow.h"

namespace gwl::scripts::objects {

namespace {

using ProcessorMethods =
    MethodList<ObjectMethod<LuaGwlProcessorBase, "getInputs", &LuaGwlProcessorBase::getInputs>,
               ObjectMethod<LuaGwlProcessorBase, "getOutputs", &LuaGwlProcessorBase::getOutputs>,
               ObjectMethod<LuaGwlProcessorBase, "getParameters", &LuaGwlProcessorBase::getParameters>,
               ObjectMethod<LuaGwlProcessorBase, "getNumParameters", &LuaGwlProcessorBase::getNumParameters>,
               ObjectMethod<LuaGwlProcessorBase, "addInput", &LuaGwlProcessorBase::addInput>,
               ObjectMethod<LuaGwlProcessorBase, "addOutput", &LuaGwlProcessorBase::addOutput>,
               ObjectMethod<LuaGwlProcessorBase, "openCloseEditor", &LuaGwlProcessorBase::openCloseEditor>,
               ObjectMethod<LuaGwlProcessorBase, "getNumInputs", &LuaGwlProcessorBase::getNumInputs>,
               ObjectMethod<LuaGwlProcessorBase, "getNumOutputs", &LuaGwlProcessorBase::getNumOutputs>,
               ObjectMethod<LuaGwlProcessorBase, "getPluginLocation", &LuaGwlProcessorBase::getPluginLocation>,
               ObjectMethod<LuaGwlProcessorBase, "sendMessage", &LuaGwlProcessorBase::sendMessage>>;

constexpr const char* processorUnknownText = "unkown error";
constexpr const char* inputTypeId = "gwl.lua.io.Input";
constexpr const char* outputTypeId = "gwl.lua.io.Output";

// Null for a model object that is no plug-in. The const_cast is needed because dynamic_cast cannot
// remove const. The pointer owns nothing, so callers keep their shared pointer to the model in a
// local while they use it.
processing::IPluginAdapter* pluginOf(const processing::ModelObject& model) {
    return dynamic_cast<processing::IPluginAdapter*>(const_cast<processing::ModelObject*>(&model));
}

}  // namespace

void LuaGwlProcessorBase::registerFunctions(lua_State* L, int index) {
    LuaGwlObject::registerFunctions(L, index);
    ProcessorMethods::registerIn(L, index, this);
}

// Takes this class's methods out before the base's, the reverse of registration.
void LuaGwlProcessorBase::unregisterFunctions(lua_State* L) {
    ProcessorMethods::unregister(getUID());
    LuaGwlObject::unregisterFunctions(L);
}

// Never returns an empty pointer: a view object of another type throws, so callers use the node
// untested. They call it from within guardedCall.
std::shared_ptr<gui::components::GwlProcessorNode> LuaGwlProcessor::nodeView() const {
    auto node = std::dynamic_pointer_cast<gui::components::GwlProcessorNode>(getViewObject());
    if (!node) throw std::runtime_error("the view object is no processor node");
    return node;
}

// Pushes one table with the pins of the chosen side. The flag selects both the pin list and the
// script type id, which have to agree. A node with two inputs gives keys 1 and 2; a node without
// pins gives an empty table, not nil.
void LuaGwlProcessor::pushPins(lua_State* L, bool inputs) {
    const auto node = nodeView();
    const MapPtr map = getViewModelMap();
    const auto& pins = inputs ? node->getInputs() : node->getOutputs();
    luaL_checkstack(L, 4, "pins");
    lua_createtable(L, static_cast<int>(pins.size()), 0);
    // An absolute index, since the key and the pin object pushed in the loop shift every relative
    // one.
    const int table = lua_gettop(L);
    lua_Integer key = 1;
    for (const auto& pin : pins) {
        lua_pushinteger(L, key++);
        // Must push exactly one value, because settable below takes the top two as value and key.
        LuaGwlIO::create(L, map->getModelObject(pin), map, inputs ? inputTypeId : outputTypeId);
        lua_settable(L, table);
    }
}

Loki::NullType LuaGwlProcessor::getInputs(lua_State* L) {
    return guardedCall(L, "", processorUnknownText, [&] {
        pushPins(L, true);
        return Loki::NullType();
    });
}

Loki::NullType LuaGwlProcessor::getOutputs(lua_State* L) {
    return guardedCall(L, "", processorUnknownText, [&] {
        pushPins(L, false);
        return Loki::NullType();
    });
}

Loki::NullType LuaGwlProcessor::getParameters(lua_State* L) {
    return guardedCall(L, "", processorUnknownText, [&] {
        LuaGwlParameter::pushParameters(L, *this);
        return Loki::NullType();
    });
}

std::int32_t LuaGwlProcessor::getNumParameters(lua_State* L) {
    return guardedCall(L, "", processorUnknownText, [&] {
        processing::ModelObject::ParameterList parameters;
        // Uses the same "*" query as pushParameters, so the count matches the length of the table
        // from getParameters as long as the parameters do not change in between.
        getModelObject()->getParameters("*", parameters);
        return static_cast<std::int32_t>(parameters.size());
    });
}

// Leaves exactly one value on the stack on each normal return: the new pin's object, or nil when
// the node lies in no circuit view or the controller adds no pin. A script can thus test the
// result of addInput or addOutput for nil.
void LuaGwlProcessor::pushNewPin(lua_State* L, bool input, bool highlight) {
    const auto node = nodeView();
    const auto view = node->getFirstContainer<gui::components::GwlCircuidView>();
    if (!view) {
        lua_pushnil(L);
        return;
    }
    const auto control = gui::GwlControl::instance(view);
    const auto pin = input ? control->addInput(view, node, highlight) : control->addOutput(view, node, highlight);
    if (!pin) {
        lua_pushnil(L);
        return;
    }
    // The order matters: the controller has to create the pin first, because the model object is
    // looked up by that pin.
    const MapPtr map = getViewModelMap();
    LuaGwlIO::create(L, map->getModelObject(pin), map, input ? inputTypeId : outputTypeId);
}

Loki::NullType LuaGwlProcessor::addInput(lua_State* L, bool highlight) {
    // Components belong to the GUI thread; a timer or any other thread is refused, as the
    // view's methods refuse it, before any lock of a component is taken.
    requireComponentThread(L);
    return guardedCall(L, "", processorUnknownText, [&] {
        pushNewPin(L, true, highlight);
        return Loki::NullType();
    });
}

Loki::NullType LuaGwlProcessor::addOutput(lua_State* L, bool highlight) {
    // Stands before guardedCall and before nodeView, so a call from a wrong thread ends without
    // touching the node.
    requireComponentThread(L);
    return guardedCall(L, "", processorUnknownText, [&] {
        pushNewPin(L, false, highlight);
        return Loki::NullType();
    });
}

void LuaGwlProcessor::openCloseEditor(lua_State* L) {
    // The same check as for adding pins, since the editor is also toggled through the circuit
    // controller.
    requireComponentThread(L);
    guardedCall(L, "", processorUnknownText, [&] {
        const auto node = nodeView();
        const auto view = node->getFirstContainer<gui::components::GwlCircuidView>();
        gui::GwlControl::instance(view)->openCloseEditor(view, node);
    });
}

// Counted from the node's view, the same list pushPins walks, so the number agrees with the table
// from getInputs while the pins stay unchanged.
std::int32_t LuaGwlProcessor::getNumInputs(lua_State* L) {
    return guardedCall(L, "", processorUnknownText,
                       [&] { return static_cast<std::int32_t>(nodeView()->getInputs().size()); });
}

std::int32_t LuaGwlProcessor::getNumOutputs(lua_State* L) {
    return guardedCall(L, "", processorUnknownText,
                       [&] { return static_cast<std::int32_t>(nodeView()->getOutputs().size()); });
}

std::string LuaGwlProcessor::getPluginLocation(lua_State* L) {
    return guardedCall(L, "", processorUnknownText, [&] {
        // The local shared pointer keeps the model object alive while the raw plug-in pointer is
        // in use.
        const ModelPtr model = getModelObject();
        processing::IPluginAdapter* plugin = pluginOf(*model);
        return plugin ? plugin->getLocation() : std::string();
    });
}

std::string LuaGwlProcessor::sendMessage(lua_State* L, const std::string& message) {
    return guardedCall(L, "", processorUnknownText, [&] {
        const ModelPtr model = getModelObject();
        processing::IPluginAdapter* plugin = pluginOf(*model);
        // The plug-in's answer goes back to the script as it is. An empty text can therefore mean
        // either an empty answer or a processor that is no plug-in.
        return plugin ? plugin->execute(message) : std::string();
    });
}

std::shared_ptr<LuaGwlObject> LuaGwlProcessor::create(lua_State* L, ModelPtr model, MapPtr map,
                                                      const std::string& typeId) {
    return makeScriptObject<LuaGwlProcessor>(L, model, map, typeId, metatableName);
}

// Builds a component type id first and converts that, so keys follow the same rule as components:
// "internal.Volume" becomes "gwl.gui.internal.Volume" and then "gwl.lua.internal.Volume".
// pushScriptObjectOf can find the creator only if both ways give the same id.
std::string LuaGwlProcessor::typeIdOfKey(const std::string& key) { return scriptTypeIdOf("gwl.gui." + key); }

bool LuaGwlProcessor::registerCreators() {
    std::vector<std::string> keys;
    // Takes the keys present at this moment. A key added to the view factory later gets no creator
    // from this call, so the view factory has to be filled first.
    gui::ViewFactory::instance().getKeys(keys);
    bool all = true;
    for (const std::string& key : keys) {
        const std::string id = typeIdOfKey(key);
        // A refused id does not stop the loop; the remaining keys are still registered. A second
        // call with the same keys adds nothing and returns false, whereas an empty key list
        // returns true.
        if (!LuaGwlObjectFactory::instance().registerCreator(id, creatorOf<LuaGwlProcessor>(id))) all = false;
    }
    return all;
}

}  // namespace gwl::scripts::objects
