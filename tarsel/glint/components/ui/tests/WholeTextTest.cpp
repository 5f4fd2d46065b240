// ctest-label: subsystem-13
// Every widget that draws text shows all of it: labels, buttons, check boxes, menu items and
// menus, list cells, column-browser entries, titled borders and tooltips, with texts of 1 to 200
// characters at 8, 11, 15 and 24 points, drawn as a window draws them (into an image like its back
// buffer), give the pixels of the same tree drawn with cairo's own text outlines on an unbounded
// surface (within the rounding of antialiased edges).
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/Font.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/CheckBox.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/SolidBorder.h"
#include "tarsel/glint/components/StringColumnBrowser.h"
#include "tarsel/glint/components/TitledBorder.h"
#include "tarsel/glint/components/TooltipWindow.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::components::testing::WindowRig;

/// A text of `length` characters with capitals, descenders, digits, punctuation and spaces.
std::string wholeTextOf(std::size_t length) {
    static const std::string sentence = "This is the label's tooltip: gjpqy WAVE 0123456789 (L+R) ";
    std::string text;
    while (text.size() < length) text += sentence;
    text.resize(length);
    return text;
}

/// The window's root pane drawn again on an unbounded recording surface, where text is filled from
/// cairo's own outlines, replayed into an image of the window's 24-bit pixels.
std::vector<std::uint32_t> wholeTextReference(const std::shared_ptr<Window>& window, int width, int height) {
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const auto recording = factory.createRecordingSurface();
    window->getRootPane()->draw(factory.createContext(recording));
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, dynamic_cast<CairoSurface*>(recording.get())->getCairoSurface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride)[x] & 0xffffffu);
    cairo_surface_destroy(image);
    return pixels;
}

/// The window's root pane drawn whole into an image like its back buffer, as a new window does.
std::vector<std::uint32_t> wholeTextShown(const std::shared_ptr<Window>& window, int width, int height) {
    const auto buffer = Win32BufferedDraw::createBackBuffer(width, height);
    window->getRootPane()->draw(CairoGlintFactory::getInstance().createContext(buffer));
    cairo_surface_t* image = dynamic_cast<CairoSurface*>(buffer.get())->getCairoSurface();
    cairo_surface_flush(image);
    std::vector<std::uint32_t> pixels;
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride)[x] & 0xffffffu);
    return pixels;
}

int channelDifference(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff)));
    return worst;
}

/// Empty when both images agree within one step of antialiasing per channel; else where not.
std::string wholeTextMismatch(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& reference,
                              int width) {
    if (shown.size() != reference.size()) return "the images differ in size";
    int count = 0, firstX = -1, firstY = -1, worst = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int d = channelDifference(shown[i], reference[i]);
        if (d <= 2) continue;
        if (count++ == 0) {
            firstX = static_cast<int>(i) % width;
            firstY = static_cast<int>(i) / width;
        }
        worst = std::max(worst, d);
    }
    if (count == 0) return {};
    std::ostringstream out;
    out << count << " pixels differ (by up to " << worst << "), the first at (" << firstX << ", " << firstY << ")";
    return out.str();
}

/// The number of dark pixels (text ink) in a column range of the image.
int wholeTextInk(const std::vector<std::uint32_t>& pixels, int width, int fromX, int toX) {
    int ink = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int x = static_cast<int>(i) % width;
        const std::uint32_t p = pixels[i];
        if (x >= fromX && x < toX && (p >> 16 & 0xff) < 100 && (p >> 8 & 0xff) < 100 && (p & 0xff) < 100) ++ink;
    }
    return ink;
}

struct WholeTextCase {
    double points;
    std::size_t length;
};

class WholeTextTest : public ::testing::TestWithParam<WholeTextCase> {};

