// The drawn look of a processor node, used when its SVG skin cannot be: the icon of its kind (the
// resource manager's image "<type name>.image") centred on the node, or a black disc of radius
// "Processor.radius" when the kind has no icon, over a background colour from the shared palette.
// The node's core is as wide as the icon; corona, size and hit circles follow from it (the drawn
// node delegate). Connections of a processor start at its pins, so a press on the core draws no
// connector; a drag on the corona moves the node.
//
// Its menu, below the node's name: "remove", then "add input" for processors that can grow inputs
// (input steps and switches), "add output" for those that can grow outputs (output steps and
// switches), "show details..."; a hosted plug-in's node ends it with "open/close editor..." and
// carries the 30 by 30 editor button "(e)" at its top-left corner. A node whose processor the
// instance does not know gets "remove" alone. The entries end with the node.
//
// One template over the processor view class, `GwlProcessorNodeUI<GwlConcreteProcessor<T>>`, made
// for the twelve kinds; they differ only in the type name of their icon and in what the plug-in
// node adds (the button and its entry).
//
// GUI thread (installation also on a script's thread, like every delegate).
#pragma once

#include <memory>
#include <string>

#include "gui/components/ui/GwlNodeUI.h"

namespace gwl::gui::components::ui {

/// The radius of a processor node without an icon: "Processor.radius", read again after each
/// look-and-feel installation; 0 until one gives it. One value for every kind.
double processorNodeRadius();

/// A processor node's menu entries below its title, as described above; the skinned delegates
/// offer the same.
void addProcessorMenuItems(const std::shared_ptr<tarsel::glint::components::PopupMenu>& menu,
                           const std::shared_ptr<GwlCircuidView>& view,
                           const std::shared_ptr<tarsel::glint::components::AComponent>& component);

template <class Component>
class GwlProcessorNodeUI : public GwlNodeUI {
public:
    /// A new delegate with its self pointer set.
    static std::shared_ptr<GwlProcessorNodeUI> create();
    /// The name of the kind's icon: the type name followed by ".image" ("InputSwitch.image").
    static std::string imageName();

    GwlProcessorNodeUI() = default;
    ~GwlProcessorNodeUI() override = default;

    /// The corona ring (while it shows), then the icon centred, or the disc around the centre.
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;
    /// Takes the kind's icon and the next palette colour as the node's background, then the drawn
    /// node's menu, size, connector and corona: the size already follows the icon.
    void installPopup(std::shared_ptr<AComponent> component) override;
    /// Half the icon's width; "Processor.radius" without an icon.
    double coreRadius(std::shared_ptr<AComponent> component) override;
    /// "remove", then what the node's processor offers: "add input", "add output",
    /// "show details..." and, for a hosted plug-in, "open/close editor...".
    void addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                      std::shared_ptr<AComponent> component) override;

    /// A processor node draws no connector from its core.
    void startConnector(const MouseEvent& event) override;
    void dragConnector(const MouseEvent& event) override;
    void releaseConnector(const MouseEvent& event) override;

    /// The tooltip of the plug-in node's editor button.
    static constexpr const char* EDITOR_BUTTON_TOOLTIP = "click the (e) to open/close plug's editor.";
    /// The editor button's name among the node's children.
    static constexpr const char* EDITOR_BUTTON_NAME = "(e)";

private:
    /// What the kind adds to the node at installation: the plug-in node's editor button.
    void installTypeComponents(const std::shared_ptr<AComponent>& node);
};

}  // namespace gwl::gui::components::ui
