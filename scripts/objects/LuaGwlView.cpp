/*
 * Turns method calls of a Lua view object into work on the circuit view that is current at the
 * time of the call. A call goes from the method table through the virtual methods of the base,
 * checks the thread, fetches the view and runs inside guardedCall, which makes C++ failures Lua
 * errors. Results go back through the view-model map: a component gives its model object, and the
 * object factory pushes a script object for it. Methods returning Loki::NullType leave their
 * result on the Lua stack themselves. In the other direction, view events and menu items enter the
 * Lua state through the stored entry, which registerFunctions has to set first.
 */
#include "scripts/objects/LuaGwlView.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <boost/regex.hpp>

#include "gui/ControllerMenus.h"
#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/ParameterKnobs.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlMenuLabel.h"
#include "gui/components/GwlNode.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/PlugViewRegistry.h"
#include "scripts/objects/LuaGwlIO.h"
#include "scripts/objects/LuaGwlListWindow.h"
#include "scripts/objects/LuaGwlObject.h"
#include "scripts/objects/LuaGwlObjectFactory.h"
#include "scripts/objects/LuaGwlParameter.h"
#include "scripts/objects/LuaGwlProcessor.h"
#include "scripts/objects/ScriptMenu.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/TypeName.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/events/ActionEvent.h"
#include "tarsel/lua/LuaConversion.h"
#include "tarsel/lua/LuaExecution.h"
#include "tarsel/lua/LuaState.h"

