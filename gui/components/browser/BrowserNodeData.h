// One entry of the browser: the value of every node of the browser's tree and of every row of its
// columns. It says what the row shows (a name, or the live name of a circuit object it observes),
// which image and whether it is a folder (its kind), and what it does (its action: a folder's
// fills its children when it is selected, a leaf's adds its thing to the circuit). Parameter rows
// also dress their cell before it is drawn and take a value while the user drags across them.
//
// A plain value: copies carry copies of every field. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "tarsel/com/ArbitraryType.h"

namespace tarsel::glint {
class ISurface;
}
namespace tarsel::glint::components {
class AComponent;
}

namespace gwl::gui::components {

struct BrowserNodeData {
    using Action = std::function<tarsel::com::ArbitraryPtr()>;
    using CellHook = std::function<void(const std::shared_ptr<tarsel::glint::components::AComponent>&)>;
    using ValueHook = std::function<void(float)>;

    // The kinds of rows; each has the image "GwlBrowser." + kind + ".image".
    static constexpr const char* FOLDER = "folder";
    static constexpr const char* HISTORY_FOLDER = "historyFolder";
    static constexpr const char* ADD_CONTENT = "addContent";
    static constexpr const char* DEFAULT = "default";
    static constexpr const char* PLUGIN = "plugin";
    static constexpr const char* PLUGIN_INSTRUMENT = "pluginInstrument";
    static constexpr const char* PROCESSOR = "processor";
    static constexpr const char* PRESET = "preset";
    static constexpr const char* PARAMETER = "parameter";
    /// The add button's text while a leaf without a text of its own is selected.
    static constexpr const char* ADD_TO_SCENE = "add to scene";

    /// The empty name makes the value of empty tree nodes and list slots.
    BrowserNodeData();
    /// A plain row of kind "default" without an action.
    explicit BrowserNodeData(std::string name);
    explicit BrowserNodeData(const char* name);
    /// Kind "folder" when `isFolder`, else "default".
    BrowserNodeData(std::string name, bool isFolder, Action action);
    BrowserNodeData(std::string name, std::string kind, Action action);
    /// The same; without it a literal kind would be taken for `isFolder`.
    BrowserNodeData(std::string name, const char* kind, Action action);

    /// Whether the current kind makes a folder: "folder", "historyFolder" or "addContent",
    /// exactly. Constructors store it in `hasChildren`; a kind changed later keeps the flag.
    bool computeHasChildren() const;
    /// The action's result; an empty pointer and nothing done without an action. What the action
    /// throws reaches the caller.
    tarsel::com::ArbitraryPtr runAction() const;
    /// Equal names and kinds and the same entry object (an action is only ever the same as
    /// itself), then equal object ids: an entry equals itself only, never a copy of itself.
    bool operator==(const BrowserNodeData& other) const;

    std::string name;
    /// The circuit object the row stands for; while it lives the row shows its current name.
    std::weak_ptr<tarsel::glint::components::AComponent> object;
    /// The object's address as text, set together with `object`.
    std::string objectId;
    /// Called with the cell renderer just before the row's cell is drawn.
    CellHook prepareCell;
    /// Called with a value from 0 to 1 while the user drags across the row.
    ValueHook setValue;
    Action action;
    std::string kind = DEFAULT;
    /// The add button's text while this entry is selected, when not empty.
    std::string actionText = ADD_TO_SCENE;
    /// Spare text, carried along with the entry.
    std::string extraText;
    bool hasChildren = false;
};

/// The name, for lists that stream their values.
std::ostream& operator<<(std::ostream& out, const BrowserNodeData& entry);

/// The row image of a kind: the image the resource manager holds as "GwlBrowser." + kind +
/// ".image"; empty when it holds none.
std::shared_ptr<tarsel::glint::ISurface> getEntryImage(const std::string& kind);

}  // namespace gwl::gui::components
