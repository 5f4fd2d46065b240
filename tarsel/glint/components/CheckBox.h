// The on/off box: a button whose model's selected flag is its state. It keeps the component's
// default colours. Its delegate toggles the flag on a click; selecting sends an ActionEvent,
// deselecting does not (the setup window relies on that).
#pragma once

#include <memory>

#include "tarsel/glint/components/AButton.h"

namespace tarsel::glint::components {

class CheckBox : public AButton<DefaultButtonModell> {
public:
    static std::shared_ptr<CheckBox> create();

    /// The delegate registered for exactly CheckBox; empty when none is.
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    ~CheckBox() override;

protected:
    friend class AComponent;
    CheckBox();
};

}  // namespace tarsel::glint::components