namespace gwl::scripts::objects {

namespace {

namespace glint = tarsel::glint::components;
namespace gc = gui::components;
using tarsel::com::exceptions::IllegalStateException;

using ViewMethods = MethodList<ObjectMethod<LuaGwlViewBase, "add", &LuaGwlViewBase::add>,
                               ObjectMethod<LuaGwlViewBase, "remove", &LuaGwlViewBase::remove>,
                               ObjectMethod<LuaGwlViewBase, "getObjects", &LuaGwlViewBase::getObjects>,
                               ObjectMethod<LuaGwlViewBase, "connect", &LuaGwlViewBase::connect>,
                               ObjectMethod<LuaGwlViewBase, "addKnob", &LuaGwlViewBase::addKnob>,
                               ObjectMethod<LuaGwlViewBase, "addHostKnob", &LuaGwlViewBase::addHostKnob>,
                               ObjectMethod<LuaGwlViewBase, "getLocation", &LuaGwlViewBase::getLocation>,
                               ObjectMethod<LuaGwlViewBase, "setLocation", &LuaGwlViewBase::setLocation>,
                               ObjectMethod<LuaGwlViewBase, "getSize", &LuaGwlViewBase::getSize>,
                               ObjectMethod<LuaGwlViewBase, "setSize", &LuaGwlViewBase::setSize>,
                               ObjectMethod<LuaGwlViewBase, "getEntry", &LuaGwlViewBase::getEntry>,
                               ObjectMethod<LuaGwlViewBase, "getExit", &LuaGwlViewBase::getExit>,
                               ObjectMethod<LuaGwlViewBase, "getByName", &LuaGwlViewBase::getByName>,
                               ObjectMethod<LuaGwlViewBase, "getByType", &LuaGwlViewBase::getByType>,
                               ObjectMethod<LuaGwlViewBase, "getSelectedObjects", &LuaGwlViewBase::getSelectedObjects>,
                               ObjectMethod<LuaGwlViewBase, "addViewListener", &LuaGwlViewBase::addViewListener>,
                               ObjectMethod<LuaGwlViewBase, "removeViewListener", &LuaGwlViewBase::removeViewListener>,
                               ObjectMethod<LuaGwlViewBase, "setMenu", &LuaGwlViewBase::setMenu>,
                               ObjectMethod<LuaGwlViewBase, "getContextObject", &LuaGwlViewBase::getContextObject>,
                               ObjectMethod<LuaGwlViewBase, "createListWindow", &LuaGwlViewBase::createListWindow>,
                               ObjectMethod<LuaGwlViewBase, "addToSelection", &LuaGwlViewBase::addToSelection>,
                               ObjectMethod<LuaGwlViewBase, "clearSelection", &LuaGwlViewBase::clearSelection>>;

constexpr const char* unknownError = "unknown error";
constexpr const char* unkownError = "unkown error";  // so spelled in some methods' texts
// This prefix and the bare text after it go to guardedCall as a pair: the first stands before a
// failure's own reason, the second serves when there is none.
constexpr const char* notAvailable = "view is not available: ";
constexpr const char* notAvailableBare = "view is not available";
constexpr const char* noEditorText = "get: editor == NULL";
constexpr const char* noViewText = "get: view == NULL";
// Compared with the __gwltype field of a table handed to add, and given to the objects that
// addKnob and addHostKnob push, so knobs made here carry the id that addTable accepts.
constexpr const char* knobTypeId = "gwl.lua.parameter.StdKnob";

/// A component's type id without its argument list and indices ("" for none that parses).
std::string plainTypeId(const std::string& typeId) {
    // Clearing the argument text and both indices makes components of one type compare equal,
    // however they were created or numbered.
    tarsel::com::TypeName type = tarsel::com::TypeName::parse(typeId);
    type.x = -1;
    type.y = -1;
    type.text.clear();
    return type.toString();
}

/// The circuit components of the pane, in its order.
std::vector<LuaGwlView::ComponentPtr> paneComponents(const LuaGwlView::ViewPtr& view) {
    // The pane hands out weak references, so each is locked here. Expired ones and those that are
    // no GwlComponent drop out, and the returned strong pointers keep the rest alive while the
    // caller works through them.
    std::vector<LuaGwlView::ComponentPtr> components;
    const std::shared_ptr<glint::AContainer> pane = view->getContentPane();
    if (!pane) return components;
    for (const auto& reference : pane->getComponents())
        if (auto component = std::dynamic_pointer_cast<gc::GwlComponent>(reference.lock()))
            components.push_back(std::move(component));
    return components;
}

/// The script type id of a component that has a script class, else "".
std::string scriptIdOf(const LuaGwlView::ComponentPtr& component) {
    if (!component || component->getTypeId().empty()) return {};
    // The translated id alone is not enough, since the factory may have no class for it. The empty
    // string then tells callers to push nil or to leave the component out.
    std::string id = scriptTypeIdOf(component->getTypeId());
    return LuaGwlObjectFactory::instance().canCreate(id) ? id : std::string();
}

// The result can be null, so the users of it test it before they ask for a model object.
std::shared_ptr<processing::IViewModelMap> mapOf(const LuaGwlView::ViewPtr& view) {
    return processing::getViewModelMapOfView(view);
}

/// The first pane component of kind T wrapped as a pin object under `typeId`, or nil.
template <class T>
void pushFirstPin(lua_State* L, const LuaGwlView::ViewPtr& view, const char* typeId) {
    // Exactly one value is pushed on each way out of this function, as getEntry and getExit return
    // whatever lies on top. Without a map no pin can be wrapped, hence nil.
    const auto map = mapOf(view);
    if (!map) {
        lua_pushnil(L);
        return;
    }
    for (const auto& component : paneComponents(view)) {
        // The first match in pane order wins; further pins of the same kind are not looked at.
        if (!std::dynamic_pointer_cast<T>(component)) continue;
        LuaGwlIO::create(L, map->getModelObject(component), map, typeId);
        return;
    }
    lua_pushnil(L);
}

}  // namespace

// ---- binding base ----------------------------------------------------------------------------

void LuaGwlViewBase::registerFunctions(lua_State* L, int index) {
    tarsel::lua::ALuaObject::registerFunctions(L, index);
    ViewMethods::registerIn(L, index, this);
}

void LuaGwlViewBase::unregisterFunctions(lua_State* L) {
    // Undoes registerFunctions in reverse order: the view's methods leave their tables by this
    // object's UID before the base class takes its own functions away.
    ViewMethods::unregister(getUID());
    tarsel::lua::ALuaObject::unregisterFunctions(L);
}

bool LuaGwlViewBase::isRegistered(const std::string& uid) { return ViewMethods::isRegistered(uid); }

// ---- creation and the view -----------------------------------------------------------------------

LuaGwlView::~LuaGwlView() = default;

std::shared_ptr<LuaGwlView> LuaGwlView::create(lua_State* L, gc::GridwellEditor* editor) {
    ViewSource source;
    // With a null editor the source stays an empty function, which getView reports with the same
    // text as an editor that has gone.
    if (editor) {
        // The editor's own event sender goes with the editor: once it has, the connection of this
        // listener (which does nothing) reads as cut, and the object knows the editor is gone.
        auto life = std::make_shared<boost::signals2::scoped_connection>(
            editor->tarsel::com::events::EventSender<gc::ViewIsReadyEvent>::addEventListener(
                [editor](void*, const gc::ViewIsReadyEvent&) { (void)editor; }));
        // The editor is held as a raw pointer, so the connection has to be tested before the
        // pointer is used. The connection sits behind a shared_ptr because a std::function needs
        // copyable captures and a scoped_connection cannot be copied; it is cut when the last copy
        // of the source goes.
        source = [editor, life]() -> ViewPtr {
            if (!life->connected()) TARSEL_THROW(IllegalStateException, noEditorText);
            return editor->getCurrentView();
        };
    }
    return create(L, std::move(source));
}

std::shared_ptr<LuaGwlView> LuaGwlView::create(lua_State* L, ViewSource source) {
    // Shared ownership from the start is required: connectViewListener and buildMenuEntry call
    // shared_from_this and weak_from_this on the object. The source is set before the push, so the
    // table never stands for an object without one.
    auto made = std::make_shared<LuaGwlView>();
    made->source = std::move(source);
    made->push(L, metatableName);
    return made;
}

void LuaGwlView::registerFunctions(lua_State* L, int index) {
    // Kept because view events and menu actions arrive later with no lua_State of their own;
    // onViewEvent and runMenuAction get into the state through this entry.
    entry = ScriptStateEntry::of(L);
    LuaGwlViewBase::registerFunctions(L, index);
}

LuaGwlView::ViewPtr LuaGwlView::getView() const {
    // Three failures are told apart: no source at all, a source that throws because its editor has
    // gone, and a live editor without a view. Callers therefore never see a null pointer, and the
    // strong pointer keeps the view alive for the length of their work.
    if (!source) TARSEL_THROW(IllegalStateException, noEditorText);
    ViewPtr view = source();
    if (!view) TARSEL_THROW(IllegalStateException, noViewText);
    return view;
}

LuaGwlView::ViewPtr LuaGwlView::getViewOrRaise(lua_State* L) const {
    // The thread is checked before the source is asked, since asking reaches into the editor.
    requireComponentThread(L);
    return guardedCall(L, notAvailable, notAvailableBare, [this] { return getView(); });
}

// ---- adding --------------------------------------------------------------------------------------

Loki::NullType LuaGwlView::add(lua_State* L) {
    requireComponentThread(L);
    return guardedCall(L, "", unknownError, [&] {
        // The argument on top of the stack decides: a table, then a string, then anything else.
        // The gettop tests come first because index -1 means nothing on an empty stack; in that
        // case nothing is pushed. lua_isstring is also true for numbers, so a number is taken as a
        // type name.
        if (lua_gettop(L) >= 1 && lua_istable(L, -1)) {
            // addTable has to leave the stack as it found it, with the table on top, or the copy
            // pushed next would be of something else.
            addTable(L);
            lua_pushvalue(L, -1);  // the caller gets its own table back
        } else if (lua_gettop(L) >= 1 && lua_isstring(L, -1)) {
            std::string typeName;
            tarsel::lua::readString(L, -1, typeName);
            addProcessor(L, typeName);  // its object goes on top, the result
        } else if (lua_gettop(L) >= 1) {
            lua_pushvalue(L, -1);  // nothing to add: the argument comes back
        }
        return Loki::NullType();
    });
}

void LuaGwlView::addProcessor(lua_State* L, const std::string& typeName) {
    const ViewPtr view = getView();
    const auto made = gc::GwlComponentFactory::instance(view).getProcessorCreator(typeName)(view);
    // One test covers both a creator that returned nothing and one that made a component of
    // another kind.
    const auto node = std::dynamic_pointer_cast<gc::GwlProcessorNode>(made);
    if (!node) throw std::runtime_error("creation of " + typeName + " failed.");
    // The node goes into the view through the controller first; only then is its model object
    // looked up and wrapped for the script.
    gui::GwlControl::instance(view)->addProcessor(view, node);
    const auto map = mapOf(view);
    if (!map) throw std::runtime_error("creation of " + typeName + " failed.");
    // The argument list and indices are stripped before the translation, so the script sees the id
    // of the type and not of this one instance.
    LuaGwlProcessor::create(L, map->getModelObject(node), map, scriptTypeIdOf(plainTypeId(node->getTypeId())));
}

void LuaGwlView::addTable(lua_State* L) {
    // Made absolute because the field pushed next would turn -1 into the field itself.
    const int table = lua_absindex(L, -1);
    lua_getfield(L, table, "__gwltype");
    // lua_type is stricter than lua_isstring here: a number in this field is refused instead of
    // being converted.
    if (lua_type(L, -1) != LUA_TSTRING) {
        // The field is popped before the throw, so the failure leaves no extra value on the stack.
        lua_pop(L, 1);
        throw std::runtime_error("unknown table type");
    }
    std::string type;
    tarsel::lua::readString(L, -1, type);
    lua_pop(L, 1);
    if (type != knobTypeId) throw std::runtime_error("cannot add " + type);
    addParameterKnob(L);
}

void LuaGwlView::addParameterKnob(lua_State* L) {
    const ViewPtr view = getView();
    const int table = lua_absindex(L, -1);
    // The field holds the UID of the object the parameter belongs to. findByUid turns it back into
    // that object, and a UID that finds none ends in the same error as a missing field.
    lua_getfield(L, table, "__related");
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        throw std::runtime_error("no related object found");
    }
    std::string related;
    tarsel::lua::readString(L, -1, related);
    lua_pop(L, 1);
    const std::shared_ptr<LuaGwlObject> owner = LuaGwlObject::findByUid(related);
    if (!owner) throw std::runtime_error("no related object found");
    // The table itself is the knob object, while the owner found above only supplies the component
    // that the new knob is made for.
    const std::shared_ptr<LuaGwlObject> knob = LuaGwlObject::getObjectFromTable(L, table);
    auto parameter = std::dynamic_pointer_cast<processing::IParameter>(knob->getModelObject());
    // The controller would make a knob of nothing.
    if (!parameter) throw std::runtime_error("the object is no parameter");
    // A parameter shows one knob at most: then nothing is made, and nothing is selected either.
    const ComponentPtr made = gui::parameterKnobs::createKnobForParameter(view, owner->getViewObject(), parameter);
    if (!made) throw std::runtime_error("cannot add the knob: the parameter shows one already");
    // A view without a selection still gets its knob; it is just not selected.
    if (const auto selection = view->getSelection()) {
        selection->add(made, tarsel::glint::Point2D(tarsel::glint::UNSET_VALUE, tarsel::glint::UNSET_VALUE));
        selection->setVisible(true);
    }
}

