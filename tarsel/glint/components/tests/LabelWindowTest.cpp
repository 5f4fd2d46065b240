// ctest-label: subsystem-12
// A headless window of labels with solid and titled borders in the flow, grid and box layouts,
// painted through the back buffer and saved as PNG; pixel probes at the strokes, the title gap,
// the label ink and an icon left of the text; a new text reaches the window's pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/BoxLayout.h"
#include "tarsel/glint/components/FlowLayout.h"
#include "tarsel/glint/components/GridLayout.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/SolidBorder.h"
#include "tarsel/glint/components/TitledBorder.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/ToolkitAccess.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;

std::shared_ptr<Label> label(const std::string& text, std::shared_ptr<IBorder> border) {
    auto made = Label::create();
    made->setText(text);
    made->setName(text);  // a titled border writes the name
    made->setBorder(std::move(border));
    return made;
}

/// The component's place in the window's client area.
Rectangle onWindow(const std::shared_ptr<AComponent>& c) {
    Rectangle r = c->getBounds();
    for (auto p = c->getParentComponent(); p && !std::dynamic_pointer_cast<Window>(p); p = p->getParentComponent()) {
        r.x += static_cast<double>(p->getX());
        r.y += static_cast<double>(p->getY());
    }
    return r;
}

struct LabelWindowTest : ::testing::Test {
    LabelWindowTest() {
        setNativeBackend(screen);
        tarsel::glint::components::testing::ToolkitAccess::forgetRedrawManagers();
        window = Window::create();
        window->setWindowBounds(Rectangle(0, 0, 400, 300));
        std::shared_ptr<AContainer> content = window->getContentPane();

        auto north = Panel::create();  // a flow layout
        flowLabel = label("Flow", SolidBorder::create());
        north->add(flowLabel);
        content->addImpl(ComponentRef(std::shared_ptr<AComponent>(north)), -1,
                         BorderLayout::constraint(BorderLayout::NORTH));

        auto centre = Panel::create();
        centre->setLayout(GridLayout::create(0, 2, 5, 5));
        for (const char* text : {"Grid one", "Grid two", "Grid three", "Grid four"}) {
            gridLabels.push_back(label(text, TitledBorder::create()));
            centre->add(gridLabels.back());
        }
        content->addImpl(ComponentRef(std::shared_ptr<AComponent>(centre)), -1,
                         BorderLayout::constraint(BorderLayout::CENTER));

        auto south = Panel::create();
        south->setLayout(BoxLayout::create(south, BoxLayout::X_AXIS));
        boxLabel = label("Box", SolidBorder::create());
        iconLabel = label("Icon", SolidBorder::create());
        // A red square icon, drawn left of the text.
        auto icon = CairoGlintFactory::getInstance().createImageSurface(8, 8);
        auto paint = CairoGlintFactory::getInstance().createContext(icon);
        paint->setFillColor(ColorRGBA(1, 0, 0, 1));
        paint->rect(Rectangle(0, 0, 8, 8));
        paint->fill();
        iconLabel->setIcon(icon);
        south->add(boxLabel);
        south->add(iconLabel);
        content->addImpl(ComponentRef(std::shared_ptr<AComponent>(south)), -1,
                         BorderLayout::constraint(BorderLayout::SOUTH));

        window->open();
        pump.advance(60ms);
        window->validate();
        screen->paintPending();
    }
    ~LabelWindowTest() override {
        window->close();
        pump.advance(100ms);
        setNativeBackend(nullptr);
    }

    std::shared_ptr<IImageSurface> shown() { return screen->windowImage(window->getWindowImpl()->getNativeHandle()); }
    /// The window's pixel as 0xRRGGBB.
    std::uint32_t at(int x, int y) {
        const tarsel::glint::testing::Pixel p = tarsel::glint::testing::Canvas::pixelOf(*shown(), x, y);
        return static_cast<std::uint32_t>(p.r << 16 | p.g << 8 | p.b);
    }
    /// Pixels in the rectangle that are dark (text ink or a stroke) or of the colour.
    int count(const Rectangle& r, bool (*test)(std::uint32_t)) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
                if (test(at(x, y))) ++n;
        return n;
    }
    static bool dark(std::uint32_t c) { return (c >> 16 & 0xff) < 90 && (c >> 8 & 0xff) < 90 && (c & 0xff) < 90; }
    static bool red(std::uint32_t c) { return c == 0xff0000u; }

    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    std::shared_ptr<Window> window;
    std::shared_ptr<Label> flowLabel, boxLabel, iconLabel;
    std::vector<std::shared_ptr<Label>> gridLabels;
};

