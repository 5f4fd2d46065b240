/*
 * Fills the process-wide UI manager with the colours, sizes, styles and image names that delegates
 * look up by key, and pairs component classes with delegates. The plug-in's defaults are stored
 * behind a flag kept in the manager itself, while the loaded Misc image and its failure flag
 * belong to each instance. Public methods that touch this state take the process-wide lock and
 * pass on to helpers ending in Locked, which expect it to be held. The install count moves after
 * the values are stored, which tells cached reads to ask again.
 */
#include "gui/components/ui/GwlLookAndFeel.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>

#include "com/Settings.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlPacket.h"
#include "gui/components/GwlParameterLabel.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/GwlTooltipManager.h"
#include "gui/components/browser/BrowserComponent.h"
#include "gui/components/ui/GwlBrowserListUI.h"
#include "gui/components/ui/GwlCircuidViewUI.h"
#include "gui/components/ui/GwlPacketUI.h"
#include "gui/components/ui/GwlSelectionUI.h"
#include "gui/components/ui/GwlParameterLabelUI.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/ui/GwlConnectionUI.h"
#include "gui/components/ui/GwlFlagUI.h"
#include "gui/components/ui/GwlIOUI.h"
#include "gui/components/ui/GwlKnobUI.h"
#include "gui/components/ui/GwlParameterUI.h"
#include "gui/components/ui/GwlProcessorNodeUI.h"
#include "gui/components/ui/GwlDualUI.h"
#include "gui/components/ui/GwlSvgIOUI.h"
#include "gui/components/ui/GwlSvgKnobUI.h"
#include "gui/components/ui/GwlSvgPluginUI.h"
#include "gui/components/ui/GwlSvgNodeUI.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/FileResourceManager.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace gwl::gui::components::ui {

using tarsel::glint::ColorRGBA;
using tarsel::glint::Coordinate;
using tarsel::glint::Dimension;
using tarsel::glint::components::ui::UIManager;
using tarsel::glint::svg::graphicElements::Style;

