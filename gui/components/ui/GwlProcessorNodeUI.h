// The drawn look of a processor node, used when its SVG skin cannot be: the icon of its kind (the
// resource manager's image "<type name>.image") centred on the node, or a black disc of radius
// "Processor.radius" when the kind has no icon, over a background colour from the shared palette.
// The node's core is as wide as the icon; corona, size and hit circles follow from it (the drawn
// node delegate). Connections of a processor start at its pins, so a press on the core draws no
// connector; a drag on the corona moves the node.
//
// One template over the processor view class, `GwlProcessorNodeUI<GwlConcreteProcessor<T>>`, made
// for the twelve kinds; they differ only in the type name of their icon.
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

    /// A processor node draws no connector from its core.
    void startConnector(const MouseEvent& event) override;
    void dragConnector(const MouseEvent& event) override;
    void releaseConnector(const MouseEvent& event) override;
};

}  // namespace gwl::gui::components::ui