TEST_F(LabelWindowTest, LabelsWithBordersInTheThreeLayoutsArePainted) {
    ASSERT_TRUE(shown());
    const std::filesystem::path png = std::filesystem::path(GRIDWELL_BINARY_DIR) / "label-window.png";
    ASSERT_EQ(shown()->writeToPng(png.string()), 0);
    EXPECT_GT(std::filesystem::file_size(png), 100u);

    // Solid borders: the outer two pixel rings are black, the inside is not.
    for (const auto& l : {flowLabel, boxLabel, iconLabel}) {
        const Rectangle r = onWindow(l);
        ASSERT_GT(r.width, 20) << l->getText();
        const int midY = static_cast<int>(r.y + r.height / 2);
        EXPECT_EQ(at(static_cast<int>(r.x), midY), 0u) << l->getText();
        EXPECT_EQ(at(static_cast<int>(r.x + r.width - 1), midY), 0u) << l->getText();
        EXPECT_EQ(at(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y)), 0u) << l->getText();
        EXPECT_NE(at(static_cast<int>(r.x + 3), static_cast<int>(r.y + 3)), 0u) << l->getText();
        // The text's ink inside the frame.
        EXPECT_GT(count(Rectangle(r.x + 3, r.y + 3, r.width - 6, r.height - 6), dark), 5) << l->getText();
    }
    // Titled borders: the frame's left edge at 2.5 .. 4.5, the title in the gap of the top edge.
    for (const auto& l : gridLabels) {
        const Rectangle r = onWindow(l);
        ASSERT_GT(r.width, 100) << l->getText();
        EXPECT_EQ(at(static_cast<int>(r.x + 3), static_cast<int>(r.y + r.height / 2)), 0u) << l->getText();
        EXPECT_EQ(at(static_cast<int>(r.x + r.width - 4), static_cast<int>(r.y + r.height / 2)), 0u) << l->getText();
        int gaps = 0;
        for (int x = static_cast<int>(r.x + 12); x < static_cast<int>(r.x + 40); ++x)
            if (at(x, static_cast<int>(r.y + 3)) != 0u) ++gaps;
        EXPECT_GT(gaps, 0) << l->getText();
        EXPECT_GT(count(Rectangle(r.x + 10, r.y, 40, 9), dark), 20) << l->getText();  // the title
    }
    // The icon lies left of the icon label's text.
    const Rectangle r = onWindow(iconLabel);
    int iconRight = -1, inkLeft = 100000;
    for (int y = static_cast<int>(r.y + 3); y < static_cast<int>(r.y + r.height - 3); ++y)
        for (int x = static_cast<int>(r.x + 3); x < static_cast<int>(r.x + r.width - 3); ++x) {
            if (red(at(x, y))) iconRight = std::max(iconRight, x);
            if (dark(at(x, y))) inkLeft = std::min(inkLeft, x);
        }
    ASSERT_GE(iconRight, 0) << "no icon";
    EXPECT_LE(iconRight, inkLeft);
}

TEST_F(LabelWindowTest, ANewTextReachesTheWindowsPixels) {
    const Rectangle r = onWindow(flowLabel);
    const Rectangle inside(r.x + 3, r.y + 3, r.width - 6, r.height - 6);
    const int before = count(inside, dark);
    flowLabel->setText("");
    pump.advance(100ms);  // the throttled native repaint
    screen->paintPending();
    EXPECT_EQ(count(inside, dark), 0);
    flowLabel->setText("Flow");
    pump.advance(100ms);
    screen->paintPending();
    EXPECT_EQ(count(inside, dark), before);
}

}  // namespace