namespace {

// Serialises installations and reloads of every look and feel of the process: the guard of the
// defaults is read and set in one step, and a reload never meets an installation half-way.
std::recursive_mutex& installLock() {
    // Recursive, so a thread that already holds it, for instance inside installDefaults, can enter
    // another locking method without blocking itself. The local static is constructed on first
    // use, which the language makes safe between threads.
    static std::recursive_mutex lock;
    return lock;
}

// Each row is key, element id, fallback text. A style found in the file replaces the fallback as a
// whole; the two are not merged. The length of twelve is also part of the type miscStyleRows
// returns, so a new row means changing it here, in that function and in its declaration.
const MiscStyleRow miscRows[12] = {
    {"IOCn.style", "#I2O", "stroke-width: 4; stroke: darkgrey; stroke-opacity:0.5;"},
    {"IOCn.hoverStyle", "#I2O_R", "stroke-width: 8; stroke: darkgrey; stroke-opacity:0.5;"},
    {"ProcessorInputCn.style", "#Pc2I", "stroke-width: 8; stroke: darkgrey; stroke-opacity:0.5;"},
    {"ProcessorOutputCn.style", "#Pc2O", "stroke-width: 8; stroke: darkgrey; stroke-opacity:0.5;"},
    {"ProcessorParameterCn.style", "#Pc2Pr",
     "stroke-width: 2; stroke: red; purple;stroke-dasharray: 9, 5; stroke-opacity:0.5;"},
    {"ParameterCn.style", "#Pr2Pr", "stroke-width: 4; stroke: green;stroke-dasharray: 9, 5; stroke-opacity:0.5;"},
    {"ParameterCn.hoverStyle", "#Pr2Pr_R",
     "stroke-width: 8; stroke: green;stroke-dasharray: 9, 5; stroke-opacity:0.5;"},
    {"ParameterOPCn.style", "#Prop", "stroke-width: 4; stroke: grey;stroke-dasharray: 9, 5; stroke-opacity:0.5;"},
    {"GwlSelection.selectingStyle", "#selecting",
     "stroke-width: 4; stroke: grey; fill: purple;stroke-dasharray: 9, 5; fill-opacity: 0.25"},
    {"GwlSelection.selectedStyle", "#selected", "stroke-width: 4; stroke: black; fill: purple; fill-opacity: 0.25"},
    {"GwlFlag.style", "#flag", "stroke-width: 1; fill: darkgrey; stroke: darkgrey;font-size: 13; font-family: arial"},
    {"GwlCircuidView.connector", "#connecting", "stroke-width: 2; stroke: red;"},
};

// The key a reader asks for and the resource path bound to it. Several names may share one path,
// as the two step images do.
struct ImageName {
    const char* name;
    const char* path;
};

// The names under which readers find the plug-in's embedded images.
const ImageName imageNames[] = {
    {"StatusMessage.icon.default", "images/inf_icon.png"},
    {"StatusMessage.icon.hint", "images/inf_icon.png"},
    {"StatusMessage.icon.warning", "images/warning_icon.png"},
    {"Plugin.image", "images/vstPlugNode.png"},
    {"Plugin.e.image", "images/e.png"},
    {"Volume.image", "images/volume_node.png"},
    {"Pan.image", "images/channel_split.png"},
    {"InputStep.image", "images/step_adapter.png"},
    {"OutputStep.image", "images/step_adapter.png"},
    {"OutputSwitch.image", "images/oSwitch.png"},
    {"InputSwitch.image", "images/oSwitch.png"},
    {"ADSRTrigger.image", "images/adsr_trigger.png"},
    {"PeakTracker.image", "images/peak_tracker.png"},
    {"MidiProcessor.image", "images/midiReceiver.png"},
    {"RemoteChReceiver.image", "images/remoteChReceiver.png"},
    {"Entry.image", "images/entry.png"},
    {"Exit.image", "images/exit.png"},
    {"GwlBrowser.folder.image", "images/folder.png"},
    {"GwlBrowser.historyFolder.image", "images/hfolder.png"},
    {"GwlBrowser.default.image", "images/glint-floor.png"},
    {"GwlBrowser.plugin.image", "images/plugin.png"},
    {"GwlBrowser.processor.image", "images/processor.png"},
    {"GwlBrowser.preset.image", "images/processor.png"},
    {"GwlBrowser.parameter.image", "images/knob.png"},
    {"GwlBrowser.pluginInstrument.image", "images/iplug.png"},
    {"GwlBrowser.addContent.image", "images/plus.png"},
    {"About.logo", "images/logo.png"},
    {"About.bg", "images/glint-floor.png"},
    {"GwlPacket.image", "images/packet.png"},
};
// Stops the build when a row is added or dropped without this count being changed with it.
static_assert(std::size(imageNames) == 29);

/// The Misc file of the current style; throws when the style name is no plain folder name.
std::string miscStylesPath() { return com::Settings::instance().getStylePath() + "/" + MISC_STYLES_FILE; }

/// Binds every image name to its image. An image the resource manager does not have stays
/// unbound; so do all of them when the manager keeps no named images.
void nameImages() {
    tarsel::glint::IResourceManager* manager = tarsel::glint::components::getResourceManager();
    // A null manager also gives null here, so a missing manager and one of another type both end
    // at the next line.
    auto* files = dynamic_cast<tarsel::glint::FileResourceManager*>(manager);
    if (!files) return;
    for (const ImageName& entry : imageNames) {
        // The try sits inside the loop so that one failing image does not keep the later rows from
        // being bound.
        try {
            // The path is tried as a lookup key first: an image the manager already returns for it
            // is registered under the name as well, and otherwise it is loaded under the name.
            if (auto image = files->getImage(entry.path))
                files->registerImage(entry.name, image);
            else
                files->loadImage(entry.name, entry.path);
        } catch (...) {
            // An image that cannot be had leaves its name unbound; the readers draw without it.
        }
    }
}

}  // namespace

// A reference to the array rather than a pointer, so callers keep its length and can loop over it
// directly.
const MiscStyleRow (&miscStyleRows())[12] { return miscRows; }

// Read without the installation lock, so a caller does not wait while another thread installs.
int lookAndFeelInstallCount() { return UIManager::installationCounter.load(); }

GwlLookAndFeel::GwlLookAndFeel() { GwlTooltipManager::installUnlessProvided(); }

std::shared_ptr<GwlLookAndFeel> GwlLookAndFeel::create() {
    auto made = std::make_shared<GwlLookAndFeel>();
    // Installing is a step of its own: the constructor above deals with the tooltip manager alone,
    // so an object made without create() still needs install().
    made->install();
    return made;
}

