// The toolkit's text component: one line of text and the component's icon, shown by the look and
// feel's label delegate. A new label is black on its own background (opaque) and named "Label".
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/AComponent.h"

namespace tarsel::glint::components {

class Label : public AComponent {
public:
    static constexpr const char* TEXT_PROPERTY = "labeltext";

    static std::shared_ptr<Label> create();

    Label();
    ~Label() override;
    /// The delegate registered for exactly Label.
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    /// Any thread: stores the text under the component lock, then announces "labeltext" (also
    /// for the same text), invalidates and redraws.
    virtual void setText(const std::string& text);
    /// Read without the lock; a reader racing a writer holds the component lock itself.
    virtual const std::string& getText() const;
    /// A text too wide for the label is cut and ends in "…" (cells of lists and columns); off for
    /// a new label, whose text runs on past its edge.
    void setShortenedToFit(bool on) { shortenedToFit = on; }
    bool isShortenedToFit() const { return shortenedToFit; }

private:
    std::string text;
    bool shortenedToFit = false;
};

}  // namespace tarsel::glint::components
