// ctest-label: subsystem-13
// The basic look and feel: its 34 defaults with their exact types and values (one table), put
// once per process (a second instance changes nothing, also after another look and feel
// overwrote a key); its 16 registrations (dump, one new delegate per getUI, none for a class not
// in the table); and the column view's delegate, which only takes its two colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/CheckBox.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/StringColumnBrowser.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicArrowButton.h"
#include "tarsel/glint/components/ui/basic/BasicArrowButtonUI.h"
#include "tarsel/glint/components/ui/basic/BasicButtonUI.h"
#include "tarsel/glint/components/ui/basic/BasicCheckBoxUI.h"
#include "tarsel/glint/components/ui/basic/BasicColumnViewUI.h"
#include "tarsel/glint/components/ui/basic/BasicKnobUI.h"
#include "tarsel/glint/components/ui/basic/BasicLabelUI.h"
#include "tarsel/glint/components/ui/basic/BasicListUI.h"
#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"
#include "tarsel/glint/components/ui/basic/BasicMenuItemUI.h"
#include "tarsel/glint/components/ui/basic/BasicPanelUI.h"
#include "tarsel/glint/components/ui/basic/BasicPopupMenuUI.h"
#include "tarsel/glint/components/ui/basic/BasicScrollPaneUI.h"
#include "tarsel/glint/components/ui/basic/BasicScrollbarUI.h"
#include "tarsel/glint/svg/graphicElements/Style.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using namespace tarsel::glint::components::ui;
using namespace tarsel::glint::components::ui::basic;
using svg::graphicElements::Style;
using tarsel::com::ArbitraryPtr;

std::string basicColourText(const ColorRGBA& c) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(3) << c.red() << "," << c.green() << "," << c.blue() << "," << c.alpha();
    return out.str();
}
std::string basicColourText(const char* name) { return basicColourText(ColorRGBA(name)); }

/// A pattern as text: a solid colour, a gradient's stops, or "none".
std::string basicPatternText(const std::shared_ptr<IPattern>& pattern) {
    if (!pattern) return "none";
    if (auto* gradient = dynamic_cast<IGradient*>(pattern.get())) {
        ColorStops stops;
        gradient->getColorStops(stops);
        std::string text = "gradient[";
        for (const ColorStop& stop : stops) {
            std::ostringstream offset;
            offset << stop.get<1>();
            text += basicColourText(stop.get<0>()) + "@" + offset.str() + " ";
        }
        return text + "]";
    }
    return basicColourText(pattern->getColor());
}

/// The value of the box when it holds exactly a T.
template <class T>
const T* basicBoxed(tarsel::com::ArbitraryType* box) {
    auto* typed = dynamic_cast<tarsel::com::ConcreteType<T>*>(box);
    return typed ? &typed->value : nullptr;
}

/// The stored box as "type: value"; what a reader of exactly that type finds.
std::string basicBoxText(const ArbitraryPtr& box) {
    std::ostringstream out;
    auto* b = box.get();
    if (!b) return "absent";
    if (const bool* flag = basicBoxed<bool>(b)) {
        out << "bool: " << *flag;
    } else if (const int* i = basicBoxed<int>(b)) {
        out << "int: " << *i;
    } else if (const long* l = basicBoxed<long>(b)) {
        out << "long: " << *l;
    } else if (const Coordinate* c = basicBoxed<Coordinate>(b)) {
        out << "Coordinate: " << c->value;
    } else if (const Dimension* d = basicBoxed<Dimension>(b)) {
        out << "Dimension: " << d->width << "x" << d->height;
    } else if (const ColorRGBA* colour = basicBoxed<ColorRGBA>(b)) {
        out << "ColorRGBA: " << basicColourText(*colour);
    } else if (const std::string* text = basicBoxed<std::string>(b)) {
        out << "string: " << *text;
    } else if (const Style* s = basicBoxed<Style>(b)) {
        out << "Style: stroke " << basicPatternText(s->getStrokePattern()) << ", fill "
            << basicPatternText(s->getFillPattern()) << ", width " << s->getStrokeWidth() << ", font "
            << s->getFontFamily() << " " << s->getFontSize() << " " << s->getFontSlant() << " " << s->getFontWeight();
    } else {
        out << "other type";
    }
    return out.str();
}

