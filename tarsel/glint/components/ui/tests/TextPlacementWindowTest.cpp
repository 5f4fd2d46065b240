// ctest-label: subsystem-13
// Where labels and buttons put their text, on a headless window with the basic look and feel:
// the ink of a text is what differs from the same component painted without it. At their
// preferred sizes "x86_64" (a label) and "snake_case" (a button) keep every glyph, the underscore
// included, inside their boxes, and the underscore reaches below the baseline of the text without
// it; "Apply" and "Remove" side by side stand on one baseline although only one has descenders;
// a cell of a list cuts a text too wide for it with "…" and keeps its ink inside. The window's
// images are written to text-placement-*.png in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/IconAndText.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/ToolkitAccess.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicLabelUI.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/testing/PixelHelpers.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::Pixel;

std::shared_ptr<Button> buttonOf(const std::string& text) {
    auto button = Button::create();
    button->setText(text);
    return button;
}

/// The pixels a text adds, as a box in window pixels; empty (width 0) when it adds none.
struct Ink {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    bool empty() const { return right < left; }
};

class TextPlacement : public ::testing::Test {
protected:
    TextPlacement() {
        setNativeBackend(screen);
        ui::UIManager::reset();
        tarsel::glint::components::testing::ToolkitAccess::forgetRedrawManagers();
        window = Window::create();
        window->setWindowBounds(Rectangle(0, 0, WIDTH, HEIGHT));
        window->getContentPane()->setLayout(nullptr);
        window->open();
        pump.advance(60ms);
    }
    ~TextPlacement() override {
        window->close();
        pump.advance(100ms);
        setNativeBackend(nullptr);
        ui::UIManager::reset();
    }

    /// Puts the component at (x, y) with its preferred size, or `size` when given.
    template <class C>
    std::shared_ptr<C> place(const std::shared_ptr<C>& component, double x, double y,
                             Dimension size = Dimension::unset()) {
        window->getContentPane()->add(component);
        if (size == Dimension::unset()) size = component->getPreferredSize();
        component->setBounds(x, y, size.width, size.height);
        window->validate();
        return component;
    }
    /// The window's pixels as they are now (the window's image is drawn on again later).
    std::vector<Pixel> shot() {
        window->invalidateWindow();
        screen->paintPending();
        const auto image = screen->windowImage(window->getWindowImpl()->getNativeHandle());
        std::vector<Pixel> pixels;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) pixels.push_back(Canvas::pixelOf(*image, x, y));
        return pixels;
    }
    /// The ink `text` adds to the component, looked for in its bounds widened by 6 pixels.
    template <class C>
    Ink inkOf(const std::shared_ptr<C>& component, const std::string& text) {
        component->setText("");
        component->redraw();
        const auto bare = shot();
        component->setText(text);
        component->redraw();
        const auto written = shot();
        Ink ink;
        ink.left = 1 << 20;
        ink.top = 1 << 20;
        const int x0 = std::max(0, static_cast<int>(component->getX()) - 6);
        const int y0 = std::max(0, static_cast<int>(component->getY()) - 6);
        const int x1 = std::min(WIDTH - 1, static_cast<int>(component->getX() + component->getWidth()) + 6);
        const int y1 = std::min(HEIGHT - 1, static_cast<int>(component->getY() + component->getHeight()) + 6);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const int pixel = y * WIDTH + x;
                const std::size_t at = static_cast<std::size_t>(pixel);
                if (bare[at] == written[at]) continue;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        return ink;
    }
    /// Painting clips to the component, so a glyph that does not fit is cut at its edge: the ink
    /// must keep `gap` pixels free to each edge (a button's frame lies 3 pixels in).
    static void expectInside(const Ink& ink, const AComponent& box, const std::string& what, int gap) {
        ASSERT_FALSE(ink.empty()) << what << " draws nothing";
        EXPECT_GE(ink.left, box.getX() + gap - 1) << what;  // a label's text starts at its edge
        EXPECT_GE(ink.top, box.getY() + gap) << what;
        EXPECT_LT(ink.right, box.getX() + box.getWidth() - gap) << what;
        EXPECT_LT(ink.bottom, box.getY() + box.getHeight() - gap) << what << ": a glyph at or below the edge";
    }
    void keepImage(const std::string& name) {
        window->invalidateWindow();
        screen->paintPending();
        screen->windowImage(window->getWindowImpl()->getNativeHandle())
            ->writeToPng(std::string(GRIDWELL_BINARY_DIR) + "/" + name + ".png");
    }
    static constexpr int WIDTH = 520;
    static constexpr int HEIGHT = 160;

    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    std::shared_ptr<Window> window;
};

