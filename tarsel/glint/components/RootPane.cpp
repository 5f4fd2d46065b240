/*
 * Sets up a window's root pane and sizes the single content pane inside it. Construction has two
 * stages: the constructor only stores the surface and the name, and postConstructor then installs
 * the look and feel, the colours, the layout and a default content pane, in that order. RootLayout
 * keeps a plain pointer back to the pane and asks it for the current content pane on each call, so
 * a replaced content pane is picked up without a new layout. Drawing contexts are made on request
 * from whichever surface is set at that moment.
 */
#include "tarsel/glint/components/RootPane.h"

#include <algorithm>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"

namespace tarsel::glint::components {

std::shared_ptr<RootPane> RootPane::create(std::shared_ptr<ISurface> surface) {
    return AComponent::create<RootPane>(std::move(surface));
}

RootPane::RootPane(std::shared_ptr<ISurface> surface) : surface(std::move(surface)) { setName("RootPane"); }

RootPane::~RootPane() {
    surface.reset();
    contentPane.reset();
}

// The root pane has no delegate of its own, whichever look and feel is passed in.
std::shared_ptr<ui::AComponentUI> RootPane::createUI(std::shared_ptr<ui::ALookAndFeel>) { return nullptr; }

void RootPane::postConstructor() {
    AContainer::postConstructor();
    // The look and feel comes first, so that the content pane gets its delegate when it is added.
    ui::UIManager::getInstance().installLookAndFeel(std::static_pointer_cast<RootPane>(AComponent::getPtr()),
                                                    ui::basic::BasicLookAndFeel::create());
    setBackground(ColorRGBA("AliceBlue"));
    setForeground(ColorRGBA(0.0, 0.0, 0.0, 1.0));
    // The layout is in place before the content pane is added, and its plain pointer is valid only
    // while this pane lives.
    setLayout(std::make_shared<RootLayout>(this));
    setContentPane(createContentPane());
}

std::shared_ptr<AContainer> RootPane::createContentPane() {
    std::shared_ptr<Panel> pane = Panel::create();
    pane->setName(getName() + " conetent pane");
    pane->setLayout(BorderLayout::create());
    return pane;
}

void RootPane::setContentPane(std::shared_ptr<AContainer> pane) {
    if (!pane) TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "contentPane cannot be set to null.");
    // Stored before the add, so that code run by addImpl already gets the new pane from
    // getContentPane.
    contentPane = pane;
    addImpl(ComponentRef(std::shared_ptr<AComponent>(pane)), -1, nullptr);
}

void RootPane::setSurface(std::shared_ptr<ISurface> newSurface) {
    // Keeps the old surface alive until the listeners have returned, since the event carries both.
    std::shared_ptr<ISurface> old = surface;
    surface = std::move(newSurface);
    firePropertyChange("surface", old, surface);
}

std::shared_ptr<IDrawContext> RootPane::getDrawContext() {
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    std::shared_ptr<ISurface> target = surface;
    // Each call without a surface gets its own recording, so drawings made through two such
    // contexts do not meet.
    if (!target) target = factory.createRecordingSurface();
    return factory.createContext(target);
}

std::shared_ptr<ui::ALookAndFeel> RootPane::getLookAndFeel() {
    return ui::UIManager::getInstance().getLookAndFeel(std::static_pointer_cast<RootPane>(AComponent::getPtr()));
}

// ---- RootLayout ------------------------------------------------------------------------------------

void RootPane::RootLayout::layoutContainer(std::shared_ptr<AContainer> parent) {
    std::shared_ptr<AContainer> content = pane->getContentPane();
    if (!content || !parent) return;
    const Rectangle insets = pane->getInsets();
    const double left = insets.x, top = insets.y;
    // The right inset is read as x + width and the bottom one as y + height: insets (2, 3, 0, 0)
    // in a parent of 100 by 50 leave the content 96 by 44.
    const double right = insets.x + insets.width, bottom = insets.y + insets.height;
    content->setBounds(Rectangle(0, 0, parent->getWidth() - left - right, parent->getHeight() - top - bottom));
}

Dimension RootPane::RootLayout::withInsets(const std::shared_ptr<AContainer>& parent, Dimension (AComponent::*size)()) {
    std::shared_ptr<AContainer> content = pane->getContentPane();
    // The member pointer selects which size the content is asked for, so the three public methods
    // share this arithmetic.
    Dimension s = content ? ((*content).*size)() : (parent ? parent->getSize() : Dimension(0, 0));
    const Rectangle insets = pane->getInsets();
    const double left = insets.x, top = insets.y;
    const double right = insets.x + insets.width, bottom = insets.y + insets.height;
    // A content width of -5 counts as 0, so with left and right insets of 2 the result is 4 wide.
    return Dimension(left + std::max(s.width, 0.0) + right, s.height + top + bottom);
}

Dimension RootPane::RootLayout::preferredLayoutSize(std::shared_ptr<AContainer> parent) {
    return withInsets(parent, &AComponent::getPreferredSize);
}

Dimension RootPane::RootLayout::minimumLayoutSize(std::shared_ptr<AContainer> parent) {
    return withInsets(parent, &AComponent::getMinimumSize);
}

// The maximum width takes the larger of the content's width and 0, as the other two sizes do.
Dimension RootPane::RootLayout::maximumLayoutSize(std::shared_ptr<AContainer> parent) {
    return withInsets(parent, &AComponent::getMaximumSize);
}

}  // namespace tarsel::glint::components
