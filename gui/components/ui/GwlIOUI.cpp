/*
 * Draws the four pin kinds, inputs, outputs, entries and exits, from one template whose per-kind
 * differences lie in a traits struct of UI default keys and a radius. Installation reads the
 * colours, the text style, the icon and a halo gradient from the UI defaults and stores them for
 * painting. Painting then either draws the pin directly, while a corona is fading, or goes through
 * a kept image that is reused as long as the gathered look stays the same. Both ways end in the
 * same drawing routine, so whatever that routine reads has to be part of the look or be followed
 * by clearing the kept image.
 */
#include "gui/components/ui/GwlIOUI.h"

#include <numbers>
#include <string>
#include <utility>

#include "gui/components/GwlIO.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/FontCache.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/IResourceManager.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::components::ui {

namespace {

using tarsel::glint::ColorRGBA;
using tarsel::glint::components::ui::UIManager;

/// The UI default keys of one pin kind; `displayStyle` is empty for kinds drawn in the default style.
struct IOKeys {
    const char* background;
    const char* foreground;
    const char* image;
    const char* displayStyle;
};

// Left without a definition, so a kind that has no specialization below fails to compile instead
// of drawing with wrong keys.
template <class T>
struct IOKind;
template <>
struct IOKind<ioTypes::Input> {
    static constexpr IOKeys keys{"ProcessorInput.bgColor", "ProcessorInput.fgColor", "ProcessorInput.image",
                                 "ProcessorInput.displayStyle"};
    // Each kind's radius has a cache of its own, read again after each look-and-feel installation.
    static double radius() { return getCachedDefault(double, "ProcessorInput.radius", 0.0); }
};
template <>
struct IOKind<ioTypes::Output> {
    static constexpr IOKeys keys{"ProcessorOutput.bgColor", "ProcessorOutput.fgColor", "ProcessorOutput.image",
                                 "ProcessorOutput.displayStyle"};
    static double radius() { return getCachedDefault(double, "ProcessorOutput.radius", 0.0); }
};
template <>
struct IOKind<ioTypes::Entry> {
    // The null display style makes loadIOLook leave out the lookup at compile time, so an entry
    // keeps the default text style.
    static constexpr IOKeys keys{"Entry.bgColor", "Entry.fgColor", "Entry.image", nullptr};
    static double radius() { return getCachedDefault(double, "Entry.radius", 0.0); }
};
template <>
struct IOKind<ioTypes::Exit> {
    static constexpr IOKeys keys{"Exit.bgColor", "Exit.fgColor", "Exit.image", nullptr};
    static double radius() { return getCachedDefault(double, "Exit.radius", 0.0); }
};

}  // namespace

// Sets the colours on the component directly but hands back the text style and the icon for the
// caller to store. A null component is allowed: the colours then go nowhere and the look is still
// returned.
template <class T>
IOLook loadIOLook(const std::shared_ptr<tarsel::glint::components::AComponent>& component) {
    const IOKeys& keys = IOKind<T>::keys;
    const UIManager& defaults = UIManager::getInstance();
    // Without a foreground default the outline repeats the background colour.
    ColorRGBA colour(0, 0, 0, 1);
    defaults.getProperty(keys.background, colour);
    if (component) component->setBackground(colour);
    defaults.getProperty(keys.foreground, colour);
    if (component) component->setForeground(colour);

    IOLook look;
    look.textStyle = tarsel::glint::svg::graphicElements::Style::DEFAULT_STYLE();
    if constexpr (IOKind<T>::keys.displayStyle != nullptr) defaults.getProperty(keys.displayStyle, look.textStyle);
    tarsel::glint::IResourceManager* resources = tarsel::glint::components::getResourceManager();
    // Without a resource manager the icon is null, which later makes paintPin draw a circle and
    // coreRadius use the kind's radius.
    look.icon = resources ? resources->getImage(keys.image) : nullptr;
    return look;
}

