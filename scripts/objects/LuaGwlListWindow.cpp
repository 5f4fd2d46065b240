#include "scripts/objects/LuaGwlListWindow.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "scripts/objects/LuaGwlObject.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/SolidBorder.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/events/ActionEvent.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::scripts::objects {

namespace {

namespace glint = tarsel::glint::components;

using ListMethods =
    MethodList<ObjectMethod<LuaGwlListWindowBase, "add", &LuaGwlListWindowBase::add>,
               ObjectMethod<LuaGwlListWindowBase, "remove", &LuaGwlListWindowBase::remove>,
               ObjectMethod<LuaGwlListWindowBase, "getSelection", &LuaGwlListWindowBase::getSelection>,
               ObjectMethod<LuaGwlListWindowBase, "getNumElements", &LuaGwlListWindowBase::getNumElements>,
               ObjectMethod<LuaGwlListWindowBase, "getElementAt", &LuaGwlListWindowBase::getElementAt>,
               ObjectMethod<LuaGwlListWindowBase, "addButton", &LuaGwlListWindowBase::addButton>,
               ObjectMethod<LuaGwlListWindowBase, "addSelectionListener", &LuaGwlListWindowBase::addSelectionListener>,
               ObjectMethod<LuaGwlListWindowBase, "getSelectedIndex", &LuaGwlListWindowBase::getSelectedIndex>,
               ObjectMethod<LuaGwlListWindowBase, "removeElementAt", &LuaGwlListWindowBase::removeElementAt>>;

constexpr const char* listFailed = "failed: ";
constexpr const char* listFailedUnknown = "failed: unkown error";
constexpr const char* noList = "list not accessable";
constexpr const char* noButtons = "buttons not accessable";

}  // namespace

// ---- binding base ----------------------------------------------------------------------------

void LuaGwlListWindowBase::registerFunctions(lua_State* L, int index) {
    LuaGwlWindow::registerFunctions(L, index);
    ListMethods::registerIn(L, index, this);
}

void LuaGwlListWindowBase::unregisterFunctions(lua_State* L) {
    ListMethods::unregister(getUID());
    LuaGwlWindow::unregisterFunctions(L);
}

bool LuaGwlListWindowBase::isRegistered(const std::string& uid) { return ListMethods::isRegistered(uid); }

// ---- the list window ---------------------------------------------------------------------------

LuaGwlListWindow::~LuaGwlListWindow() {
    list.reset();
    buttonPane.reset();
    scrollPane.reset();
}

std::shared_ptr<LuaGwlListWindow> LuaGwlListWindow::create(lua_State* L, const std::shared_ptr<glint::Window>& parent) {
    auto made = std::make_shared<LuaGwlListWindow>();
    made->push(L, metatableName);
    made->createWindow(parent);
    return made;
}

void LuaGwlListWindow::createWindow(const std::shared_ptr<glint::Window>& parent) {
    LuaGwlWindow::createWindow(parent);
    const std::shared_ptr<glint::AContainer> content = getWindow()->getContentPane();
    list = glint::List<std::string>::create();
    scrollPane = glint::ScrollPane::create(list);
    scrollPane->setBorder(glint::SolidBorder::create());
    content->addImpl(scrollPane, -1, glint::BorderLayout::constraint(glint::BorderLayout::CENTER));
    createButtonPane();
    content->addImpl(buttonPane, -1, glint::BorderLayout::constraint(glint::BorderLayout::SOUTH));
}

std::shared_ptr<glint::Panel> LuaGwlListWindow::createButtonPane() {
    buttonPane = glint::Panel::create();  // a centred flow layout with gaps of 5 and 5
    return buttonPane;
}

LuaGwlListWindow::ListPtr LuaGwlListWindow::requireList() const {
    if (!list) throw std::runtime_error(noList);
    return list;
}

template <class Change>
void LuaGwlListWindow::changeOnGuiThread(Change change) {
    if (mayTouchComponentsHere()) return change();
    const auto self = std::static_pointer_cast<LuaGwlListWindow>(shared_from_this());
    // Dropped when the object is gone by then.
    glint::getWindowToolkit().invokeLater(
        [weak = std::weak_ptr<LuaGwlListWindow>(self), change] {
            if (const auto alive = weak.lock()) change();
        },
        0, self);
}

void LuaGwlListWindow::add(lua_State*, const std::string& text) {
    const std::size_t lines = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (shownLines.load() + waitingLines.load() + lines > mostLines ||
        waitingBytes.load() + text.size() > mostWaitingBytes)
        throw std::length_error("add: a list window holds at most 10000 lines");
    waitingLines += lines;
    waitingBytes += text.size();
    bool handOver = false;
    {
        std::lock_guard<std::mutex> guard(pendingLock);
        handOver = pending.empty();
        pending.push_back(text);
    }
    // A hand-over already on its way takes this text too.
    if (!handOver) return;
    const auto self = std::static_pointer_cast<LuaGwlListWindow>(shared_from_this());
    glint::getWindowToolkit().invokeLater(
        [weak = std::weak_ptr<LuaGwlListWindow>(self)] {
            const auto alive = weak.lock();
            if (!alive) return;
            std::vector<std::string> texts;
            {
                std::lock_guard<std::mutex> guard(alive->pendingLock);
                texts.swap(alive->pending);
            }
            for (const std::string& handed : texts) {
                alive->waitingLines -= 1 + static_cast<std::size_t>(std::count(handed.begin(), handed.end(), '\n'));
                alive->waitingBytes -= handed.size();
            }
            alive->appendTexts(texts);
        },
        addDelayMs, self);
}