namespace {

/// The knob that `make` makes (a failure counts as none) added to the view, its parameter object
/// pushed; the Lua error "creation of knob failed." without one.
template <class Make>
void pushNewKnob(lua_State* L, const LuaGwlView::ViewPtr& view, Make make) {
    guardedCall(L, "", unknownError, [&] {
        LuaGwlView::ComponentPtr knob;
        try {
            // Whatever goes wrong while making the knob ends as a null pointer, so scripts get one
            // fixed text and not the reason. Failures after this step, such as those of addKnob,
            // keep their own text.
            knob = make();
        } catch (...) {
            knob = nullptr;  // counts as no knob
        }
        if (!knob) throw std::runtime_error("creation of knob failed.");
        gui::GwlControl::instance(view)->addKnob(view, knob);
        const auto map = mapOf(view);
        if (!map) throw std::runtime_error("creation of knob failed.");
        LuaGwlParameter::create(L, map->getModelObject(knob), map, knobTypeId);
    });
}

}  // namespace

Loki::NullType LuaGwlView::addKnob(lua_State* L) {
    const ViewPtr view = getViewOrRaise(L);
    // The maker is passed as a function and not as a finished knob, so that it runs inside
    // pushNewKnob's guard and a failure of the factory cannot leave as a bare C++ exception.
    pushNewKnob(L, view, [&] { return gc::GwlComponentFactory::instance(view).getParameterCreator()(view); });
    return Loki::NullType();
}