template <class T>
std::shared_ptr<GwlIOUI<T>> GwlIOUI<T>::create() {
    // The self pointer can only be set once the shared pointer exists, hence here and not in a
    // constructor.
    auto made = std::make_shared<GwlIOUI>();
    made->setSelf(made);
    return made;
}

template <class T>
GwlIOUI<T>::~GwlIOUI() {
    activePattern.reset();
}

// The gradient, colours, text style and icon are all in place before the base's installation runs
// last.
template <class T>
void GwlIOUI<T>::installUI(std::shared_ptr<AComponent> component) {
    const UIManager& defaults = UIManager::getInstance();
    ColorRGBA halo(0, 0, 0, 1);
    defaults.getProperty("ProcessorIO.stateActiveColor", halo);
    double haloRadius = 0.0;
    defaults.getProperty("ProcessorIO.stateActiveRadius", haloRadius);
    // Transparent at the centre and from the outer radius on, half opaque at 0.85 of it: a soft
    // ring just outside the pin's circle.
    auto gradient = tarsel::glint::CairoGlintFactory::getInstance().createRadialPattern(Point2D(0, 0), 0, Point2D(0, 0),
                                                                                        haloRadius);
    const auto stop = [&halo](double alpha) {
        ColorRGBA c = halo;
        c.alpha() = alpha;
        return c;
    };
    // The alpha climbs from 0 at the centre to a half and drops to 0 again at the rim. With a
    // radius of 20 the peak lies at 17, and the fall takes the last 3 units.
    gradient->addColorStop(stop(0.0), 1.0);
    gradient->addColorStop(stop(0.5), 0.85);
    gradient->addColorStop(stop(0.0), 0.0);
    activePattern = gradient;

    IOLook look = loadIOLook<T>(component);
    textStyle = look.textStyle;
    kept.clear();  // drawn in the new look
    setIcon(look.icon);
    GwlNodeUI::installUI(component);
}

template <class T>
void GwlIOUI<T>::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    if (!context || !component) return;
    // A fading corona changes at every step of the fade: the pin is drawn as it is then (a NaN
    // alpha counts as a corona, as the drawn node has it).
    const auto corona = getCoronaAnimation();
    if (corona && corona->getValue() != 0.0) {
        paintPin(context, component);
        return;
    }
    const auto pin = std::dynamic_pointer_cast<GwlIO>(component);
    const ColorRGBA fg = component->getForegroundColor(), bg = component->getBackgroundColor();
    tarsel::glint::KeptDrawing::Look look;
    // Everything paintPin takes from the component or the pin belongs in here; a value left out
    // could change while the old image is still shown. The text style is missing because it
    // changes only in installUI, which clears the kept image.
    look.numbers = {fg[0],
                    fg[1],
                    fg[2],
                    fg[3],
                    bg[0],
                    bg[1],
                    bg[2],
                    bg[3],
                    coreRadius(component),
                    component->getWidth(),
                    component->getHeight(),
                    pin && pin->isState(1) ? 1.0 : 0.0};
    if (pin) look.text = pin->getDisplayText();
    // The icon and the pattern count by address, not by content.
    look.objects = {icon.get(), activePattern.get()};
    // The drawing goes to the context handed to the lambda, which need not be the one paint was
    // given.
    kept.paint(context, component->getWidth(), component->getHeight(), std::move(look),
               [&](const std::shared_ptr<IDrawContext>& on) { paintPin(on, component); });
}