std::string basicStyleText(const std::string& stroke, const std::string& fill, const char* width, double size = 11,
                           int slant = 0) {
    std::ostringstream out;
    out << "Style: stroke " << stroke << ", fill " << fill << ", width " << width << ", font arial " << size << " "
        << slant << " 0";
    return out.str();
}
std::string basicGradientText(std::uint32_t middle) {
    return "gradient[" + basicColourText(ColorRGBA(0x97d8ffffu)) + "@0 " + basicColourText(ColorRGBA(middle)) +
           "@0.5 " + basicColourText(ColorRGBA(0x97d8ffffu)) + "@1 ]";
}

const std::vector<std::pair<std::string, std::string>>& basicDefaultsTable() {
    static const std::vector<std::pair<std::string, std::string>> table = [] {
        ColorRGBA halfBlue("blue");
        halfBlue.alpha() = 0.5;
        const std::string black = basicColourText("black"), lavender = basicColourText("lavender");
        return std::vector<std::pair<std::string, std::string>>{
            {"BasicLookAndFeel.installed", "bool: 1"},
            {"global.style", basicStyleText(black, lavender, "inf")},
            {"Button.normal", basicStyleText(black, basicGradientText(0x32749bffu), "2")},
            {"Button.rollover", basicStyleText(black, basicGradientText(0xffffffffu), "2")},
            {"Button.pressed", basicStyleText(black, basicGradientText(0x0e1519ffu), "2")},
            {"Button.disabled",
             basicStyleText(basicColourText("darkgrey"), basicColourText("lightgrey"), "2", 11, Font::SLANT_ITALIC)},
            {"Button.cornerRadius", "Coordinate: 3.5"},
            {"Button.iconGap", "Coordinate: 2"},
            {"ScrollBar.useArrowButtons", "bool: 0"},
            {"ScrollBar.width", "Coordinate: 12"},
            {"ScrollBar.minimumThumbSize", "Dimension: 15x15"},
            {"ScrollBar.maximumThumbSize", "Dimension: 9999x9999"},
            {"ScrollBar.incrementButtonGap", "Coordinate: 0"},
            {"ScrollBar.decrementButtonGap", "Coordinate: 0"},
            {"ScrollBar.thumb", "ColorRGBA: " + basicColourText("grey")},
            {"ScrollBar.track", "ColorRGBA: " + basicColourText("lightgrey")},
            {"List.minCellWidth", "Coordinate: 60"},
            {"List.minCellHeight", "Coordinate: 20"},
            {"List.style", basicStyleText(black, lavender, "inf")},
            {"List.selectionStyle", basicStyleText(basicColourText("white"), basicColourText(halfBlue), "inf")},
            {"Knob.range", "Coordinate: 200"},
            {"Knob.mode", "string: circular"},
            {"Knob.size", "Dimension: 45x45"},
            {"Knob.strokeColor", "ColorRGBA: " + black},
            {"Knob.fillColor", "ColorRGBA: " + basicColourText("white")},
            {"Knob.colorHandler", "ColorRGBA: " + basicColourText("grey")},
            {"ColumnView.background", "ColorRGBA: " + basicColourText("lightblue")},
            {"ColumnView.foreground", "ColorRGBA: " + black},
            {"ColumnBrowser.numInitLists", "int: 4"},
            {"ColumnBrowser.fontStyle", basicStyleText("none", "none", "inf", 16)},
            {"ColumnBrowser.fixedColumnWidth", "Coordinate: 230"},
            {"ColumnBrowser.scrollanimation.duration", "long: 350"},
            {"ColumnBrowser.scrollanimation.refreshRate", "long: 30"},
            {"ColumnBrowser.scrollanimation.tweenType", "string: quad"},
        };
    }();
    return table;
}

std::map<std::string, std::string> basicDefaultsNow() {
    std::map<std::string, std::string> now;
    for (const auto& [key, expected] : basicDefaultsTable())
        now[key] = basicBoxText(UIManager::getInstance().findProperty(key));
    return now;
}

class BasicLookAndFeelTest : public ::testing::Test {
protected:
    void SetUp() override { UIManager::reset(); }
    void TearDown() override { UIManager::reset(); }
};