Loki::NullType LuaGwlView::addHostKnob(lua_State* L, std::int32_t index) {
    const ViewPtr view = getViewOrRaise(L);
    pushNewKnob(L, view, [&]() -> ComponentPtr {
        // Tested before the cast, which would turn -1 into 4294967295. A null knob makes
        // pushNewKnob raise "creation of knob failed."
        if (index < 0) return nullptr;
        return gc::GwlComponentFactory::instance(view).getHostParameterCreator()(view,
                                                                                 static_cast<std::uint32_t>(index));
    });
    return Loki::NullType();
}

// ---- removing and connecting ---------------------------------------------------------------------

void LuaGwlView::remove(lua_State* L) {
    // Fetched outside the try block, so a missing view or a wrong thread still raises an error;
    // only failures over the object itself are swallowed below.
    const ViewPtr view = getViewOrRaise(L);
    try {
        const std::shared_ptr<LuaGwlObject> object = LuaGwlObject::getObjectFromTable(L, -1);
        gui::GwlControl::instance(view)->removeComponents(view, object->getViewObject());
    } catch (void*) {
        // A Lua built as C++ raises its errors by throwing a pointer, and catch (void*) matches
        // any pointer to an object. Such an error must travel on to its protected call, so it may
        // not fall into the catch-all that follows.
        throw;
    } catch (...) {
        // A value that is no object, or one whose component has gone: nothing to remove.
    }
}

Loki::NullType LuaGwlView::connect(lua_State* L) {
    const ViewPtr view = getViewOrRaise(L);
    return guardedCall(L, "connecting failed: ", "connecting failed: unkown error", [&] {
        const auto map = mapOf(view);
        if (!map) throw std::runtime_error("no view-model map");
        // The stack is read from the top, so b is the last argument and a the one before it. For
        // connect(n1, n2) that gives b = n2 and a = n1, and the controller is called with n2
        // first.
        const auto b = std::dynamic_pointer_cast<gc::GwlNode>(LuaGwlObject::getObjectFromTable(L, -1)->getViewObject());
        const auto a = std::dynamic_pointer_cast<gc::GwlNode>(LuaGwlObject::getObjectFromTable(L, -2)->getViewObject());
        // Objects whose components are no nodes give nil and no error; a value that is no object
        // at all fails in getObjectFromTable and does raise one.
        if (!a || !b) {
            lua_pushnil(L);
            return Loki::NullType();
        }
        const ComponentPtr connection = gui::GwlControl::instance(view)->connect(view, b, a);
        // A connection that the controller did not make is null here, which pushObjectOrNil turns
        // into nil.
        pushObjectOrNil(L, connection, map);
        return Loki::NullType();
    });
}

// ---- lists -----------------------------------------------------------------------------------------

void LuaGwlView::pushObjectOrNil(lua_State* L, const ComponentPtr& component,
                                 const std::shared_ptr<processing::IViewModelMap>& map) {
    // Adds exactly one value to the stack if it returns; the calls that store or pass on that
    // value count on this.
    const std::string id = scriptIdOf(component);
    if (id.empty() || !map) {
        lua_pushnil(L);
        return;
    }
    const int top = lua_gettop(L);
    // A factory that reports failure may have left values behind, and one that reports success may
    // have pushed nothing. Both cases are brought back to the recorded top and answered with nil.
    if (!LuaGwlObjectFactory::instance().create(id, L, map->getModelObject(component), map) || lua_gettop(L) == top) {
        lua_settop(L, top);
        lua_pushnil(L);
    }
}