namespace {

// The skinned delegate of a processor kind: the plug-in node has its editor button.
template <class Kind>
struct ProcessorSkin {
    using type = GwlSvgProcessorUI;
};
// Has to be declared before registerProcessorNodeUIs is instantiated with Plugin, since the
// language forbids specialising a template after its first use with those arguments.
template <>
struct ProcessorSkin<processorTypes::Plugin> {
    using type = GwlSvgPluginUI;
};

}  // namespace

// The fold over the comma operator makes one call per kind, from left to right. Volume, for
// example, pairs GwlConcreteProcessor<Volume> with a dual delegate of GwlSvgProcessorUI and
// GwlProcessorNodeUI<GwlConcreteProcessor<Volume>>.
template <class... Kinds>
void GwlLookAndFeel::registerProcessorNodeUIs() {
    (registerComponentUI<GwlConcreteProcessor<Kinds>, GwlDualUI<typename ProcessorSkin<Kinds>::type,
                                                                GwlProcessorNodeUI<GwlConcreteProcessor<Kinds>>>>(),
     ...);
}

// Unlike the processors, the pin kinds share one skinned delegate, GwlSvgIOUI; just the drawn half
// of the pair varies with the kind.
template <class... Kinds>
void GwlLookAndFeel::registerPinUIs() {
    (registerComponentUI<GwlConcreteIO<Kinds>, GwlDualUI<GwlSvgIOUI, GwlIOUI<Kinds>>>(), ...);
}

void GwlLookAndFeel::registerComponentUIs() {
    // The basic registrations go first so that the one for Knob further down takes the place of
    // the toolkit's.
    BasicLookAndFeel::registerComponentUIs();
    registerComponentUI<GwlCircuidView, GwlCircuidViewUI>();
    namespace p = processorTypes;
    // A new processor kind has to be added to this list to get its dual delegate.
    registerProcessorNodeUIs<p::Plugin, p::Volume, p::Pan, p::InStep, p::OutStep, p::InSwitch, p::OutSwitch, p::ADSR,
                             p::PeakTracker, p::MIDIReceiver, p::RemoteChReceiver, p::DCTester>();
    // The browser's row of columns, its column lists and its cells, which are parameter labels.
    registerComponentUI<BrowserColumnView, BrowserColumnViewUI>();
    registerComponentUI<BrowserColumnList, GwlBrowserListUI>();
    registerComponentUI<GwlParameterLabel, GwlParameterLabelUI>();
    namespace c = connectionTypes;
    // Connections get a single delegate instead of a dual one, so there is no skinned half to fall
    // back from.
    registerComponentUI<GwlConcreteConnection<c::IO>, GwlConnectionUI<c::IO>>();
    registerComponentUI<GwlConcreteConnection<c::ProcessorInput>, GwlConnectionUI<c::ProcessorInput>>();
    registerComponentUI<GwlConcreteConnection<c::ProcessorOutput>, GwlConnectionUI<c::ProcessorOutput>>();
    registerComponentUI<GwlConcreteConnection<c::ProcessorParameter>, GwlConnectionUI<c::ProcessorParameter>>();
    registerComponentUI<GwlConcreteConnection<c::Parameter>, GwlConnectionUI<c::Parameter>>();
    registerComponentUI<GwlConcreteConnection<c::ParameterOP>, GwlConnectionUI<c::ParameterOP>>();
    registerPinUIs<ioTypes::Input, ioTypes::Output, ioTypes::Entry, ioTypes::Exit>();
    // Every knob of the plug-in's windows, and the knob node around the circuit's knobs.
    registerComponentUI<tarsel::glint::components::Knob,
                        GwlKnobUI<tarsel::glint::components::DefaultBoundedRangeModel>>();
    registerComponentUI<GwlConcreteParameter<contollerTypes::StdKnob>,
                        GwlDualUI<GwlSvgKnobUI, GwlParameterUI<contollerTypes::StdKnob>>>();
    registerComponentUI<GwlSelection, GwlSelectionUI>();
    registerComponentUI<GwlHover, GwlHoverUI>();
    registerComponentUI<GwlFlag, GwlFlagUI>();
    registerComponentUI<GwlPacket, GwlDualUI<GwlSvgPacketUI, GwlPacketUI>>();
}

