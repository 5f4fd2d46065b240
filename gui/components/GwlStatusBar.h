// The one-line message strip of a circuit view or a browser window: one message at a time, its text
// with an icon chosen by its kind in front ("hint", "default", "warning"; the image
// "StatusMessage.icon." + kind, none when the resource manager has no such image). A new bar says
// "Ready" as a hint. Border and font come from the look and feel's "StatusMessage.style", else
// from the built-in style.
//
// No lock of its own: the label's operations take the label's lock.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace gwl::gui::components {

/// A style from a text of declarations, over the font arial 11.
tarsel::glint::svg::graphicElements::Style styleFromText(const std::string& text);

class GwlStatusBar : public tarsel::glint::components::Panel {
public:
    /// The built-in style of the bar.
    static constexpr const char* BUILT_IN_STYLE = "stroke-width: 1; stroke: black;font-size: 13; font-family: arial";
    /// The look and feel's style of the bar, replacing the built-in one.
    static constexpr const char* STYLE_KEY = "StatusMessage.style";
    /// The prefix of the icons' image names.
    static constexpr const char* ICON_PREFIX = "StatusMessage.icon.";

    static std::shared_ptr<GwlStatusBar> create();
    ~GwlStatusBar() override;

    /// Runs build.
    void postConstructor() override;
    /// Border, layout, label, then the message "Ready" as a hint.
    virtual void build();

    /// Shows the text with the kind's icon (no icon for an empty or unknown kind).
    void setMessage(const std::string& text, const std::string& kind);
    std::shared_ptr<tarsel::glint::components::Label> getLabel() const { return label; }

protected:
    friend class tarsel::glint::components::AComponent;
    GwlStatusBar();

private:
    std::shared_ptr<tarsel::glint::components::Label> label;
};

}  // namespace gwl::gui::components
