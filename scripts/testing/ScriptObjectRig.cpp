/*
 * Builds a small circuit through the view's controller, then a Lua state whose globals are script
 * objects of its components. Running text, reading a global, wrapping and collecting each take the
 * script lock through the call context's lockProvider. The order of construction matters: creators
 * are registered and components placed before the state wraps them, and the state is closed before
 * the circuit goes.
 */
#include "scripts/testing/ScriptObjectRig.h"

#include <stdexcept>

#include "gui/ControllerMap.h"
#include "gui/GwlComponentFactory.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "processing/IModelController.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/objects/LuaGwlObjectFactory.h"
#include "scripts/objects/ScriptObjects.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/lua/LuaExecution.h"
#include "tarsel/lua/LuaState.h"

namespace gwl::scripts::testkit {

namespace {

using gui::components::GwlComponent;

// Goes from the node to its model processor, takes the first parameter and maps that back to its
// view object. The node must have been through addProcessor, which gives it the knobs; a missing
// parameter or knob throws, so a broken setup stops in the constructor.
std::shared_ptr<GwlComponent> firstKnobOf(gui::testkit::ShownCircuit& circuit,
                                          const std::shared_ptr<gui::components::GwlProcessorNode>& node) {
    processing::ModelObject::ParameterList parameters;
    gui::getModelObject<processing::IProcessor>(circuit.view(), node)->getParameters("*", parameters);
    if (parameters.empty()) throw std::logic_error("a Volume without parameters");
    auto knob = std::dynamic_pointer_cast<GwlComponent>(circuit.rig.map()->getViewObject(parameters[0]));
    if (!knob) throw std::logic_error("the Volume's first parameter has no knob");
    return knob;
}

}  // namespace

ScriptObjectRig::ScriptObjectRig() {
    objects::registerScriptObjectCreators();
    const auto view = circuit.view();
    const auto control = circuit.control();
    auto& factory = gui::components::GwlComponentFactory::instance(view);
    for (auto* node : {&volume1, &volume2}) {
        *node = std::dynamic_pointer_cast<gui::components::GwlProcessorNode>(
            factory.getProcessorCreator("internal.Volume")(view));
        if (!*node) throw std::logic_error("no Volume node");
        control->addProcessor(view, *node);
    }
    knob1 = firstKnobOf(circuit, volume1);
    knob2 = firstKnobOf(circuit, volume2);
    audio = std::dynamic_pointer_cast<gui::components::GwlConnection>(
        control->connect(view, volume1->getOutput(0), volume2->getInput(0)));
    link = std::dynamic_pointer_cast<gui::components::GwlConnection>(control->connect(view, knob1, knob2));
    // This knob comes from the factory without a parameter of its own, unlike knob1 and knob2,
    // which the controller made for the volumes.
    knob = std::dynamic_pointer_cast<GwlComponent>(factory.getParameterCreator()(view));
    if (!audio || !link || !knob) throw std::logic_error("the circuit of the script objects is incomplete");
    control->addKnob(view, knob);

    // An uncontended lock is taken at once without working out a deadline. Otherwise the wait is
    // bounded, and its end raises DeadLockException, so a stuck script fails a test instead of
    // hanging it.
    callContext.lockProvider = [this]() -> std::shared_ptr<void> {
        if (!scriptLock.try_lock()) {
            const auto deadline = std::chrono::steady_clock::now() +
                                  tarsel::com::lockTimeouts::Effective::of(tarsel::com::lockTimeouts::thirtySeconds);
            if (!scriptLock.try_lock_until(deadline))
                TARSEL_THROW(tarsel::com::DeadLockException, "PluginScriptCtrl: deadlock exception");
        }
        // The pointer owns no memory: its deleter unlocks scriptLock when the last copy goes, so a
        // caller holds the lock for as long as it keeps the result.
        return std::shared_ptr<void>(&scriptLock, [](void* lock) { static_cast<ScriptLock*>(lock)->unlock(); });
    };
    makeState();
}

void ScriptObjectRig::makeState() {
    state = createLuaState(true);
    // The context is bound to the new state before the script objects are prepared from it; after
    // a reload it would otherwise still refer to the closed one.
    callContext.state = state;
    callContext.owner = state;
    objects::prepareScriptObjects(callContext);
    run("gwl = {}");
    wrap("volume1", volume1);
    wrap("volume2", volume2);
    wrap("audio", audio);
    wrap("link", link);
    wrap("knob", knob);
}

// The lock is held from closing the old state until the new globals stand, so no other thread can
// enter in between. makeState takes it again through run and wrap, so scriptLock must allow
// repeated locking by one thread.
void ScriptObjectRig::reload() {
    const std::shared_ptr<void> held = callContext.lockProvider();
    state.reset();
    makeState();
}

std::vector<std::string> ScriptObjectRig::errorBoxes() {
    std::vector<std::string> texts;
    for (const auto& request : circuit.rig.circuit.dialogs().shown) texts.push_back(request.text);
    return texts;
}

ScriptObjectRig::~ScriptObjectRig() {
    // The state goes first, with every script object in it, while the circuit still stands.
    const std::shared_ptr<void> held = callContext.lockProvider();
    // Closing the state runs the finalizers of its objects, hence the lock. The local held is
    // released before the members are destroyed, so scriptLock still exists when it is unlocked.
    state.reset();
}

void ScriptObjectRig::run(const std::string& text) {
    const std::shared_ptr<void> held = callContext.lockProvider();
    tarsel::lua::executeLuaString(state.get(), text);
}

std::string ScriptObjectRig::errorOf(const std::string& text) {
    try {
        // Lua failures become text here; exceptions of other types pass on to the caller.
        run(text);
    } catch (const tarsel::lua::ExecutionFailed& e) {
        return e.what();
    }
    return "";
}

std::string ScriptObjectRig::global(const std::string& name) {
    const std::shared_ptr<void> held = callContext.lockProvider();
    return globalText(state.get(), name);
}

void ScriptObjectRig::wrap(const std::string& name, const std::shared_ptr<GwlComponent>& component) {
    const std::shared_ptr<void> held = callContext.lockProvider();
    const auto viewModelMap = map();
    tarsel::lua::runProtected(state.get(), [&](lua_State* L) {
        objects::pushScriptObjectOf(L, component, viewModelMap);
        lua_setglobal(L, name.c_str());
    });
}

void ScriptObjectRig::collect() {
    const std::shared_ptr<void> held = callContext.lockProvider();
    lua_gc(state.get(), LUA_GCCOLLECT, 0);
}

}  // namespace gwl::scripts::testkit