TEST_F(BasicLookAndFeelTest, TheFirstInstancePutsTheThirtyFourDefaults) {
    const int counter = UIManager::installationCounter;
    BasicLookAndFeel::create();
    ASSERT_EQ(basicDefaultsTable().size(), 34u);
    for (const auto& [key, expected] : basicDefaultsTable())
        EXPECT_EQ(basicBoxText(UIManager::getInstance().findProperty(key)), expected) << key;
    EXPECT_EQ(UIManager::installationCounter, counter);  // putting defaults moves no cache
    // A reader of another type finds nothing.
    double range = -1;
    UIManager::getInstance().getProperty("Knob.range", range);
    EXPECT_EQ(range, -1);
    Coordinate typed;
    UIManager::getInstance().getProperty("Knob.range", typed);
    EXPECT_EQ(typed.value, 200);
}

TEST_F(BasicLookAndFeelTest, ASecondInstanceChangesNothing) {
    BasicLookAndFeel::create();
    UIManager& m = UIManager::getInstance();
    m.putProperty("Button.iconGap", Coordinate(9));  // another look and feel's value
    m.putProperty("ColumnView.background", 3);       // and one of another type
    const auto before = basicDefaultsNow();
    BasicLookAndFeel::create();
    EXPECT_EQ(basicDefaultsNow(), before);
    EXPECT_EQ(before.at("Button.iconGap"), "Coordinate: 9");

    // A flag of another type reads as false: the defaults are put again, the flag as a bool.
    m.putProperty("BasicLookAndFeel.installed", 1);
    BasicLookAndFeel::create();
    EXPECT_EQ(basicBoxText(m.findProperty("Button.iconGap")), "Coordinate: 2");
    EXPECT_EQ(basicBoxText(m.findProperty("BasicLookAndFeel.installed")), "bool: 1");
}

TEST_F(BasicLookAndFeelTest, CreateStyleStartsFromArialEleven) {
    const Style style = BasicLookAndFeel::createStyle("stroke: red; font-size: 14");
    EXPECT_EQ(style.getFontFamily(), "arial");
    EXPECT_EQ(style.getFontSize(), 14);
    EXPECT_EQ(style.getFontSlant(), Font::SLANT_NORMAL);
    EXPECT_EQ(style.getFontWeight(), Font::WEIGHT_NORMAL);
    EXPECT_EQ(basicPatternText(style.getStrokePattern()), basicColourText("red"));
    EXPECT_EQ(style.getFillPattern(), nullptr);
}

template <class Component, class UI>
std::pair<std::type_index, std::string> basicRow() {
    return {std::type_index(typeid(Component)),
            readableTypeName(typeid(Component)) + " => " + readableTypeName(typeid(UI))};
}

TEST_F(BasicLookAndFeelTest, DumpNamesTheSixteenRegistrationsInTypeOrder) {
    using StringList = List<std::string>;
    std::vector<std::pair<std::type_index, std::string>> rows{
        basicRow<Button, BasicButtonUI<DefaultButtonModell>>(),
        basicRow<MenuItem, BasicMenuItemUI<DefaultButtonModell>>(),
        basicRow<PopupMenu, BasicPopupMenuUI<DefaultSingleSelectionModell>>(),
        basicRow<Label, BasicLabelUI>(),
        basicRow<Menu, BasicMenuUI<DefaultButtonModell>>(),
        basicRow<Scrollbar, BasicScrollbarUI<DefaultBoundedRangeModel>>(),
        basicRow<Panel, BasicPanelUI>(),
        basicRow<Viewport, BasicPanelUI>(),
        basicRow<ScrollPane, BasicScrollPaneUI>(),
        basicRow<Knob, BasicKnobUI<DefaultBoundedRangeModel>>(),
        basicRow<CheckBox, BasicCheckBoxUI<DefaultButtonModell>>(),
        basicRow<BasicArrowButton, BasicArrowButtonUI<DefaultButtonModell>>(),
        basicRow<StringList, BasicListUI<StringList>>(),
        basicRow<StringListColumnView, BasicColumnViewUI<StringListColumnView>>(),
        basicRow<StringColumnBrowserView, BasicColumnViewUI<StringColumnBrowserView>>(),
        basicRow<StringColumnBrowserList, BasicListUI<StringColumnBrowserList>>(),
    };
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string expected;
    for (const auto& row : rows) expected += row.second + "\n";
    const std::string dump = BasicLookAndFeel::create()->dump();
    EXPECT_EQ(dump, expected);
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 16);
    EXPECT_NE(dump.find("tarsel::glint::components::Panel => tarsel::glint::components::ui::basic::BasicPanelUI\n"),
              std::string::npos);
    EXPECT_NE(dump.find("tarsel::glint::components::Viewport => tarsel::glint::components::ui::basic::BasicPanelUI\n"),
              std::string::npos);
    EXPECT_EQ(dump.find("N5tarsel"), std::string::npos);  // nothing left mangled
}

