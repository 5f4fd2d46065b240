#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/PatternParser.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/CheckBox.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/StringColumnBrowser.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicArrowButton.h"
#include "tarsel/glint/components/ui/basic/BasicButtonUI.h"
#include "tarsel/glint/components/ui/basic/BasicCheckBoxUI.h"
#include "tarsel/glint/components/ui/basic/BasicColumnViewUI.h"
#include "tarsel/glint/components/ui/basic/BasicKnobUI.h"
#include "tarsel/glint/components/ui/basic/BasicLabelUI.h"
#include "tarsel/glint/components/ui/basic/BasicListUI.h"
#include "tarsel/glint/components/ui/basic/BasicMenuItemUI.h"
#include "tarsel/glint/components/ui/basic/BasicPanelUI.h"
#include "tarsel/glint/components/ui/basic/BasicPopupMenuUI.h"
#include "tarsel/glint/components/ui/basic/BasicScrollPaneUI.h"
#include "tarsel/glint/components/ui/basic/BasicScrollbarUI.h"
#include "tarsel/glint/svg/StyleDeclarations.h"

namespace tarsel::glint::components::ui::basic {

using svg::graphicElements::Style;

std::shared_ptr<BasicLookAndFeel> BasicLookAndFeel::create() {
    auto made = std::make_shared<BasicLookAndFeel>();
    made->install();
    return made;
}

void BasicLookAndFeel::install() {
    installDefaults();
    registerComponentUIs();
}

void BasicLookAndFeel::registerComponentUIs() {
    registerComponentUI<Button, BasicButtonUI<DefaultButtonModell>>();
    registerComponentUI<MenuItem, BasicMenuItemUI<DefaultButtonModell>>();
    registerComponentUI<PopupMenu, BasicPopupMenuUI<DefaultSingleSelectionModell>>();
    registerComponentUI<Label, BasicLabelUI>();
    registerComponentUI<Menu, BasicMenuUI<DefaultButtonModell>>();
    registerComponentUI<Scrollbar, BasicScrollbarUI<DefaultBoundedRangeModel>>();
    registerComponentUI<Panel, BasicPanelUI>();
    registerComponentUI<Viewport, BasicPanelUI>();
    registerComponentUI<ScrollPane, BasicScrollPaneUI>();
    registerComponentUI<Knob, BasicKnobUI<DefaultBoundedRangeModel>>();
    registerComponentUI<CheckBox, BasicCheckBoxUI<DefaultButtonModell>>();
    registerComponentUI<BasicArrowButton, BasicArrowButtonUI<DefaultButtonModell>>();
    registerComponentUI<List<std::string>, BasicListUI<List<std::string>>>();
    registerComponentUI<StringListColumnView, BasicColumnViewUI<StringListColumnView>>();
    registerComponentUI<StringColumnBrowserView, BasicColumnViewUI<StringColumnBrowserView>>();
    registerComponentUI<StringColumnBrowserList, BasicListUI<StringColumnBrowserList>>();
}

Style BasicLookAndFeel::createStyle(const std::string& text) {
    Style style;
    style.setFontFamily("arial");
    style.setFontSize(11);
    style.setFontSlant(Font::SLANT_NORMAL);
    style.setFontWeight(Font::WEIGHT_NORMAL);
    svg::parseStyleDeclarations(text, style);
    return style;
}

namespace {

Style gradientStyle(const std::string& text, const std::string& fill) {
    Style style = BasicLookAndFeel::createStyle(text);
    style.setFillPattern(parsePattern(fill));
    return style;
}

}  // namespace

void BasicLookAndFeel::installDefaults() {
    UIManager& m = UIManager::getInstance();
    bool installed = false;
    m.getProperty("BasicLookAndFeel.installed", installed);
    if (installed) return;
    m.putProperty("BasicLookAndFeel.installed", true);
    m.putProperty("global.style", createStyle("stroke: black; fill: lavender;"));
    m.putProperty("Button.normal", gradientStyle("stroke: black; fill: lavender; stroke-width: 2px;",
                                                 "lin(0,1,[97d8ffff:0, 32749bff:0.5, 97d8ffff:1])"));
    m.putProperty("Button.rollover", gradientStyle("stroke: black; fill: lightblue; stroke-width: 2px;",
                                                   "lin(0,1,[97d8ffff:0, ffffffff:0.5, 97d8ffff:1])"));
    m.putProperty("Button.pressed", gradientStyle("stroke: black; fill: slategrey; stroke-width: 2px;",
                                                  "lin(0,1,[97d8ffff:0, 0e1519ff:0.5, 97d8ffff:1])"));
    m.putProperty("Button.disabled",
                  createStyle("stroke: darkgrey; fill: lightgrey;font-style: italic; stroke-width: 2px;"));
    m.putProperty("Button.cornerRadius", Coordinate(3.5));
    m.putProperty("Button.iconGap", Coordinate(2));
    m.putProperty("ScrollBar.useArrowButtons", false);
    m.putProperty("ScrollBar.width", Coordinate(12));
    m.putProperty("ScrollBar.minimumThumbSize", Dimension(15, 15));
    m.putProperty("ScrollBar.maximumThumbSize", Dimension(9999, 9999));
    m.putProperty("ScrollBar.incrementButtonGap", Coordinate(0));
    m.putProperty("ScrollBar.decrementButtonGap", Coordinate(0));
    m.putProperty("ScrollBar.thumb", ColorRGBA("grey"));
    m.putProperty("ScrollBar.track", ColorRGBA("lightgrey"));
    m.putProperty("List.minCellWidth", Coordinate(60));
    m.putProperty("List.minCellHeight", Coordinate(20));
    m.putProperty("List.style", createStyle("stroke: black; fill: lavender;"));
    Style selection = createStyle("stroke: white; fill: blue;");
    if (std::shared_ptr<IPattern> fill = selection.getFillPattern()) {
        ColorRGBA colour = fill->getColor();
        colour.alpha() = 0.5;
        selection.setFillColor(colour);
    }
    m.putProperty("List.selectionStyle", selection);
    m.putProperty("Knob.range", Coordinate(200));
    m.putProperty("Knob.mode", std::string("circular"));
    m.putProperty("Knob.size", Dimension(45, 45));
    m.putProperty("Knob.strokeColor", ColorRGBA("black"));
    m.putProperty("Knob.fillColor", ColorRGBA("white"));
    m.putProperty("Knob.colorHandler", ColorRGBA("grey"));
    m.putProperty("ColumnView.background", ColorRGBA("lightblue"));
    m.putProperty("ColumnView.foreground", ColorRGBA("black"));
    m.putProperty("ColumnBrowser.numInitLists", 4);
    m.putProperty("ColumnBrowser.fontStyle", createStyle("font-size: 16; font-family: arial; font-style:normal"));
    m.putProperty("ColumnBrowser.fixedColumnWidth", Coordinate(230));
    m.putProperty("ColumnBrowser.scrollanimation.duration", 350L);
    m.putProperty("ColumnBrowser.scrollanimation.refreshRate", 30L);
    m.putProperty("ColumnBrowser.scrollanimation.tweenType", std::string("quad"));
}

}  // namespace tarsel::glint::components::ui::basic
