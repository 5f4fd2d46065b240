/*
 * Sets a new label's colour, name and opacity, and carries out text changes, each of which ends in
 * a property event, an invalidation and a redraw.
 */
#include "tarsel/glint/components/Label.h"

#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components {

std::shared_ptr<Label> Label::create() { return AComponent::create<Label>(); }

Label::Label() {
    setForeground(ColorRGBA(0, 0, 0, 1));
    setName("Label");
    setOpaque(true);
}

Label::~Label() = default;

std::shared_ptr<ui::AComponentUI> Label::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<Label>() : nullptr;
}

void Label::setText(const std::string& newText) {
    const std::string old = text;
    {
        // The guard covers just the assignment and ends at the brace, so listeners of the event
        // below run without it.
        TARSEL_TIMED_LOCK(guard, getLock(), tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        text = newText;
    }
    firePropertyChange(TEXT_PROPERTY, old, newText);
    invalidate();
    redraw();
}

const std::string& Label::getText() const { return text; }

}  // namespace tarsel::glint::components