TEST_P(WholeTextTest, EveryTextDrawingWidgetShowsTheWholeText) {
    const WholeTextCase c = GetParam();
    const std::string text = wholeTextOf(c.length);
    const Font font("arial", c.points, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL);
    const double rowHeight = c.points * 2 + 12;
    // Wide enough for the longest text: no widget cuts it for want of room.
    const int width = static_cast<int>(c.points * 0.75 * static_cast<double>(c.length)) + 200;

    WindowRig rig(WindowRig::Screen::Headless);
    std::vector<std::shared_ptr<AComponent>> rows;
    auto label = Label::create();
    label->setText(text);
    rows.push_back(label);
    auto button = Button::create();
    button->setText(text);
    rows.push_back(button);
    auto box = CheckBox::create();
    box->setText(text);
    box->setSelected(true);
    rows.push_back(box);
    auto item = MenuItem::create();
    item->setText(text);
    rows.push_back(item);
    auto menu = Menu::create();
    menu->setText(text);
    rows.push_back(menu);
    auto titled = Panel::create();
    titled->setName(text);
    titled->setBorder(TitledBorder::create());
    rows.push_back(titled);

    const int listTop = static_cast<int>(rowHeight * static_cast<double>(rows.size()));
    const int listHeight = static_cast<int>(rowHeight * 2);
    const int browserTop = listTop + listHeight + 10;
    const int height = browserTop + 200;
    auto window = rig.makeWindow(Rectangle(0, 0, width, height));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i]->setFont(font);
        rows[i]->setBounds(Rectangle(4, rowHeight * static_cast<double>(i), width - 8, rowHeight - 2));
        window->getContentPane()->add(rows[i]);
    }
    auto list = List<std::string>::create();
    list->setFont(font);
    list->addElements({text, "second " + text});
    list->setSelectedIndex(1);
    list->setBounds(Rectangle(4, listTop, width - 8, listHeight));
    window->getContentPane()->add(list);
    auto browser = StringColumnBrowser::create();
    browser->setFont(font);
    const auto root = browser->getRootNode();
    browser->addNode(browser->addNode(root, text), "inner " + text);
    browser->addNode(root, "b " + text);
    browser->setBounds(Rectangle(4, browserTop, width - 8, 190));
    window->getContentPane()->add(browser);

    ASSERT_TRUE(rig.show());
    browser->updateLists();
    browser->getColumnView()->getList(0)->setSelectedIndex(0);
    rig.pump().advance(500ms);  // the browser's columns settle
    window->invalidateWindow();
    rig.settle();

    const auto shown = wholeTextShown(window, width, height);
    const auto reference = wholeTextReference(window, width, height);
    EXPECT_EQ(wholeTextMismatch(shown, reference, width), "") << c.points << " pt, " << c.length << " characters";
    if (c.length >= 100) {
        // The last quarter of the label's text has ink: the reference itself is whole.
        const double textWidth = label->getPreferredSize().width;
        EXPECT_GT(wholeTextInk(reference, width, static_cast<int>(textWidth * 0.75), static_cast<int>(textWidth)), 10);
    }

    // The tooltip: a window of its own, sized to its text.
    label->setTooltipText(text);
    auto tooltip = TooltipWindow::create(label);
    ASSERT_TRUE(tooltip);
    tooltip->getLabel()->setFont(font);
    tooltip->getLabel()->invalidate();  // its sizes follow the new font
    tooltip->setText(text);
    tooltip->setWindowLocation(Point2D(0, 0));
    tooltip->open();
    rig.pump().advance(60ms);
    ASSERT_TRUE(tooltip->isWindowOpen());
    tooltip->validate();
    rig.settle();
    const int tipWidth = static_cast<int>(tooltip->getWidth());
    const int tipHeight = static_cast<int>(tooltip->getHeight());
    // Wide enough for all of the text's ink.
    const auto measure =
        CairoGlintFactory::getInstance().createContext(CairoGlintFactory::getInstance().createImageSurface(1, 1));
    measure->setFont(font);
    ASSERT_GE(tipWidth, static_cast<int>(measure->textBounds(text).width));
    const auto tipShown = wholeTextShown(tooltip, tipWidth, tipHeight);
    const auto tipReference = wholeTextReference(tooltip, tipWidth, tipHeight);
    EXPECT_EQ(wholeTextMismatch(tipShown, tipReference, tipWidth), "")
        << "tooltip, " << c.points << " pt, " << c.length << " characters";
    tooltip->close();
    rig.pump().advance(100ms);
}

std::vector<WholeTextCase> wholeTextCases() {
    std::vector<WholeTextCase> cases;
    for (double points : {8.0, 11.0, 15.0, 24.0})
        for (std::size_t length : {1, 13, 57, 120, 200}) cases.push_back({points, length});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SizesAndLengths, WholeTextTest, ::testing::ValuesIn(wholeTextCases()),
                         [](const ::testing::TestParamInfo<WholeTextCase>& textCase) {
                             return std::to_string(static_cast<int>(textCase.param.points)) + "pt" +
                                    std::to_string(textCase.param.length) + "chars";
                         });

}  // namespace
