// ctest-label: subsystem-20
// The plug-in's look and feel: every style default with its type and value, the images it names, one
// installation per process, the cached reads of defaults, and the Misc styles taken from the style
// folder's file or from the built-in texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "com/Settings.h"
#include "gui/GridwellResourceManager.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/components/browser/BrowserNodeData.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/components/ui/GwlPacketUI.h"
#include "tarsel/com/EmbeddedResource.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/FileResourceManager.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace GwlLookAndFeelTest {

namespace fs = std::filesystem;
using gwl::gui::components::ui::CachedDefault;
using gwl::gui::components::ui::GwlLookAndFeel;
using gwl::gui::components::ui::lookAndFeelInstallCount;
using gwl::gui::components::ui::miscStyleRows;
using tarsel::glint::ColorRGBA;
using tarsel::glint::Coordinate;
using tarsel::glint::Dimension;
using tarsel::glint::components::ui::UIManager;
using tarsel::glint::svg::graphicElements::Style;

Style styleOf(const std::string& key) {
    Style read;
    read.setFontFamily("<absent>");
    UIManager::getInstance().getProperty(key, read);
    return read;
}

Style declared(const std::string& text) { return GwlLookAndFeel::createStyle(text); }

bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

::testing::AssertionResult samePaint(const std::shared_ptr<tarsel::glint::IPattern>& a,
                                     const std::shared_ptr<tarsel::glint::IPattern>& b) {
    if (!a && !b) return ::testing::AssertionSuccess();
    if (!a || !b) return ::testing::AssertionFailure() << "one paint is missing";
    if (!(a->getColor() == b->getColor())) return ::testing::AssertionFailure() << "the paints' colours differ";
    return ::testing::AssertionSuccess();
}

/// The properties a Misc or default style sets, compared one by one.
void expectSameStyle(const Style& actual, const Style& expected) {
    EXPECT_TRUE(sameNumber(actual.getStrokeWidth(), expected.getStrokeWidth()))
        << actual.getStrokeWidth() << " vs " << expected.getStrokeWidth();
    EXPECT_TRUE(sameNumber(actual.getStrokeOpacity(), expected.getStrokeOpacity()))
        << actual.getStrokeOpacity() << " vs " << expected.getStrokeOpacity();
    EXPECT_TRUE(sameNumber(actual.getFillOpacity(), expected.getFillOpacity()))
        << actual.getFillOpacity() << " vs " << expected.getFillOpacity();
    EXPECT_TRUE(sameNumber(actual.getFontSize(), expected.getFontSize()))
        << actual.getFontSize() << " vs " << expected.getFontSize();
    EXPECT_EQ(actual.getFontFamily(), expected.getFontFamily());
    EXPECT_EQ(actual.getFontSlant(), expected.getFontSlant());
    EXPECT_TRUE(samePaint(actual.getStrokePattern(), expected.getStrokePattern())) << "stroke";
    EXPECT_TRUE(samePaint(actual.getFillPattern(), expected.getFillPattern())) << "fill";
    const auto dashA = actual.getDash();
    const auto dashB = expected.getDash();
    ASSERT_EQ(dashA == nullptr, dashB == nullptr);
    if (dashA) {
        EXPECT_EQ(dashA->lengths, dashB->lengths);
    }
}

/// A plug-in folder of its own with style folders, the settings pointed at it, the embedded images
/// in the installed resource manager and the defaults emptied before and after.
class LookAndFeelRig : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder / "styles");
        com::Settings& settings = com::Settings::instance();
        previousStyle = settings.getStyle();
        settings.init(folder.path.string());
        gwl::GridwellResourceManager::instance().init(tarsel::com::resources::plugin());
        previousManager = tarsel::glint::components::setResourceManager(&gwl::GridwellResourceManager::instance());
        UIManager::reset();
    }

    void TearDown() override {
        UIManager::reset();
        tarsel::glint::components::setResourceManager(previousManager);
        com::Settings::instance().setString("style", previousStyle);
    }

    /// A style folder named `name`, with a Misc file of `text` unless `text` is empty.
    void makeStyle(const std::string& name, const std::string& text) {
        fs::create_directories(folder / "styles" / name);
        if (!text.empty()) std::ofstream(folder / "styles" / name / "gwl.gui.default.Misc.svg") << text;
    }
    void chooseStyle(const std::string& name) { com::Settings::instance().setString("style", name); }

    const tarsel::com::testing::TempFolder folder{"gridwell-laf"};
    std::string previousStyle;
    tarsel::glint::IResourceManager* previousManager = nullptr;
};