void LuaGwlView::pushObjects(lua_State* L, const std::vector<ComponentPtr>& components,
                             const std::shared_ptr<processing::IViewModelMap>& map) {
    // Room for the list, a key and a value, with one slot to spare.
    luaL_checkstack(L, 4, "objects");
    // The size only reserves space, so a cap of 1048576 loses nothing: a longer list grows as it
    // is filled. It also keeps the conversion to int in range.
    lua_createtable(L, static_cast<int>(std::min<std::size_t>(components.size(), 1u << 20)), 0);
    const int list = lua_gettop(L);
    lua_Integer k = 1;
    for (const auto& component : components) {
        // Decided before a key is used up, which keeps the list free of gaps. Of three components
        // where the second has no script class, the first lands at 1 and the third at 2.
        if (scriptIdOf(component).empty()) continue;
        lua_pushinteger(L, k++);
        pushObjectOrNil(L, component, map);
        lua_settable(L, list);
    }
}

Loki::NullType LuaGwlView::getObjects(lua_State* L) {
    requireComponentThread(L);
    return guardedCall(L, "", unkownError, [&] {
        // Called inside the guard with an empty prefix, so a missing view reads "get: view ==
        // NULL" here, without the "view is not available: " that getViewOrRaise adds.
        const ViewPtr view = getView();
        pushObjects(L, paneComponents(view), mapOf(view));
        return Loki::NullType();
    });
}

Loki::NullType LuaGwlView::getByName(lua_State* L, const std::string& name) {
    requireComponentThread(L);
    return guardedCall(L, "", unknownError, [&] {
        const ViewPtr view = getView();
        for (const auto& component : paneComponents(view)) {
            // The cast makes AComponent's getName the one that is looked up. The search ends at
            // the first component of that name: if it has no script class the answer is nil, even
            // when a later one shares the name.
            if (static_cast<const glint::AComponent&>(*component).getName() != name) continue;
            pushObjectOrNil(L, component, mapOf(view));
            return Loki::NullType();
        }
        lua_pushnil(L);
        return Loki::NullType();
    });
}

namespace {

/// The script's type pattern as a regular expression over whole type ids: "gwl.gui." and the
/// pattern, each "." literal and each "*" any (shortest) run.
boost::regex compileTypePattern(const std::string& pattern) {
    // The limit counts the script's own pattern, before the prefix and the escapes lengthen it:
    // 256 bytes pass, 257 are refused.
    if (pattern.size() > LuaGwlView::longestTypePattern)
        throw std::runtime_error("type pattern longer than " + std::to_string(LuaGwlView::longestTypePattern) +
                                 " bytes");
    std::string expression;
    // As an example, "a.*" becomes "gwl\.gui\.a\..*?". Only the dot and the star are translated.
    // Other characters keep their meaning in a regular expression, so "[ab]" stands for one of two
    // letters and an unclosed bracket makes the compilation below fail.
    for (const char c : std::string("gwl.gui.") + pattern) {
        if (c == '.')
            expression += "\\.";
        else if (c == '*')
            expression += ".*?";
        else
            expression += c;
    }
    try {
        return boost::regex(expression, boost::regex::perl);
    } catch (const std::exception& e) {
        throw std::runtime_error("unusable type pattern '" + pattern + "': " + e.what());
    }
}

// The original pattern is passed along for the error text only; the matching uses the compiled
// form.
bool matchesCompiled(const std::string& typeId, const boost::regex& compiled, const std::string& pattern) {
    try {
        // regex_match demands that the whole id fits, so "a" does not find "gwl.gui.ab", while
        // "a*" does.
        return boost::regex_match(plainTypeId(typeId), compiled);
    } catch (const std::exception& e) {
        // A match that takes too many steps: boost gives up instead of hanging.
        throw std::runtime_error("unusable type pattern '" + pattern + "': " + e.what());
    }
}

}  // namespace

bool LuaGwlView::matchesTypePattern(const std::string& typeId, const std::string& pattern) {
    // Compiles the pattern on each call, which suits a single question; getByType compiles once
    // and calls matchesCompiled for its loop.
    return matchesCompiled(typeId, compileTypePattern(pattern), pattern);
}

Loki::NullType LuaGwlView::getByType(lua_State* L, const std::string& pattern) {
    requireComponentThread(L);
    return guardedCall(L, "", unknownError, [&] {
        const ViewPtr view = getView();
        // Compiled ahead of the loop, so an unusable pattern is reported even when the pane is
        // empty.
        const boost::regex compiled = compileTypePattern(pattern);
        std::vector<ComponentPtr> matching;
        for (const auto& component : paneComponents(view))
            if (!component->getTypeId().empty() && matchesCompiled(component->getTypeId(), compiled, pattern))
                matching.push_back(component);
        pushObjects(L, matching, mapOf(view));
        return Loki::NullType();
    });
}