TEST_F(TextPlacement, UnderscoresStayInsideLabelsAndButtons) {
    struct Case {
        const char* with;
        const char* without;
        bool button;
    };
    const std::vector<Case> cases = {{"x86_64", "x8664", false}, {"snake_case", "snakecase", true}};
    double y = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.with);
        std::shared_ptr<AComponent> component;
        Ink with, without;
        if (c.button) {
            auto button = buttonOf(c.with);
            place(button, 10, y);
            without = inkOf(button, c.without);
            with = inkOf(button, c.with);
            component = button;
        } else {
            auto label = Label::create();
            label->setText(c.with);
            place(label, 10, y);
            without = inkOf(label, c.without);
            with = inkOf(label, c.with);
            component = label;
        }
        expectInside(with, *component, c.with, c.button ? 3 : 1);
        // The underscore is drawn, below the baseline the letters stand on.
        EXPECT_EQ(with.top, without.top) << "the same baseline";
        EXPECT_GT(with.bottom, without.bottom) << "the underscore is drawn";
        y += component->getHeight() + 10;
    }
    keepImage("text-placement-underscores");
}

TEST_F(TextPlacement, ApplyAndRemoveStandOnOneBaseline) {
    // Side by side in one row, as the setup window shows them: one size, the wider one's.
    auto remove = place(buttonOf("Remove"), 10, 10);
    const Dimension size = remove->getSize();
    auto apply = place(buttonOf("Apply"), 20 + size.width, 10, size);
    const Ink a = inkOf(apply, "Apply");
    const Ink r = inkOf(remove, "Remove");
    expectInside(a, *apply, "Apply", 3);
    expectInside(r, *remove, "Remove", 3);
    // Capitals of one font on one baseline begin at the same height.
    EXPECT_NEAR(a.top, r.top, 1);
    EXPECT_GT(a.bottom, r.bottom) << "the descenders of p and y";
    keepImage("text-placement-baseline");
}

TEST_F(TextPlacement, ACellCutsATextTooWideForItWithAnEllipsis) {
    const std::string whole = "lsp-plugins-vst2-1.2.5.so<FAILED>";
    auto cell = Label::create();
    cell->setShortenedToFit(true);
    cell->setText(whole);
    place(cell, 10, 100, Dimension(120, 30));
    const Ink ink = inkOf(cell, whole);
    expectInside(ink, *cell, "the cut text", 1);

    auto measure = CairoGlintFactory::getInstance().createContext();
    measure->setFont(cell->getFont());
    EXPECT_TRUE(isTextCut(measure, false, whole, 120));
    const std::string shown = fitText(measure, whole, 120);
    ASSERT_GT(shown.size(), std::string(ELLIPSIS).size());
    EXPECT_EQ(shown.substr(shown.size() - std::string(ELLIPSIS).size()), ELLIPSIS);
    EXPECT_EQ(whole.rfind(shown.substr(0, shown.size() - std::string(ELLIPSIS).size()), 0), 0u) << shown;
    EXPECT_LE(measure->textBounds(shown).width, 120);
    EXPECT_EQ(fitText(measure, "short", 120), "short") << "a text that fits stays whole";
    // The text the label draws: cut in a cell, whole (running on past its edge) in a plain label.
    for (bool cut : {true, false}) {
        cell->setShortenedToFit(cut);
        auto recorded = std::make_shared<tarsel::glint::testing::RecordingDrawContext>();
        ui::basic::BasicLabelUI().paint(recorded, cell);
        const auto texts = recorded->callsNamed("textPath");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].find(ELLIPSIS) != std::string::npos, cut) << texts[0];
        EXPECT_EQ(texts[0].find("<FAILED>") != std::string::npos, !cut) << texts[0];
    }
    cell->setShortenedToFit(true);
    keepImage("text-placement-cell");
}

TEST(FitText, CutsWholeCharactersAndDropsTrailingSpaces) {
    auto measure = CairoGlintFactory::getInstance().createContext();
    measure->setFont(Font("arial", 17, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    const std::string ellipsis = ELLIPSIS;
    struct Case {
        std::string text;
        std::string beginning;  // what must be left before the ellipsis
    };
    const double width = measure->textBounds("abcd" + ellipsis).width;
    const std::vector<Case> cases = {
        {"abcdefgh", "abcd"},
        {"abc efgh", "abc"},                                                       // the space before the cut goes
        {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6", ""},  // only whole characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string shown = fitText(measure, c.text, width);
        ASSERT_GE(shown.size(), ellipsis.size());
        EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
        const std::string left = shown.substr(0, shown.size() - ellipsis.size());
        EXPECT_EQ(c.text.rfind(left, 0), 0u);
        if (!c.beginning.empty()) {
            EXPECT_EQ(left, c.beginning);
        }
        EXPECT_LE(measure->textBounds(shown).width, width);
        // UTF-8 stays whole: no lead byte without its continuation.
        if (!left.empty()) {
            EXPECT_NE(static_cast<unsigned char>(left.back()) & 0xC0, 0xC0u);
        }
    }
    EXPECT_EQ(fitText(measure, "abcdefgh", 0), ellipsis) << "no room: the ellipsis alone";
}

}  // namespace