// ---- the defaults ------------------------------------------------------------------------------

struct Text {
    std::string declarations;
};
using Expected = std::variant<bool, std::string, double, long, Coordinate, Dimension, ColorRGBA, Text>;

struct DefaultRow {
    const char* key;
    Expected value;
};

const ColorRGBA lightBlue(0.352, 0.76, 1, 1);

const DefaultRow defaults[] = {
    {"GwlLookAndFeel.installed", true},
    {"ColumnBrowser.fontStyle", Text{"font-size: 17; font-family: arial"}},
    {"GwlBrowserList.selectedEntryStyle", Text{"stroke: white; fill: lightblue;"}},
    {"Knob.mode", std::string("linear")},
    {"Knob.size", Dimension(30, 30)},
    {"Knob.wheelIncrement", 0.01},
    {"Knob.strokeColor", lightBlue},
    {"Knob.fillColor", ColorRGBA(0, 0, 0, 0)},
    {"Knob.colorHandler", lightBlue},
    {"StdKnob.radius", 10.0},
    {"GwlStdKnobCorona01.color", ColorRGBA(1, 0, 0, 1)},
    {"GwlStdKnobCorona02.color", ColorRGBA(1, 1, 0, 1)},
    {"Processor.radius", 20.0},
    {"GwlNodeCorona.fadeAnimation.duration", 150L},
    {"GwlNodeCorona.fadeAnimation.refreshRate", 15L},
    {"GwlNodeCorona.fadeAnimation.tweenType", std::string("lin")},
    {"GwlNodeCorona.color", ColorRGBA(1, 1, 0, 1)},
    {"ProcessorInput.radius", 10.0},
    {"ProcessorOutput.radius", 10.0},
    {"Entry.radius", 20.0},
    {"Exit.radius", 20.0},
    {"ProcessorIO.stateActiveRadius", 17.0},
    {"ProcessorIO.stateActiveColor", ColorRGBA(1, 0, 0, 1)},
    {"ProcessorInput.bgColor", ColorRGBA(0, 0, 0, 0)},
    {"ProcessorInput.fgColor", lightBlue},
    {"ProcessorOutput.bgColor", lightBlue},
    {"ProcessorOutput.fgColor", lightBlue},
    {"Entry.bgColor", ColorRGBA(0, 0, 0, 1)},
    {"Entry.fgColor", ColorRGBA(0, 0, 0, 1)},
    {"Exit.bgColor", ColorRGBA(1, 1, 1, 1)},
    {"Exit.fgColor", ColorRGBA(0, 0, 0, 1)},
    {"ProcessorInput.displayStyle", Text{"fill: white; font-size: 10; font-family: arial"}},
    {"ProcessorOutput.displayStyle", Text{"fill: white; font-size: 10; font-family: arial"}},
    {"GwlConnection.hitDistance", Coordinate(10)},
    {"GwlCircuidView.bgColor", ColorRGBA("orange")},
    {"GwlCircuidView.bg.parallaxEffect", 1.5},
    {"SetupWindow.style",
     Text{"stroke:darkgrey; fill:lightgrey; font-size: 12; font-family: arial; font-style: italic;"}},
    {"GwlComponent.menu.label.style",
     Text{"stroke:darkgrey; fill:royalblue; font-size: 12; font-family: arial; font-style: italic;"}},
    {"GwlParameterLabel.style", Text{"stroke-width: 1; stroke: red; fill: grey; fill-opacity: 0.25"}},
    {"StatusMessage.style", Text{"stroke-width: 1; stroke: darkgrey;font-size: 13; font-family: arial"}},
};

/// Reads the key as exactly the expected type (a box of another type leaves the sentinel).
struct ExpectStored {
    const std::string& key;