Loki::NullType LuaGwlView::getSelectedObjects(lua_State* L) {
    requireComponentThread(L);
    return guardedCall(L, "", unkownError, [&] {
        const ViewPtr view = getView();
        std::vector<ComponentPtr> members;
        // The selection holds weak references too: members that have gone, or are no GwlComponent,
        // are skipped. Without a selection the script gets an empty list, not nil.
        if (const auto selection = view->getSelection())
            for (const auto& member : selection->getSelected())
                if (auto component = std::dynamic_pointer_cast<gc::GwlComponent>(member.lock()))
                    members.push_back(std::move(component));
        pushObjects(L, members, mapOf(view));
        return Loki::NullType();
    });
}

void LuaGwlView::addToSelection(lua_State* L) {
    requireComponentThread(L);
    guardedCall(L, "", unknownError, [&] {
        const std::shared_ptr<LuaGwlObject> object = LuaGwlObject::getObjectFromTable(L, -1);
        const ViewPtr view = getView();
        const auto selection = view->getSelection();
        // Adding needs a selection to add to and fails without one, whereas clearSelection treats
        // a missing selection as already clear.
        if (!selection) throw std::runtime_error("the view has no selection");
        selection->getSelected().push_back(object->getViewObject());
        // The member was put straight into the selection's list, so the bounds have to be worked
        // out anew before the selection is shown.
        selection->updateBounds();
        selection->setVisible(true);
    });
}

void LuaGwlView::clearSelection(lua_State* L) {
    requireComponentThread(L);
    guardedCall(L, notAvailable, notAvailableBare, [&] {
        const auto selection = getView()->getSelection();
        if (selection) selection->clear();
    });
}

Loki::NullType LuaGwlView::createListWindow(lua_State* L) {
    requireComponentThread(L);
    return guardedCall(L, notAvailable, notAvailableBare, [&] {
        const ViewPtr view = getView();
        LuaGwlListWindow::create(L, view->getFirstContainer<glint::Window>());
        return Loki::NullType();
    });
}

// ---- entry, exit, place and size --------------------------------------------------------------

Loki::NullType LuaGwlView::getEntry(lua_State* L) {
    // Taken before the guard, so a missing view gets the "view is not available: " prefix; only
    // the search for the pin is reported without one.
    const ViewPtr view = getViewOrRaise(L);
    return guardedCall(L, "", unknownError, [&] {
        pushFirstPin<gc::GwlConcreteIO<gc::ioTypes::Entry>>(L, view, "gwl.lua.io.Entry");
        return Loki::NullType();
    });
}

Loki::NullType LuaGwlView::getExit(lua_State* L) {
    const ViewPtr view = getViewOrRaise(L);
    return guardedCall(L, "", unknownError, [&] {
        pushFirstPin<gc::GwlConcreteIO<gc::ioTypes::Exit>>(L, view, "gwl.lua.io.Exit");
        return Loki::NullType();
    });
}

FloatPair LuaGwlView::getLocation(lua_State* L) {
    const ViewPtr view = getViewOrRaise(L);
    return guardedCall(L, "", unknownError, [&] {
        const auto viewport = view->getViewport();
        // A view outside any viewport reports the origin instead of failing, and setLocation is
        // likewise silent for it.
        if (!viewport) return FloatPair(0.0f, 0.0f);
        const tarsel::glint::Point2D at = viewport->getViewPosition();
        return FloatPair(static_cast<float>(at.x()), static_cast<float>(at.y()));
    });
}