TEST_F(BasicLookAndFeelTest, GetUIMakesANewDelegatePerCall) {
    auto laf = BasicLookAndFeel::create();
    auto first = laf->getUI<Button>();
    auto second = laf->getUI<Button>();
    EXPECT_NE(std::dynamic_pointer_cast<BasicButtonUI<DefaultButtonModell>>(first), nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(
        std::dynamic_pointer_cast<BasicColumnViewUI<StringColumnBrowserView>>(laf->getUI<StringColumnBrowserView>()),
        nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<BasicListUI<StringColumnBrowserList>>(laf->getUI<StringColumnBrowserList>()),
              nullptr);
    EXPECT_EQ(laf->getUI<AComponent>(), nullptr);
    EXPECT_EQ(laf->getUI<StringColumnBrowser>(), nullptr);  // the browser has no delegate of its own
}

TEST_F(BasicLookAndFeelTest, AColumnBrowserGetsItsDelegatesFromTheLookAndFeel) {
    auto laf = BasicLookAndFeel::create();
    auto browser = StringColumnBrowser::create();
    browser->installLookAndFeel(laf);
    EXPECT_EQ(browser->getUI(), nullptr);
    auto view = browser->getColumnView();
    EXPECT_NE(std::dynamic_pointer_cast<BasicColumnViewUI<StringColumnBrowserView>>(view->getUI()), nullptr);
    for (int i = 0; i < view->getNumLists(); ++i)
        EXPECT_NE(std::dynamic_pointer_cast<BasicListUI<StringColumnBrowserList>>(view->getList(i)->getUI()), nullptr);
    EXPECT_EQ(basicPatternText(view->getBackground()), basicColourText("lightblue"));
}

// ---- the column view's delegate ---------------------------------------------------------------

TEST_F(BasicLookAndFeelTest, TheColumnViewDelegateTakesOnlyItsTwoColours) {
    struct Case {
        ArbitraryPtr background, foreground;
        std::string expectedBackground, expectedForeground;
    };
    const std::string black = basicColourText(ColorRGBA(0, 0, 0, 1));
    const std::vector<Case> cases{
        {tarsel::com::createObject(ColorRGBA("lightblue")), tarsel::com::createObject(ColorRGBA("black")),
         basicColourText("lightblue"), black},
        {nullptr, nullptr, black, black},
        {tarsel::com::createObject(ColorRGBA("red")), tarsel::com::createObject(std::string("white")),
         basicColourText("red"), black},
    };
    UIManager& m = UIManager::getInstance();
    m.putProperty("global.style", BasicLookAndFeel::createStyle("stroke: green; fill: yellow; font-size: 30"));
    for (const Case& c : cases) {
        m.putProperty("ColumnView.background", c.background);
        m.putProperty("ColumnView.foreground", c.foreground);
        auto view = StringColumnBrowserView::create();
        const bool fontSetBefore = view->isFontSet();
        auto ui = BasicColumnViewUI<StringColumnBrowserView>::create();
        ui->installUI(view);
        EXPECT_EQ(basicPatternText(view->getBackground()), c.expectedBackground);
        EXPECT_EQ(basicPatternText(view->getForeground()), c.expectedForeground);
        EXPECT_EQ(view->isFontSet(), fontSetBefore);  // no global style font
        EXPECT_NE(view->getFont().size, 30);
    }
    auto view = StringColumnBrowserView::create();
    const Font own("mono", 9, Font::SLANT_NORMAL, Font::WEIGHT_BOLD);
    view->setFont(own);
    auto ui = BasicColumnViewUI<StringColumnBrowserView>::create();
    ui->installUI(view);
    EXPECT_EQ(view->getFont(), own);
    auto context = std::make_shared<tarsel::glint::testing::RecordingDrawContext>();
    ui->paint(context, view);
    EXPECT_TRUE(context->getCalls().empty());
}

}  // namespace