    template <class T>
    void operator()(const T& expected) const {
        tarsel::com::ArbitraryPtr box = UIManager::getInstance().findProperty(key);
        ASSERT_TRUE(box) << "absent";
        auto* typed = dynamic_cast<tarsel::com::ConcreteType<T>*>(box.get());
        ASSERT_TRUE(typed) << "stored as another type";
        EXPECT_EQ(typed->value, expected);
    }
    void operator()(const Coordinate& expected) const {
        auto* typed =
            dynamic_cast<tarsel::com::ConcreteType<Coordinate>*>(UIManager::getInstance().findProperty(key).get());
        ASSERT_TRUE(typed) << "absent or stored as another type";
        EXPECT_EQ(typed->value.value, expected.value);
    }
    void operator()(const Text& expected) const { expectSameStyle(styleOf(key), declared(expected.declarations)); }
};

TEST_F(LookAndFeelRig, EveryDefaultHoldsItsTypeAndValue) {
    chooseStyle("default");
    GwlLookAndFeel::create();
    for (const DefaultRow& row : defaults) {
        SCOPED_TRACE(row.key);
        std::visit(ExpectStored{row.key}, row.value);
    }
    // The values that replace the basic ones, and the fonts the style texts complete.
    Style browser = styleOf("ColumnBrowser.fontStyle");
    EXPECT_EQ(browser.getFontSize(), 17.0);  // the basic look and feel wrote 16
    EXPECT_EQ(styleOf("SetupWindow.style").getFontSlant(), tarsel::glint::Font::SLANT_ITALIC);
    EXPECT_EQ(styleOf("ProcessorInput.displayStyle").getFontSize(), 10.0);
    EXPECT_EQ(styleOf("GwlParameterLabel.style").getFontFamily(), "arial");
    EXPECT_EQ(styleOf("GwlParameterLabel.style").getFontSize(), 11.0);
    // A basic default that is not replaced stays.
    std::string tween;
    UIManager::getInstance().getProperty("ColumnBrowser.scrollanimation.tweenType", tween);
    EXPECT_EQ(tween, "quad");
}

/// Hands out the plug-in's images and notes what the look and feel binds: each name with its
/// image, and the names it had to read from a file.
class BindingRecorder : public tarsel::glint::FileResourceManager {
public:
    std::map<std::string, std::shared_ptr<tarsel::glint::ISurface>> bound;
    int bindings = 0;
    std::vector<std::string> readFromFiles;

    std::shared_ptr<tarsel::glint::ISurface> getImage(const std::string& key) override {
        const auto found = bound.find(key);
        return found != bound.end() ? found->second : gwl::GridwellResourceManager::instance().getImage(key);
    }
    void registerImage(const std::string& key, std::shared_ptr<tarsel::glint::ISurface> image) override {
        bound[key] = std::move(image);
        ++bindings;
    }
    bool loadImage(const std::string& key, const std::string& /*name*/) override {
        readFromFiles.push_back(key);
        return false;
    }
};

// What the readers draw comes from the images compiled into the plug-in: every name the look and
// feel binds names one of them, the one decoded image (never a copy, never a file), and the names
// the status bar, the packet and the browser's rows ask for are among them.
TEST_F(LookAndFeelRig, TheReadersNamesAreBoundToTheEmbeddedImages) {
    auto& images = gwl::GridwellResourceManager::instance();
    std::set<const tarsel::glint::ISurface*> embedded;
    gwl::registerEmbeddedImages([&](const std::string& name, int) { embedded.insert(images.getImage(name).get()); });
    ASSERT_FALSE(embedded.count(nullptr));

    BindingRecorder recorder;
    tarsel::glint::components::setResourceManager(&recorder);
    GwlLookAndFeel::create();
    tarsel::glint::components::setResourceManager(&images);

    EXPECT_TRUE(recorder.readFromFiles.empty()) << recorder.readFromFiles.front();
    EXPECT_EQ(recorder.bindings, static_cast<int>(recorder.bound.size())) << "a name bound twice";
    for (const auto& [name, image] : recorder.bound) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(embedded.count(image.get()));
    }
    std::vector<std::string> asked = {gwl::gui::components::ui::GwlPacketUI::IMAGE_NAME};
    for (const char* kind : {"default", "hint", "warning"})
        asked.push_back(std::string(gwl::gui::components::GwlStatusBar::ICON_PREFIX) + kind);
    using Row = gwl::gui::components::BrowserNodeData;
    for (const char* kind : {Row::FOLDER, Row::HISTORY_FOLDER, Row::ADD_CONTENT, Row::DEFAULT, Row::PLUGIN,
                             Row::PLUGIN_INSTRUMENT, Row::PROCESSOR, Row::PRESET, Row::PARAMETER})
        asked.push_back(std::string("GwlBrowser.") + kind + ".image");
    for (const std::string& name : asked) EXPECT_TRUE(recorder.bound.count(name)) << name;
    // Bound on the manager in place, the names resolve there too; a name nobody binds stays empty.
    UIManager::reset();
    GwlLookAndFeel::create();
    for (const std::string& name : asked) EXPECT_TRUE(embedded.count(images.getImage(name).get())) << name;
    EXPECT_FALSE(images.getImage("Nothing.image"));
}