void LuaGwlView::setLocation(lua_State* L, float x, float y) {
    requireComponentThread(L);
    const ViewPtr view = getViewOrRaise(L);
    // A view position of NaN leaves nothing to see and nothing to click.
    if (!std::isfinite(x) || !std::isfinite(y))
        raiseObjectError(L, "invalid location: the coordinates must be finite numbers");
    guardedCall(L, "", unknownError, [&] {
        const auto viewport = view->getViewport();
        if (!viewport) return;
        // The viewport's lock is held while the position changes. It is a timed lock, so the wait
        // ends after the given timeout and the failure goes through guardedCall.
        TARSEL_TIMED_LOCK(guard, viewport->getLock(), tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        viewport->setViewPosition(tarsel::glint::Point2D(static_cast<double>(x), static_cast<double>(y)));
    });
}

FloatPair LuaGwlView::getSize(lua_State* L) {
    const ViewPtr view = getViewOrRaise(L);
    return guardedCall(L, "", unknownError, [&] {
        // The size is that of the first window around the view, not of the circuit, and 0 by 0
        // when there is none.
        const auto window = view->getFirstContainer<glint::Window>();
        if (!window) return FloatPair(0.0f, 0.0f);
        const tarsel::glint::Rectangle bounds = window->getWindowBounds();
        return FloatPair(static_cast<float>(bounds.width), static_cast<float>(bounds.height));
    });
}

void LuaGwlView::setSize(lua_State* L, float width, float height) {
    requireComponentThread(L);
    const ViewPtr view = getViewOrRaise(L);
    if (!std::isfinite(width) || !std::isfinite(height))
        raiseObjectError(L, "invalid size: the width and the height must be finite numbers");
    guardedCall(L, "", unknownError, [&] {
        // The view passes the size on to its window, the counterpart of the window bounds that
        // getSize reads.
        view->setWindowSize(tarsel::glint::Dimension(static_cast<double>(width), static_cast<double>(height)));
    });
}

// ---- events ----------------------------------------------------------------------------------------

void LuaGwlView::addViewListener(lua_State* L, const std::string& name) {
    requireComponentThread(L);
    guardedCall(L, "", unknownError, [&] {
        // Connected before the name is stored: without a view this throws, and no name is
        // recorded. The mutex is taken afterwards and covers just the insertion.
        connectViewListener(L);
        std::lock_guard<std::mutex> guard(listenerMutex);
        listenerNames.insert(name);
    });
}

void LuaGwlView::removeViewListener(lua_State*, const std::string& name) {
    // Needs neither the view nor the GUI thread, only the mutex. Names form a set, so one removal
    // undoes any number of additions, and an unknown name changes nothing. The handler stays
    // connected and returns early once no names are left.
    std::lock_guard<std::mutex> guard(listenerMutex);
    listenerNames.erase(name);
}

std::vector<std::string> LuaGwlView::listenerNamesNow() const {
    std::lock_guard<std::mutex> guard(listenerMutex);
    // Copied under the mutex and called without it. A listener may itself add or remove listeners,
    // and locking a std::mutex again on the same thread would not work. The order is that of an
    // unordered set, so listeners cannot count on it.
    return std::vector<std::string>(listenerNames.begin(), listenerNames.end());
}

void LuaGwlView::connectViewListener(lua_State*) {
    const ViewPtr current = getView();
    // getView never returns null, so an expired connectedView always differs from the current view
    // and leads to a new connection. Without this test a second listener name would connect the
    // handler twice and run each listener twice per event.
    if (connectedView.lock() == current) return;
    connectedView = current;
    // Held weakly, because a strong pointer inside the view's event list would keep this object
    // alive as long as the view.
    const std::weak_ptr<LuaGwlView> self = std::static_pointer_cast<LuaGwlView>(shared_from_this());
    current->viewEvents().addTrackedEventListener(
        [self](void*, const gc::GwlCircuidViewEvent& event) {
            if (const auto alive = self.lock()) alive->onViewEvent(event);
        },
        std::weak_ptr<tarsel::lua::ALuaObject>(weak_from_this()));
}

void LuaGwlView::onViewEvent(const gc::GwlCircuidViewEvent& event) {
    const char* text = nullptr;
    switch (event.kind) {
        case gc::GwlCircuidViewEvent::Added: text = "object added"; break;
        case gc::GwlCircuidViewEvent::BeforeSave: text = "on saving view state"; break;
        case gc::GwlCircuidViewEvent::PopupRequested: text = "requesting context menu"; break;
        default: return;
    }
    const std::vector<std::string> names = listenerNamesNow();  // a listener changes later events only
    // Leaves before the state is entered, so a view without listeners never waits for the script
    // lock.
    if (names.empty()) return;
    // A listener whose work sets off its own event (one that adds on every add) would nest without
    // end, and each level's C++ work finishes even after the script was stopped: events of a
    // listener's own run reach the listeners, those of their runs no longer.
    static thread_local int listenerDepth = 0;
    // With a limit of 2, an add made by the user runs the listeners at depth 0, an add made by one
    // of them at depth 1, and an add from that run arrives at depth 2 and is dropped. The counter
    // belongs to the thread and is shared by the view objects on it. Leave counts back down on
    // every way out, exceptions included.
    if (listenerDepth >= deepestListenerRun) return;
    ++listenerDepth;
    struct Leave {
        ~Leave() { --listenerDepth; }
    } leave;
    const ScriptStateEntry::Held held = entry.enter();  // its failure reaches the view's sender
    if (!held) return;
    lua_State* L = held.L;
    const int top = lua_gettop(L);
    try {
        std::shared_ptr<processing::IViewModelMap> map;
        std::string id;
        // Events without a component leave the id empty and the map null, and the listener then
        // gets nil as its second argument.
        if (event.component) {
            map = mapOf(getView());
            id = scriptIdOf(event.component);
        }
        // Errors raised outside the inner lua_pcall, while the arguments are being pushed for
        // instance, have no other protected call around them here.
        tarsel::lua::runProtected(L, [&](lua_State* S) {
            for (const auto& name : names) {
                lua_getglobal(S, name.c_str());
                lua_pushstring(S, text);
                if (!id.empty() && map)
                    pushObjectOrNil(S, event.component, map);
                else
                    lua_pushnil(S);
                // A name that is no longer a function fails in this call like any other listener
                // error. lua_pcall has already taken the function and its arguments, so only the
                // error message is left to pop and the next listener starts from the same stack.
                if (lua_pcall(S, 2, 0, 0) != LUA_OK) lua_pop(S, 1);  // a listener's failure is its own
            }
        });
    } catch (...) {
        // The rest of this event's listeners are skipped; nobody is told.
    }
    // Runs after success and failure alike, while the state is still held, so an event leaves
    // nothing on the script's stack.
    lua_settop(L, top);
}

// ---- the context menu ------------------------------------------------------------------------------

void LuaGwlView::setMenu(lua_State* L) {
    requireComponentThread(L);
    guardedCall(L, "", unknownError, [&] {
        // Built completely before it reaches the view: if an entry fails, the menu set earlier
        // stays in place.
        std::shared_ptr<glint::PopupMenu> menu = glint::PopupMenu::create(nullptr);
        const ScriptMenuBudget budget;
        if (lua_gettop(L) < 1 || !lua_istable(L, -1)) throw std::runtime_error("invalid value");
        // An absolute index is needed, as lua_next keeps a key and a value above the table.
        const int table = lua_absindex(L, -1);
        luaL_checkstack(L, 3, "menu");
        lua_pushnil(L);
        // Popping only the value leaves the key that lua_next continues from. Values that are no
        // tables are skipped, and entries appear in the order in which lua_next visits them. An
        // empty table gives an empty menu.
        while (lua_next(L, table) != 0) {
            if (lua_istable(L, -1)) buildMenuEntry(menu, L, lua_gettop(L), 0);
            lua_pop(L, 1);
        }
        getView()->setComponentPopupMenu(menu);
    });
}

void LuaGwlView::buildMenuEntry(const std::shared_ptr<glint::AContainer>& container, lua_State* L, int index,
                                int depth) {
    const std::weak_ptr<tarsel::lua::ALuaObject> owner = weak_from_this();
    addScriptMenuEntry(
        container, L, index, depth,
        [entry = entry, owner](const std::shared_ptr<glint::MenuItem>& item, const std::string& action) {
            // Tracked by this object: once its table is collected, the item is inert.
            item->actionEvents().addTrackedEventListener(
                [entry, action](void*, const glint::events::ActionEvent&) { runMenuAction(entry, action); }, owner);
        });
}

void LuaGwlView::runMenuAction(const ScriptStateEntry& entry, const std::string& action) noexcept {
    try {
        bool failed = false;
        std::string failure;
        {
            // If the state cannot be entered any more, the chosen item does nothing and no box
            // appears.
            const ScriptStateEntry::Held held = entry.enter();
            if (!held) return;
            lua_State* L = held.L;
            const int top = lua_gettop(L);
            try {
                tarsel::lua::runProtected(L, [&](lua_State* S) {
                    // The action text doubles as the chunk's name, so Lua's error messages quote
                    // the action they come from. The chunk gets no arguments and its results are
                    // dropped.
                    const char* text = action.c_str();
                    // Source text only: Lua does not check precompiled chunks.
                    if (luaL_loadbufferx(S, text, std::strlen(text), text, "t") != LUA_OK ||
                        lua_pcall(S, 0, 0, 0) != LUA_OK) {
                        // Only noted here, because the box may open only after the state has been
                        // released. The message is read while it is still on the stack, before
                        // settop below removes it.
                        failed = true;
                        failure = tarsel::lua::luaErrorText(S);
                    }
                });
            } catch (const std::exception& e) {
                // Failures that runProtected reports, and not the action's own error, end up in
                // the same box.
                failed = true;
                failure = e.what();
            }
            lua_settop(L, top);
        }
        // The box waits for the user: the state is free again meanwhile.
        if (failed) gc::showErrorMessage(action + " failed: " + failure);
    } catch (const std::exception& e) {
        // Reached when entering the state or showing the box throws. As the function is noexcept,
        // an exception that got out would end the program, so the failure is written to stderr.
        std::fprintf(stderr, "Gridwell: a menu action of a script was not run: %s\n", e.what());
    } catch (...) {
        gc::showErrorMessage(action + " failed: unkown reason");
    }
}

Loki::NullType LuaGwlView::getContextObject(lua_State* L) {
    requireComponentThread(L);
    return guardedCall(L, "", unknownError, [&] {
        const ViewPtr view = getView();
        ComponentPtr context;
        // The popup code leaves the clicked component in a client property of the view, boxed as a
        // weak pointer. With no property set, or a component deleted since, context stays null and
        // the script gets nil.
        if (tarsel::com::ArbitraryPtr box = view->getClientProperty(gui::controllerMenus::POPUP_CONTEXT_PROPERTY)) {
            std::weak_ptr<gc::GwlComponent> weak;
            tarsel::com::getValue(box, weak);
            context = weak.lock();
        }
        pushObjectOrNil(L, context, mapOf(view));
        return Loki::NullType();
    });
}

}  // namespace gwl::scripts::objects
