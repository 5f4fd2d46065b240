/*
 * Builds a bordered panel around a single label and swaps that label's text and icon with each
 * message. Construction goes through postConstructor to build, which must make the label before
 * the first message, because setMessage uses the label without a check. Styles come from
 * declaration text parsed over preset defaults.
 */
#include "gui/components/GwlStatusBar.h"

#include <sstream>

#include "tarsel/glint/IResourceManager.h"
#include "tarsel/glint/components/FlowLayout.h"
#include "tarsel/glint/components/SolidBorder.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"
#include "tarsel/glint/svg/StyleDeclarations.h"

namespace gwl::gui::components {

using tarsel::glint::Dimension;
using tarsel::glint::Font;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::Label;
using tarsel::glint::svg::graphicElements::Style;

namespace {

/// The bar's label: transparent, so that the bar shows through, and 5 higher than it must be.
class StatusLabel : public Label {
public:
    // Asks AComponent directly, past any override of getMinimumSize in between; a minimum of 40 by
    // 13 gives a preferred size of 40 by 18.
    Dimension getPreferredSize() override {
        const Dimension minimum = AComponent::getMinimumSize();
        return Dimension(minimum.width, minimum.height + 5);
    }

protected:
    friend class tarsel::glint::components::AComponent;
    StatusLabel() { setOpaque(false); }
};

}  // namespace

// The defaults go in before parsing, so the text replaces just what it names: BUILT_IN_STYLE turns
// the size 11 into 13, while slant and weight stay normal.
Style styleFromText(const std::string& text) {
    Style style;
    style.setFontFamily("arial");
    style.setFontSize(11);
    style.setFontSlant(Font::SLANT_NORMAL);
    style.setFontWeight(Font::WEIGHT_NORMAL);
    std::istringstream in(text);
    tarsel::glint::svg::parseStyle(in, style);
    return style;
}

GwlStatusBar::GwlStatusBar() = default;

GwlStatusBar::~GwlStatusBar() { label.reset(); }

std::shared_ptr<GwlStatusBar> GwlStatusBar::create() { return AComponent::create<GwlStatusBar>(); }

void GwlStatusBar::postConstructor() { build(); }

void GwlStatusBar::build() {
    auto border = tarsel::glint::components::SolidBorder::create();
    Style style = styleFromText(BUILT_IN_STYLE);
    // Starts as a copy of the built-in style, which therefore remains the result when the lookup
    // writes nothing.
    Style fromLookAndFeel = style;
    tarsel::glint::components::ui::UIManager::getInstance().getProperty(STYLE_KEY, fromLookAndFeel);
    style = fromLookAndFeel;
    border->setStyle(style);
    setBorder(border);
    setLayout(tarsel::glint::components::FlowLayout::create(0, 0, 0));
    label = AComponent::create<StatusLabel>();
    label->setFont(style.getFont());
    addImpl(label, -1, nullptr);
    setMessage("Ready", "hint");
}

void GwlStatusBar::setMessage(const std::string& text, const std::string& kind) {
    label->setText(text);
    if (kind.empty()) {
        label->setIcon(nullptr);
        return;
    }
    tarsel::glint::IResourceManager* resources = tarsel::glint::components::getResourceManager();
    // The kind "hint" asks for the image "StatusMessage.icon.hint"; without a resource manager the
    // text stands alone.
    label->setIcon(resources ? resources->getImage(ICON_PREFIX + kind) : nullptr);
    // A new text or icon can change the label's size, so its container is laid out again; a label
    // without a parent skips this.
    if (auto parent = label->getParentComponent()) {
        parent->invalidate();
        parent->revalidate();
        parent->redraw();
    }
}

}  // namespace gwl::gui::components