TEST_F(LookAndFeelRig, TheSecondLookAndFeelWritesNothingAndLeavesTheCounter) {
    makeStyle("first", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)");
    chooseStyle("first");
    EXPECT_EQ(lookAndFeelInstallCount(), 0);
    auto first = GwlLookAndFeel::create();
    EXPECT_EQ(lookAndFeelInstallCount(), 1);

    UIManager& m = UIManager::getInstance();
    m.putProperty("Knob.mode", std::string("changed"));
    m.putProperty("GwlFlag.style", declared("stroke-width: 7"));
    fs::remove_all(folder / "styles" / "first");  // a second reading of the file would fail now

    auto second = GwlLookAndFeel::create();
    EXPECT_EQ(lookAndFeelInstallCount(), 1);
    std::string mode;
    m.getProperty("Knob.mode", mode);
    EXPECT_EQ(mode, "changed");
    EXPECT_EQ(styleOf("GwlFlag.style").getStrokeWidth(), 7.0);
    EXPECT_FALSE(second->hasMiscLoadFailed());  // it never looked at the style folder
    // Both register the same delegates.
    EXPECT_EQ(second->dump(), first->dump());
    EXPECT_NE(second->getUI<tarsel::glint::components::Knob>(), nullptr);
}

TEST_F(LookAndFeelRig, ACachedReadGivesTheFallbackBeforeAnyInstallationAndFollowsTheCounter) {
    CachedDefault<double> radius("Processor.radius");
    CachedDefault<ColorRGBA> corona("GwlStdKnobCorona01.color");
    EXPECT_EQ(radius.get(7.0), 7.0);
    EXPECT_EQ(radius.get(7.0), 7.0);  // nobody installed: still the fallback
    EXPECT_EQ(corona.get(ColorRGBA(0, 0, 1, 1)), ColorRGBA(0, 0, 1, 1));

    chooseStyle("default");
    auto lookAndFeel = GwlLookAndFeel::create();
    EXPECT_EQ(radius.get(7.0), 20.0);
    EXPECT_EQ(corona.get(ColorRGBA(0, 0, 1, 1)), ColorRGBA(1, 0, 0, 1));

    // A value put without an installation is not seen until the counter moves.
    UIManager::getInstance().putProperty("Processor.radius", 33.0);
    EXPECT_EQ(radius.get(7.0), 20.0);
    lookAndFeel->reloadMiscStyles();
    EXPECT_EQ(radius.get(7.0), 33.0);

    // A value of another type keeps the last value read.
    UIManager::getInstance().putProperty("Processor.radius", std::string("wide"));
    ++UIManager::installationCounter;
    EXPECT_EQ(radius.get(7.0), 33.0);

    // Through the reading-site form.
    auto readAtSite = [] { return getCachedDefault(double, "Entry.radius", 1.0); };
    EXPECT_EQ(readAtSite(), 20.0);
}

TEST_F(LookAndFeelRig, CachedReadsOnOtherThreadsMeetReloads) {
    makeStyle("default", "");
    chooseStyle("default");
    auto lookAndFeel = GwlLookAndFeel::create();
    CachedDefault<double> radius("Processor.radius");
    CachedDefault<Style> flag("GwlFlag.style");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (radius.get(-1.0) != 20.0) ++wrong;
                if (flag.get(Style()).getStrokeWidth() != 1.0) ++wrong;
            }
        });
    for (int i = 0; i < 200; ++i) lookAndFeel->reloadMiscStyles();
    stop = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(lookAndFeelInstallCount(), 201);
}

// ---- the Misc styles ---------------------------------------------------------------------------

