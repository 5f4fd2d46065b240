// The content of a Lua plug-in's editor window: the plug-in's log, one entry per line, in a
// scrolling list, and below it the button "reload script". It builds that content into the window
// it is given and keeps the list (to append lines) and the button (whose action the plug-in sets);
// the window, its frame and its life belong to whoever opened it.
//
// Threads: `create` and the display of lines run on the GUI thread. `appendLog` may be called from
// any thread, the audio thread included, while the plug-in holds its log lock: it only copies the
// text and posts its display to the GUI thread 50 ms later. A posted display whose editor was
// released in the meantime never runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "processing/pluginTypes/LuaImpl.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/Window.h"

namespace gwl::gui::components {

class GwlScriptPluginEditor : public std::enable_shared_from_this<GwlScriptPluginEditor>,
                              public gwl::processing::LuaImpl::IScriptEditor {
public:
    using LogList = tarsel::glint::components::List<std::string>;

    /// The size the Lua plug-in gives its editor's content.
    static constexpr int defaultWidth = 730;
    static constexpr int defaultHeight = 300;
    /// More entries than this and the next text first drops the `trimmedEntries` oldest.
    static constexpr int maxEntries = 500;
    static constexpr int trimmedEntries = 251;
    /// How long after `appendLog` a text is shown.
    static constexpr int displayDelayMs = 50;

    /// GUI thread: builds the log view and the button into `window`'s content pane, which gets
    /// the size `width` × `height`. Without a window nothing is built and appended texts are
    /// ignored.
    static std::shared_ptr<GwlScriptPluginEditor> create(
        const std::shared_ptr<tarsel::glint::components::Window>& window, double width, double height);
    /// Makes the Lua plug-ins open their editors with this class (in the window of the node's
    /// editor, which must be a toolkit window).
    static void registerWithScriptPlugins();

    ~GwlScriptPluginEditor() override;

    /// Any thread: shows the text (one entry per line) 50 ms from now, unless the editor is gone
    /// by then.
    void appendLog(const std::string& text) override;
    /// Runs `action` when the reload button is pressed.
    void setReloadAction(std::function<void()> action) override;

    /// GUI thread: the display step. A list holding more than 500 entries first drops its 251
    /// oldest; then every part of the text between line feeds becomes an entry (an empty part
    /// too), and the list scrolls to its last entry.
    void showLines(const std::string& text);

    std::shared_ptr<tarsel::glint::components::Button> getReloadButton() const { return reloadButton; }
    std::shared_ptr<LogList> getLogList() const { return logList; }
    std::shared_ptr<tarsel::glint::components::ScrollPane> getScrollPane() const { return scrollPane; }

private:
    GwlScriptPluginEditor() = default;

    void build(const std::shared_ptr<tarsel::glint::components::Window>& window, double width, double height);
    void createLogList();
    std::shared_ptr<tarsel::glint::components::AContainer> createButtonPanel();

    // Set once by `create` on the GUI thread, before the editor is handed out; read-only after.
    std::shared_ptr<tarsel::glint::components::ScrollPane> scrollPane;
    std::shared_ptr<LogList> logList;
    std::shared_ptr<tarsel::glint::components::Button> reloadButton;
};

}  // namespace gwl::gui::components