void GwlLookAndFeel::installDefaults() {
    // Held from the check of the flag to the advance of the count: a second thread waits here and
    // then finds the flag set and the values in place.
    std::lock_guard<std::recursive_mutex> lock(installLock());
    // Runs on every call, ahead of the flag. On the first installation the plug-in's values are
    // stored after the basic ones and so win where both use the same key.
    BasicLookAndFeel::installDefaults();
    UIManager& m = UIManager::getInstance();
    bool installed = false;
    // An absent key leaves installed at false, which lets the first call go on. Being a property
    // like the others, the flag goes when the defaults are emptied, and the next installation then
    // stores everything again.
    m.getProperty("GwlLookAndFeel.installed", installed);
    if (installed) return;
    m.putProperty("GwlLookAndFeel.installed", true);

    const ColorRGBA blue(0.352, 0.76, 1, 1);
    const ColorRGBA transparent(0, 0, 0, 0);
    m.putProperty("ColumnBrowser.fontStyle", createStyle("font-size: 17; font-family: arial"));
    m.putProperty("Knob.mode", std::string("linear"));
    m.putProperty("Knob.size", Dimension(2 * 15, 2 * 15));
    m.putProperty("Processor.radius", 20.0);
    m.putProperty("ProcessorInput.radius", 10.0);
    m.putProperty("ProcessorOutput.radius", 10.0);
    m.putProperty("Entry.radius", 20.0);
    m.putProperty("Exit.radius", 20.0);
    m.putProperty("StdKnob.radius", 10.0);
    m.putProperty("Knob.wheelIncrement", 0.01);
    // Comes to 17, which is 1.7 times the radius of 10 given to input and output pins. It is a
    // plain number, so changing those radii does not move it, and entry and exit pins with their
    // radius of 20 read the same value.
    m.putProperty("ProcessorIO.stateActiveRadius", 10.0 * 1.7);
    m.putProperty("GwlConnection.hitDistance", Coordinate(10));
    // A value is found by its type as well as by its key. GwlNodeUI::fadeSettings reads duration
    // and refresh rate as long and the tween type as std::string; a duration stored as another
    // type would leave it with its own default.
    m.putProperty("GwlNodeCorona.fadeAnimation.duration", 150L);
    m.putProperty("GwlNodeCorona.fadeAnimation.refreshRate", 15L);
    m.putProperty("GwlNodeCorona.fadeAnimation.tweenType", std::string("lin"));
    m.putProperty("GwlNodeCorona.color", ColorRGBA("yellow"));
    // A transparent background leaves an input pin drawn without an icon as a blue outline, while
    // an output pin is filled with the same blue, so the two can be told apart.
    m.putProperty("ProcessorInput.bgColor", transparent);
    m.putProperty("ProcessorInput.fgColor", blue);
    m.putProperty("ProcessorOutput.bgColor", blue);
    m.putProperty("ProcessorOutput.fgColor", blue);
    m.putProperty("Entry.bgColor", ColorRGBA("black"));
    m.putProperty("Entry.fgColor", ColorRGBA("black"));
    m.putProperty("Exit.bgColor", ColorRGBA("white"));
    m.putProperty("Exit.fgColor", ColorRGBA("black"));
    m.putProperty("GwlStdKnobCorona02.color", ColorRGBA("yellow"));
    m.putProperty("GwlStdKnobCorona01.color", ColorRGBA("red"));
    m.putProperty("ProcessorIO.stateActiveColor", ColorRGBA("red"));
    m.putProperty("GwlCircuidView.bgColor", ColorRGBA("orange"));
    m.putProperty("Knob.strokeColor", blue);
    m.putProperty("Knob.fillColor", transparent);
    m.putProperty("Knob.colorHandler", blue);
    m.putProperty("GwlCircuidView.bg.parallaxEffect", 1.5);
    m.putProperty(
        "SetupWindow.style",
        createStyle("stroke:darkgrey; fill:lightgrey; font-size: 12; font-family: arial; font-style: italic;"));
    m.putProperty(
        "GwlComponent.menu.label.style",
        createStyle("stroke:darkgrey; fill:royalblue; font-size: 12; font-family: arial; font-style: italic;"));
    m.putProperty("GwlParameterLabel.style",
                  createStyle("stroke-width: 1; stroke: red; fill: grey; fill-opacity: 0.25"));
    m.putProperty("GwlBrowserList.selectedEntryStyle", createStyle("stroke: white; fill: lightblue;"));
    m.putProperty("StatusMessage.style",
                  createStyle("stroke-width: 1; stroke: darkgrey;font-size: 13; font-family: arial"));
    m.putProperty("ProcessorInput.displayStyle", createStyle("fill: white; font-size: 10; font-family: arial"));
    m.putProperty("ProcessorOutput.displayStyle", createStyle("fill: white; font-size: 10; font-family: arial"));

    installMiscStylesLocked();
    nameImages();
    // Reached just on the path that stored something; the early return above leaves the count, and
    // with it the cached reads, alone.
    ++UIManager::installationCounter;
}