// A file whose only Misc element is the flag, inside a group whose font it inherits.
const char* const flagOnly = R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <g style="font-family: serif; fill-opacity: 0.5">
    <text id="flag" x="0" y="20" style="stroke-width: 3; fill: #102030; stroke: none; font-size: 21px">F</text>
  </g>
</svg>
)";

/// What one Misc key is expected to hold: its fallback text, or a style with these values.
struct MiscExpectation {
    bool fallback = true;
    double strokeWidth = 0;
    double strokeOpacity = 0;
};

struct MiscCase {
    const char* name;
    const char* style;                                // the style chosen
    std::string misc;                                 // the Misc file of the style folder "misc" ("" : none)
    bool expectFailure;                               // the load fails
    std::map<std::string, MiscExpectation> fromFile;  // keys not listed hold their fallbacks
};

std::string ourFile() {
    return tarsel::com::testing::fileText(std::string(GRIDWELL_SOURCE_DIR) +
                                          "/styles/default/gwl.gui.default.Misc.svg");
}

/// Our own file: stroke widths and opacities as it writes them.
std::map<std::string, MiscExpectation> ourValues() {
    return {
        {"IOCn.style", {false, 4, 0.6}},
        {"IOCn.hoverStyle", {false, 8, 0.8}},
        {"ProcessorInputCn.style", {false, 6, 0.6}},
        {"ProcessorOutputCn.style", {false, 6, 0.6}},
        {"ProcessorParameterCn.style", {false, 2, 0.7}},
        {"ParameterCn.style", {false, 4, 0.7}},
        {"ParameterCn.hoverStyle", {false, 8, 0.7}},
        {"ParameterOPCn.style", {false, 4, 0.7}},
        {"GwlSelection.selectingStyle", {false, 3, 1}},
        {"GwlSelection.selectedStyle", {false, 3, 1}},
        {"GwlFlag.style", {false, 1, 1}},
        {"GwlCircuidView.connector", {false, 2, 1}},
    };
}

void expectMiscStyles(const std::map<std::string, MiscExpectation>& fromFile) {
    for (const auto& row : miscStyleRows()) {
        SCOPED_TRACE(row.key);
        const Style stored = styleOf(row.key);
        const auto found = fromFile.find(row.key);
        if (found == fromFile.end()) {
            expectSameStyle(stored, declared(row.fallback));
            continue;
        }
        EXPECT_EQ(stored.getStrokeWidth(), found->second.strokeWidth);
        EXPECT_TRUE(sameNumber(stored.getStrokeOpacity(), found->second.strokeOpacity)) << stored.getStrokeOpacity();
        // The file's values must be told apart from the fallback's, or the row shows nothing.
        const Style fallback = declared(row.fallback);
        EXPECT_FALSE(sameNumber(fallback.getStrokeWidth(), found->second.strokeWidth) &&
                     sameNumber(fallback.getStrokeOpacity(), found->second.strokeOpacity));
    }
}

TEST_F(LookAndFeelRig, MiscStylesComeFromTheStyleFolderOrTheirFallbacks) {
    const MiscCase cases[] = {
        {"our file", "misc", ourFile(), false, ourValues()},
        {"only #flag", "misc", flagOnly, false, {{"GwlFlag.style", {false, 3, 1}}}},
        {"no file", "misc", "", true, {}},
        {"not svg", "misc", "this is no document <svg", true, {}},
        {"no style folder", "absent", "", true, {}},
        {"a style name that leaves the styles folder", "../styles/misc", ourFile(), true, {}},
        {"a style name with a slash", "misc/", ourFile(), true, {}},
        {"an empty style name", "", ourFile(), true, {}},
    };
    for (const MiscCase& test : cases) {
        SCOPED_TRACE(test.name);
        UIManager::reset();
        fs::remove_all(folder / "styles" / "misc");
        makeStyle("misc", test.misc);
        chooseStyle(test.style);
        auto lookAndFeel = GwlLookAndFeel::create();
        EXPECT_EQ(lookAndFeel->hasMiscLoadFailed(), test.expectFailure);
        expectMiscStyles(test.fromFile);
    }
}

