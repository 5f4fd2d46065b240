// The base of every button-like component: a component that is at the same time its own button
// model M and carries a text. It has no mouse logic of its own: the delegate that the look and
// feel installs for the concrete class paints it and drives the model. Instantiated only with
// DefaultButtonModell (explicitly, in AButton.cpp).
//
// The model's enabled bit is not the component's enabled property: `isEnabled` and `setEnabled`
// on a button are the component's; the model's are reached through M.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/DefaultButtonModell.h"

namespace tarsel::glint::components {

template <class M>
class AButton : public AComponent, public M {
public:
    using AComponent::isEnabled;
    using AComponent::setEnabled;

    ~AButton() override;

    const std::string& getText() const { return text; }
    /// Replaces the text; no event, no redraw.
    void setText(const std::string& newText) { text = newText; }

    /// The button's own shared pointer; empty when the self link expired.
    std::shared_ptr<AButton> getPtr() const { return std::dynamic_pointer_cast<AButton>(AComponent::getPtr()); }
    /// The button that a model's event came from (the model is the button itself); null for a
    /// model of another kind.
    static AButton* fromModel(void* model) { return dynamic_cast<AButton*>(static_cast<M*>(model)); }

protected:
    /// Empty text, font size 15 (stored directly: no event); the model enabled only.
    AButton();

private:
    std::string text;
};

extern template class AButton<DefaultButtonModell>;

}  // namespace tarsel::glint::components
