// The push button: black text on white, named "Button". Painting and clicking belong to the
// delegate that the look and feel registers for exactly this class.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/AButton.h"

namespace tarsel::glint::components {

class Button : public AButton<DefaultButtonModell> {
public:
    static std::shared_ptr<Button> create();

    /// The text, ", ", then the component's parameter text.
    std::string paramString() const override;
    /// The delegate registered for exactly Button (a subclass without its own createUI gets it
    /// too); empty when none is.
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    ~Button() override;

protected:
    friend class AComponent;
    Button();
};

}  // namespace tarsel::glint::components
