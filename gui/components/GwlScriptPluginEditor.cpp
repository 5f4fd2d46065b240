/*
 * Fills a window with a log list and a reload button and brings log text to that list on the GUI
 * thread. registerWithScriptPlugins hands the Lua plug-ins a factory that ends in create, and
 * create calls build when there is a window. Text then travels from appendLog, as a posted copy,
 * to showLines, which splits it, trims the list and scrolls. Without a window the component
 * pointers stay null, and appendLog, showLines and setReloadAction return at once.
 */
#include "gui/components/GwlScriptPluginEditor.h"

#include <iostream>
#include <utility>
#include <vector>

#include "gui/components/GwlPluginEditor.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/SolidBorder.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::components {

using namespace tarsel::glint::components;

std::shared_ptr<GwlScriptPluginEditor> GwlScriptPluginEditor::create(const std::shared_ptr<Window>& window,
                                                                     double width, double height) {
    // Plain new, because std::make_shared cannot reach the private constructor. Ownership by a
    // shared_ptr is also what makes weak_from_this work in appendLog.
    std::shared_ptr<GwlScriptPluginEditor> editor(new GwlScriptPluginEditor());
    if (window) editor->build(window, width, height);
    return editor;
}

void GwlScriptPluginEditor::registerWithScriptPlugins() {
    gwl::processing::LuaImpl::setEditorCreator(
        [](const std::shared_ptr<gwl::processing::IEditorWindow>& parent, int width,
           int height) -> std::shared_ptr<gwl::processing::LuaImpl::IScriptEditor> {
            // The node's editor window is a toolkit window; anything else gets an editor that
            // shows nothing.
            std::shared_ptr<Window> window = GwlPluginEditor::windowOf(parent);
            // Covers a parent that is itself a toolkit window; a null parent stays null here.
            if (!window) window = std::dynamic_pointer_cast<Window>(parent);
            return create(window, width, height);
        });
}

GwlScriptPluginEditor::~GwlScriptPluginEditor() = default;

void GwlScriptPluginEditor::build(const std::shared_ptr<Window>& window, double width, double height) {
    // The plug-in's styles for whatever the window shows.
    tarsel::glint::components::ui::UIManager::getInstance().installLookAndFeel(
        window->getRootPane(), gwl::gui::components::ui::GwlLookAndFeel::create());
    std::shared_ptr<AContainer> content = window->getContentPane();
    // Has to come first: it creates the scroll pane that the next line adds.
    createLogList();
    content->addImpl(scrollPane, -1, BorderLayout::constraint(BorderLayout::CENTER));
    content->addImpl(createButtonPanel(), -1, BorderLayout::constraint(BorderLayout::SOUTH));
    content->setSize(width, height);
    content->revalidate();
}

void GwlScriptPluginEditor::createLogList() {
    logList = LogList::create();
    scrollPane = ScrollPane::create(logList);
    scrollPane->setBorder(SolidBorder::create());
}

std::shared_ptr<AContainer> GwlScriptPluginEditor::createButtonPanel() {
    std::shared_ptr<Panel> panel = Panel::create();
    reloadButton = Button::create();
    reloadButton->setText("reload script");
    panel->add(reloadButton);
    return panel;
}

void GwlScriptPluginEditor::appendLog(const std::string& text) {
    if (!logList) return;  // built without a window: there is nowhere to show it
    try {
        // Locking the weak pointer yields null when no shared owner is left, where
        // shared_from_this would throw.
        std::shared_ptr<GwlScriptPluginEditor> self = weak_from_this().lock();
        if (!self) return;
        std::weak_ptr<GwlScriptPluginEditor> weak = self;
        // The text is captured by value, since the caller's string may be gone when the task runs.
        // The weak capture keeps the queued task from prolonging the editor's life.
        getWindowToolkit().invokeLater(
            [weak, copy = text] {
                if (auto editor = weak.lock()) editor->showLines(copy);
            },
            displayDelayMs, self);
    } catch (const std::exception& e) {
        // The log is still kept by the plug-in; only this editor misses the line.
        std::cerr << "script editor: a log line could not be shown: " << e.what() << std::endl;
    } catch (...) {
    }
}

void GwlScriptPluginEditor::setReloadAction(std::function<void()> action) {
    if (!reloadButton) return;
    // An empty function must not be wrapped in the lambda below: pressing the button would then
    // throw std::bad_function_call.
    if (!action) {
        reloadButton->setActionFunction(nullptr);
        return;
    }
    reloadButton->setActionFunction([run = std::move(action)](int) { run(); });
}

void GwlScriptPluginEditor::showLines(const std::string& text) {
    if (!logList) return;
    std::vector<std::string> parts;
    std::string::size_type begin = 0;
    for (;;) {
        const std::string::size_type end = text.find('\n', begin);
        // The rest after the last line feed is an entry as well: "a\nb\n" gives "a", "b" and an
        // empty one, and an empty text gives one empty entry.
        if (end == std::string::npos) {
            parts.push_back(text.substr(begin));
            break;
        }
        parts.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    // At 501 entries the indices 0 to 250 go and 250 entries stay. The test precedes the append,
    // so a text of many lines can leave the list above the limit until the next call.
    if (logList->size() > maxEntries) logList->removeElements(0, trimmedEntries - 1);
    for (std::string& part : parts) logList->addElement(std::move(part));
    scrollPane->revalidate();
    // `parts` holds at least one entry, so the list is not empty here and the index is valid.
    logList->ensureIndexIsVisible(logList->size() - 1);
    logList->revalidate();
    logList->redraw();
}

}  // namespace gwl::gui::components
