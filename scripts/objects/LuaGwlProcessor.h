// The script object of a processor node: a built-in processor or a plug-in of any kind. Besides
// the methods every component object has, it lists the node's pins and the processor's parameters
// as new script objects (keys 1 to n in the node's order), adds pins through the circuit
// controller, opens and closes a hosted plug-in's editor, and reports a plug-in's location and
// hands it a text message (a Lua plug-in runs the text as code). Built-in processors answer the
// location and messages with the empty text.
#pragma once

#include <cstdint>

#include "scripts/objects/LuaGwlObject.h"

namespace gwl::gui::components {
class GwlProcessorNode;
}

namespace gwl::scripts::objects {

class LuaGwlProcessorBase : public LuaGwlObject {
public:
    virtual Loki::NullType getInputs(lua_State* L) = 0;
    virtual Loki::NullType getOutputs(lua_State* L) = 0;
    virtual Loki::NullType getParameters(lua_State* L) = 0;
    virtual std::int32_t getNumParameters(lua_State* L) = 0;
    virtual Loki::NullType addInput(lua_State* L, bool highlight) = 0;
    virtual Loki::NullType addOutput(lua_State* L, bool highlight) = 0;
    virtual void openCloseEditor(lua_State* L) = 0;
    virtual std::int32_t getNumInputs(lua_State* L) = 0;
    virtual std::int32_t getNumOutputs(lua_State* L) = 0;
    virtual std::string getPluginLocation(lua_State* L) = 0;
    virtual std::string sendMessage(lua_State* L, const std::string& message) = 0;

    void registerFunctions(lua_State* L, int index) override;
    void unregisterFunctions(lua_State* L) override;
};

class LuaGwlProcessor : public LuaGwlProcessorBase {
public:
    static constexpr const char* metatableName = "lua_processor";

    Loki::NullType getInputs(lua_State* L) override;
    Loki::NullType getOutputs(lua_State* L) override;
    Loki::NullType getParameters(lua_State* L) override;
    std::int32_t getNumParameters(lua_State* L) override;
    Loki::NullType addInput(lua_State* L, bool highlight) override;
    Loki::NullType addOutput(lua_State* L, bool highlight) override;
    void openCloseEditor(lua_State* L) override;
    std::int32_t getNumInputs(lua_State* L) override;
    std::int32_t getNumOutputs(lua_State* L) override;
    std::string getPluginLocation(lua_State* L) override;
    std::string sendMessage(lua_State* L, const std::string& message) override;

    static std::shared_ptr<LuaGwlObject> create(lua_State* L, ModelPtr model, MapPtr map, const std::string& typeId);
    /// One creator for every key the view factory holds now ("internal.Volume" gives
    /// "gwl.lua.internal.Volume"); ids registered already keep theirs. True when all were added.
    static bool registerCreators();
    /// The script type id of a view factory key.
    static std::string typeIdOfKey(const std::string& key);

private:
    std::shared_ptr<gui::components::GwlProcessorNode> nodeView() const;
    void pushPins(lua_State* L, bool inputs);
    void pushNewPin(lua_State* L, bool input, bool highlight);
};

}  // namespace gwl::scripts::objects