// The order is the stacking: the base's drawing lies lowest, then the icon or circle, then the
// halo, and the text on top so that nothing covers it.
template <class T>
void GwlIOUI<T>::paintPin(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<AComponent>& component) {
    GwlNodeUI::paint(context, component);
    if (icon) {
        // The icon's translation must not move the halo and the text.
        context->save();
        paintIcon(context, component);
        context->restore();
    } else {
        const double r = coreRadius(component);
        const Point2D centre(component->getWidth() / 2, component->getHeight() / 2);
        context->arc(centre, r, 0, 2 * std::numbers::pi);
        context->setStrokeColor(component->getForegroundColor());
        context->stroke();
        // The stroke used up the path, so the circle is laid again. Filling after stroking covers
        // the outline's inner half: at radius 8 and stroke width 2 the outline spans 7 to 9, and
        // an opaque background leaves 8 to 9 visible.
        context->arc(centre, r, 0, 2 * std::numbers::pi);
        context->setFillColor(component->getBackgroundColor());
        context->fill();
    }
    paintActiveState(context, component);
    paintDisplayText(context, std::dynamic_pointer_cast<GwlIO>(component));
}

// Deliberately empty: nothing is added to the menu from here.
template <class T>
void GwlIOUI<T>::addMenuItems(std::shared_ptr<PopupMenu> /*menu*/, std::shared_ptr<GwlCircuidView> /*view*/,
                              std::shared_ptr<AComponent> /*component*/) {}

template <class T>
double GwlIOUI<T>::coreRadius(std::shared_ptr<AComponent> /*component*/) {
    // An icon 24 wide gives 12; its height plays no part.
    return icon ? icon->getSize().width / 2 : IOKind<T>::radius();
}

template <class T>
void GwlIOUI<T>::paintDisplayText(std::shared_ptr<IDrawContext> context, std::shared_ptr<GwlIO> pin) {
    if (!context || !pin) return;
    const std::string& text = pin->getDisplayText();
    if (text.empty()) return;
    context->save();
    // The font cache outlines text on a stroked context: the circle's outline colour must not
    // reach the number unless the text style asks for an outline itself.
    context->setStrokeColor(ColorRGBA(0, 0, 0, 0));
    textStyle.intoContext(context);
    tarsel::glint::FontCache& fonts = tarsel::glint::FontCache::getInstance();
    const tarsel::glint::Rectangle box = fonts.getTextBounds(context, text);
    // Centres the text's box: a box 12 wide in a pin 30 wide starts at 9. A box 40 wide starts at
    // -5 and so sticks out equally on both sides.
    context->moveTo(Point2D((pin->getWidth() - box.width) / 2, (pin->getHeight() - box.height) / 2));
    fonts.drawText(context, text);
    context->fill();
    context->restore();
}

// Draws only for a pin whose state 1 is set, and only after installUI has made the pattern.
template <class T>
void GwlIOUI<T>::paintActiveState(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    const auto pin = std::dynamic_pointer_cast<GwlIO>(component);
    if (!context || !pin || !activePattern || !pin->isState(1)) return;
    context->save();
    // The gradient is built around the origin, so the origin moves to the pin's centre; otherwise
    // the halo would sit around the top left corner.
    context->translate(Point2D(pin->getWidth() / 2, pin->getHeight() / 2));
    // The disc ends at half the pin's width, which cuts off a gradient of larger radius.
    context->arc(Point2D(0, 0), pin->getWidth() / 2, 0, 2 * std::numbers::pi);
    context->setFillPattern(activePattern);
    context->fill();
    context->restore();
}

// The template bodies are defined in this source file, so other units can link only to the kinds
// instantiated here. A further kind needs an IOKind specialization and a line in both groups.
template IOLook loadIOLook<ioTypes::Input>(const std::shared_ptr<tarsel::glint::components::AComponent>&);
template IOLook loadIOLook<ioTypes::Output>(const std::shared_ptr<tarsel::glint::components::AComponent>&);
template IOLook loadIOLook<ioTypes::Entry>(const std::shared_ptr<tarsel::glint::components::AComponent>&);
template IOLook loadIOLook<ioTypes::Exit>(const std::shared_ptr<tarsel::glint::components::AComponent>&);
template class GwlIOUI<ioTypes::Input>;
template class GwlIOUI<ioTypes::Output>;
template class GwlIOUI<ioTypes::Entry>;
template class GwlIOUI<ioTypes::Exit>;

}  // namespace gwl::gui::components::ui
