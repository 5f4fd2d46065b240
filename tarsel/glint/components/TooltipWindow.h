// The small frameless window that shows a tooltip: one black label on light grey, sized to the
// label's minimum size plus 10 in height, above the window of the component it belongs to and
// closed with it. It takes the look and feel of that window.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/Window.h"

namespace tarsel::glint::components {

class Label;

class TooltipWindow : public Window {
public:
    /// The tooltip window of the component's top-level window, ready to be placed and opened;
    /// empty when the component is inside no window. The text is the component's tooltip text
    /// of this moment.
    static std::shared_ptr<TooltipWindow> create(const std::shared_ptr<AComponent>& component);

    /// Builds the content: the label in a content pane without layout.
    void postConstructor() override;
    ~TooltipWindow() override;

    /// Shows the text and sizes the label and the window to it.
    void setText(const std::string& text);
    std::shared_ptr<Label> getLabel() const { return label; }

protected:
    friend class AComponent;
    explicit TooltipWindow(const std::shared_ptr<Window>& parent);

private:
    std::shared_ptr<Label> label;
};

}  // namespace tarsel::glint::components
