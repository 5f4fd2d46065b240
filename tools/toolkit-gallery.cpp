// Draws one of each basic widget of the toolkit (label, button, check box, knob, list, scroll
// pane, column browser) with the basic look and feel into a headless window and writes what the
// window shows as a PNG, so that a person can look at the toolkit's default look without a
// display. Each widget's name and bounds in the image go to standard output, one line each:
//
//     toolkit-gallery out.png
//     label 10 10 120 30
//     ...
#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/CheckBox.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/StringColumnBrowser.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;

struct Placed {
    std::string name;
    std::shared_ptr<AComponent> component;
};

/// The widgets, each with its place in the window's content pane.
std::vector<Placed> makeWidgets() {
    std::vector<Placed> widgets;
    auto place = [&widgets](const std::string& name, std::shared_ptr<AComponent> c, double x, double y, double w,
                            double h) {
        c->setBounds(x, y, w, h);
        widgets.push_back({name, std::move(c)});
    };

    auto label = Label::create();
    label->setText("Label");
    place("label", label, 10, 10, 120, 30);

    auto button = Button::create();
    button->setText("Button");
    place("button", button, 140, 10, 100, 36);

    auto box = CheckBox::create();
    box->setText("Check box");
    box->setSelected(true);
    place("checkbox", box, 260, 10, 140, 30);

    auto knob = Knob::create();
    knob->setValue(knob->getMinimum() + (knob->getMaximum() - knob->getMinimum()) * 0.7);
    place("knob", knob, 430, 5, 50, 50);

    auto list = List<std::string>::create();
    std::vector<std::string> entries;
    for (int i = 1; i <= 30; ++i) entries.push_back("Entry " + std::to_string(i));
    list->addElements(std::move(entries));
    list->setSelectedIndex(1);
    place("list", ScrollPane::create(list), 10, 60, 180, 150);

    auto page = Panel::create();
    page->setPreferredSize(Dimension(400, 400));
    page->setBackground(ColorRGBA("white"));
    place("scrollpane", ScrollPane::create(page), 200, 60, 180, 150);

    auto browser = StringColumnBrowser::create();
    const auto root = browser->getRootNode();
    const auto effects = browser->addNode(root, "Effects");
    browser->addNode(browser->addNode(root, "Instruments"), "Piano");
    browser->addNode(root, "Scripts");
    browser->addNode(effects, "Delay");
    browser->addNode(effects, "Reverb");
    place("browser", browser, 10, 220, 580, 190);
    return widgets;
}

int run(const std::string& out) {
    auto screen = HeadlessBackend::create();
    setNativeBackend(screen);
    int status = 0;
    {
        ManualGuiPump pump;
        auto window = Window::create();
        window->setWindowBounds(Rectangle(0, 0, 600, 420));
        window->getContentPane()->setLayout(nullptr);
        const std::vector<Placed> widgets = makeWidgets();
        for (const Placed& w : widgets) window->getContentPane()->add(w.component);
        window->open();
        pump.advance(60ms);
        window->validate();

        // The browser fills and selects once it is laid out in the window, as its owner would.
        auto browser = std::dynamic_pointer_cast<StringColumnBrowser>(widgets.back().component);
        browser->updateLists();
        browser->getColumnView()->getList(0)->setSelectedIndex(0);
        pump.advance(500ms);  // any scroll of the columns runs to its end

        window->invalidateWindow();
        screen->paintPending();
        const auto image = screen->windowImage(window->getWindowImpl()->getNativeHandle());
        if (!image || image->writeToPng(out) != 0) {
            std::cerr << "toolkit-gallery: cannot write " << out << '\n';
            status = 1;
        } else {
            for (const Placed& w : widgets) {
                const Rectangle b = w.component->getBounds();
                std::cout << w.name << ' ' << b.x << ' ' << b.y << ' ' << b.width << ' ' << b.height << '\n';
            }
        }
        window->close();
        pump.advance(100ms);
    }
    setNativeBackend(nullptr);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: toolkit-gallery out.png\n";
        return 2;
    }
    try {
        return run(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "toolkit-gallery: " << e.what() << '\n';
        return 1;
    }
}
