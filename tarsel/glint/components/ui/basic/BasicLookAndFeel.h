// The toolkit's default look and feel: every new root pane starts with one. It registers the basic
// delegates of the toolkit's components and, once per process, puts the style defaults into the
// UI manager. Look and feels of the editor derive from it and call both steps first.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/ui/ALookAndFeel.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint::components::ui::basic {

class BasicLookAndFeel : public ALookAndFeel {
public:
    /// A new look and feel, installed.
    static std::shared_ptr<BasicLookAndFeel> create();

    /// Puts the defaults, then registers the delegates (both through the derived class's own).
    void install() override;
    ~BasicLookAndFeel() override = default;
    /// The delegates of the components that have a basic one.
    virtual void registerComponentUIs();
    /// The defaults of the basic delegates, put once per process: "BasicLookAndFeel.installed"
    /// tells. Does not advance the installation counter.
    virtual void installDefaults();

    /// A style of font "arial" 11, normal slant and weight, with the declarations of `text`.
    static svg::graphicElements::Style createStyle(const std::string& text);
};

}  // namespace tarsel::glint::components::ui::basic