// Loads the file if this instance has not tried yet. Later calls reuse the loaded image, so a
// changed file shows after reloadMiscStyles and not after this.
void GwlLookAndFeel::installMiscStyles() {
    std::lock_guard<std::recursive_mutex> lock(installLock());
    installMiscStylesLocked();
}

// The element id comes first here, whereas a MiscStyleRow starts with the key. Both are strings,
// so a swapped pair would still compile.
void GwlLookAndFeel::installMiscStyle(const std::string& elementId, const std::string& key,
                                      const std::string& fallback) {
    std::lock_guard<std::recursive_mutex> lock(installLock());
    installMiscStyleLocked(elementId, key, fallback);
}

void GwlLookAndFeel::reloadMiscStyles() {
    std::lock_guard<std::recursive_mutex> lock(installLock());
    // Both fields have to be cleared, because installMiscStyleLocked loads only when there is
    // neither an image nor a recorded failure. The other defaults, such as radii and colours, are
    // not touched by a reload.
    miscImage.reset();
    // A style chosen after a failure may well have the file: try it.
    miscLoadFailed = false;
    installMiscStylesLocked();
    // Advanced after the styles are in place, so that a cached read on another thread that sees
    // the new count also sees the new styles.
    ++UIManager::installationCounter;
}

// Also false when no load has been tried, as on a second look and feel of the process whose
// installDefaults returned at the flag. The lock is needed even for one bool, since another thread
// may be reloading.
bool GwlLookAndFeel::hasMiscLoadFailed() const {
    std::lock_guard<std::recursive_mutex> lock(installLock());
    return miscLoadFailed;
}

void GwlLookAndFeel::installMiscStylesLocked() {
    // The first row triggers the load if it is still due; the remaining eleven use its outcome.
    for (const MiscStyleRow& row : miscRows) installMiscStyleLocked(row.elementId, row.key, row.fallback);
}

void GwlLookAndFeel::loadMiscImage() {
    // Assigned before loading, so after a failure the pointer is set but holds no usable document.
    // The failure flag, not the pointer, tells whether the image may be read.
    miscImage = tarsel::glint::svg::Image::create();
    try {
        // The path is built inside the try because an unsuitable style name throws there. The
        // sizing is inside as well, so a document that loads but cannot be sized counts as a
        // failed load.
        miscImage->loadFile(miscStylesPath());
        miscImage->setSize(Dimension(740, 480), false);
    } catch (...) {
        // No file, a style name that is no folder, or a document that cannot be read: the
        // built-in styles stand in, without a word (a style need not override them).
        miscLoadFailed = true;
    }
}

void GwlLookAndFeel::installMiscStyleLocked(const std::string& elementId, const std::string& key,
                                            const std::string& fallback) {
    UIManager& m = UIManager::getInstance();
    // At most one attempt until the next reload: with the flag set, a missing file is not opened
    // again for every row.
    if (!miscImage && !miscLoadFailed) loadMiscImage();
    if (miscLoadFailed) {
        if (!fallback.empty()) m.putProperty(key, createStyle(fallback));
        return;
    }
    const auto graph = miscImage->getSceneGraph();
    // A loaded document without a scene graph is treated like one that lacks the element, and the
    // fallback is used.
    const auto element = graph ? graph->getElementById(elementId) : nullptr;
    // Unlike the branch for a failed load, this one stores a style under the key in either case,
    // even when the fallback text is empty.
    if (element)
        m.putProperty(key, graph->calculateStyle(element));
    else
        m.putProperty(key, createStyle(fallback));
}

}  // namespace gwl::gui::components::ui
