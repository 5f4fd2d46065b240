#include "tarsel/glint/components/TooltipWindow.h"

#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"

namespace tarsel::glint::components {

std::shared_ptr<TooltipWindow> TooltipWindow::create(const std::shared_ptr<AComponent>& component) {
    if (!component) return nullptr;
    std::shared_ptr<Window> parent = component->getTopLevelWindow();
    if (!parent) return nullptr;
    auto window = AComponent::create<TooltipWindow>(parent);
    window->initWindow();
    window->setText(component->getTooltipText());
    return window;
}

TooltipWindow::TooltipWindow(const std::shared_ptr<Window>& parent) : Window(parent) {
    getWindowImpl()->setFlag(WindowFlags::POPUP, true);
    // The parent's look and feel, before the content exists, so that the label gets its delegate.
    ui::UIManager& manager = ui::UIManager::getInstance();
    if (std::shared_ptr<ui::ALookAndFeel> lookAndFeel = manager.getLookAndFeel(parent->getRootPane()))
        manager.installLookAndFeel(getRootPane(), lookAndFeel);
}

TooltipWindow::~TooltipWindow() { label.reset(); }

void TooltipWindow::postConstructor() {
    Window::postConstructor();
    std::shared_ptr<AContainer> content = getContentPane();
    content->setLayout(nullptr);
    label = Label::create();
    label->setForeground(ColorRGBA(0, 0, 0, 1));
    content->add(label);
    content->setBackground(ColorRGBA(0.8, 0.8, 0.8, 1));
}

void TooltipWindow::setText(const std::string& text) {
    label->setText(text);
    Dimension size = label->getMinimumSize();
    size.height += 10;
    label->setBounds(0, 0, size.width, size.height);
    setWindowSize(size);
}

}  // namespace tarsel::glint::components