TEST_F(LookAndFeelRig, TheFlagOnlyFileGivesTheElementsComputedStyle) {
    makeStyle("flag", flagOnly);
    chooseStyle("flag");
    GwlLookAndFeel::create();
    const Style flag = styleOf("GwlFlag.style");
    EXPECT_EQ(flag.getStrokeWidth(), 3.0);
    EXPECT_EQ(flag.getFontSize(), 21.0);
    EXPECT_EQ(flag.getFontFamily(), "serif");  // completed from the group
    EXPECT_EQ(flag.getFillOpacity(), 0.5);
    ASSERT_TRUE(flag.getFillPattern());
    EXPECT_EQ(flag.getFillPattern()->getColor(), ColorRGBA(0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0, 1));
}

TEST_F(LookAndFeelRig, WithoutAFileTheFallbacksAreTheBuiltInStyles) {
    chooseStyle("none");
    GwlLookAndFeel::create();
    const Style io = styleOf("IOCn.style");
    EXPECT_EQ(io.getStrokeWidth(), 4.0);
    EXPECT_EQ(io.getStrokeOpacity(), 0.5);
    ASSERT_TRUE(io.getStrokePattern());
    EXPECT_EQ(io.getStrokePattern()->getColor(), ColorRGBA("darkgrey"));
    const Style connector = styleOf("GwlCircuidView.connector");
    EXPECT_EQ(connector.getStrokeWidth(), 2.0);
    ASSERT_TRUE(connector.getStrokePattern());
    EXPECT_EQ(connector.getStrokePattern()->getColor(), ColorRGBA(1, 0, 0, 1));
}

TEST_F(LookAndFeelRig, AReloadAfterAFailureTriesTheNewStylesFile) {
    makeStyle("ours", ourFile());
    chooseStyle("missing");
    auto lookAndFeel = GwlLookAndFeel::create();
    ASSERT_TRUE(lookAndFeel->hasMiscLoadFailed());
    expectMiscStyles({});
    CachedDefault<Style> connector("GwlCircuidView.connector");
    EXPECT_EQ(connector.get(Style()).getStrokePattern()->getColor(), ColorRGBA(1, 0, 0, 1));

    chooseStyle("ours");
    const int before = lookAndFeelInstallCount();
    lookAndFeel->reloadMiscStyles();
    EXPECT_EQ(lookAndFeelInstallCount(), before + 1);
    EXPECT_FALSE(lookAndFeel->hasMiscLoadFailed());
    expectMiscStyles(ourValues());
    // The cached read follows at once.
    EXPECT_EQ(connector.get(Style()).getStrokePattern()->getColor(), ColorRGBA(1, 59 / 255.0, 48 / 255.0, 1));

    // And back onto a folder without the file: the fallbacks again.
    chooseStyle("missing");
    lookAndFeel->reloadMiscStyles();
    EXPECT_TRUE(lookAndFeel->hasMiscLoadFailed());
    expectMiscStyles({});
}

TEST_F(LookAndFeelRig, AfterAFailureAnEmptyFallbackStoresNothing) {
    chooseStyle("missing");
    auto lookAndFeel = GwlLookAndFeel::create();
    ASSERT_TRUE(lookAndFeel->hasMiscLoadFailed());
    UIManager::getInstance().putProperty("Custom.style", declared("stroke-width: 9"));
    lookAndFeel->installMiscStyle("#custom", "Custom.style", "");
    EXPECT_EQ(styleOf("Custom.style").getStrokeWidth(), 9.0);
    lookAndFeel->installMiscStyle("#custom", "Never.style", "");
    EXPECT_FALSE(UIManager::getInstance().findProperty("Never.style"));
    lookAndFeel->installMiscStyle("#custom", "Custom.style", "stroke-width: 5");
    EXPECT_EQ(styleOf("Custom.style").getStrokeWidth(), 5.0);
}

TEST_F(LookAndFeelRig, AMissingElementWithAnEmptyFallbackStoresTheBareFont) {
    makeStyle("flag", flagOnly);
    chooseStyle("flag");
    auto lookAndFeel = GwlLookAndFeel::create();
    lookAndFeel->installMiscStyle("#custom", "Custom.style", "");
    const Style bare = styleOf("Custom.style");
    EXPECT_EQ(bare.getFontFamily(), "arial");
    EXPECT_EQ(bare.getFontSize(), 11.0);
    EXPECT_FALSE(bare.getStrokePattern());
}

}  // namespace GwlLookAndFeelTest