void LuaGwlListWindow::appendTexts(const std::vector<std::string>& texts) noexcept {
    try {
        if (!list || !scrollPane) return;
        std::vector<std::string> lines;
        for (const std::string& text : texts) {
            boost::split(lines, text, boost::is_any_of("\n"), boost::token_compress_on);
            for (auto& line : lines) list->addElement(std::move(line));
        }
        shownLines.store(static_cast<std::size_t>(list->size()));
        scrollPane->revalidate();
        list->ensureIndexIsVisible(list->size() - 1);
        list->revalidate();
        list->redraw();
    } catch (...) {
        // The script that added the lines has moved on: nobody to tell.
    }
}

void LuaGwlListWindow::removeAt(int modelIndex) {
    if (!list || !list->isIndexInRange(modelIndex)) return;
    list->removeElementAt(modelIndex);
    shownLines.store(static_cast<std::size_t>(list->size()));
    list->redraw();
}

void LuaGwlListWindow::remove(lua_State* L, const std::string& text) {
    guardedCall(L, listFailed, listFailedUnknown, [&] {
        requireList();
        changeOnGuiThread([this, text] {
            if (!list) return;
            for (int i = 0; i < list->size(); ++i) {
                if (list->getElementAt(i) != text) continue;
                removeAt(i);
                return;
            }
        });
    });
}

void LuaGwlListWindow::removeElementAt(lua_State* L, std::int32_t index) {
    guardedCall(L, listFailed, listFailedUnknown, [&] {
        requireList();
        // Positions count from 1; the range is the list's when the removal runs.
        const long long modelIndex = static_cast<long long>(index) - 1;
        if (modelIndex < 0) return;
        changeOnGuiThread([this, modelIndex] { removeAt(static_cast<int>(modelIndex)); });
    });
}

std::string LuaGwlListWindow::getSelection(lua_State* L) {
    requireComponentThread(L);
    return guardedCall(L, listFailed, listFailedUnknown, [this] {
        const std::string* selected = requireList()->getSelectedValue();
        return selected ? *selected : std::string();
    });
}

std::int32_t LuaGwlListWindow::getNumElements(lua_State* L) {
    requireComponentThread(L);
    return guardedCall(L, listFailed, listFailedUnknown,
                       [this] { return static_cast<std::int32_t>(requireList()->size()); });
}

std::string LuaGwlListWindow::getElementAt(lua_State* L, std::int32_t index) {
    requireComponentThread(L);
    return guardedCall(L, listFailed, listFailedUnknown, [&] {
        const ListPtr shown = requireList();
        if (index < 1 || index > shown->size()) throw std::runtime_error("out of bounds");
        return shown->getElementAt(index - 1);
    });
}

std::int32_t LuaGwlListWindow::getSelectedIndex(lua_State* L) {
    requireComponentThread(L);
    return guardedCall(L, listFailed, listFailedUnknown, [this] {
        const ListPtr shown = requireList();
        // A selection that lies past the elements (they were removed) is no selection.
        const int selected = shown->getSelectedIndex();
        return static_cast<std::int32_t>(shown->isIndexInRange(selected) ? selected + 1 : 0);
    });
}

void LuaGwlListWindow::addButton(lua_State* L, const std::string& label, const std::string& text) {
    requireComponentThread(L);
    guardedCall(L, listFailed, listFailedUnknown, [&] {
        if (!buttonPane) throw std::runtime_error(noButtons);
        const std::shared_ptr<glint::Button> button = glint::Button::create();
        button->setText(label);
        const std::weak_ptr<tarsel::lua::ALuaObject> owner = weak_from_this();
        button->actionEvents().addTrackedEventListener(
            [entry = stateEntry(), text](void*, const glint::events::ActionEvent&) { runButtonAction(entry, text); },
            owner);
        buttonPane->add(button);
        getWindow()->getContentPane()->revalidate();
    });
}

void LuaGwlListWindow::addSelectionListener(lua_State* L, const std::string& text) {
    requireComponentThread(L);
    guardedCall(L, listFailed, listFailedUnknown, [&] {
        const ListPtr shown = requireList();
        const std::weak_ptr<tarsel::lua::ALuaObject> owner = weak_from_this();
        shown->selectionEvents().addTrackedEventListener(
            [entry = stateEntry(), text](void*, const glint::events::ListSelectionEvent&) {
                runSelectionListener(entry, text);
            },
            owner);
    });
}

void LuaGwlListWindow::runButtonAction(const ScriptStateEntry& entry, const std::string& text) {
    runDroppingFailures(entry, text);
}

void LuaGwlListWindow::runSelectionListener(const ScriptStateEntry& entry, const std::string& text) {
    runDroppingFailures(entry, text);
}

}  // namespace gwl::scripts::objects
