/*
 * Shows a frameless box with a logo, version lines and a slowly moving background, which closes on
 * a click. create constructs the window and initialises it; postConstructor sets its size and
 * flags and then builds the content. A timer calls animateBackground, which computes the pattern's
 * matrix from the time since construction. Timer and mouse listeners hold the window weakly, so
 * neither keeps it alive.
 */
#include "gui/components/About.h"

#include <cmath>

#include <boost/version.hpp>
#include <cairo.h>
#include <sqlite3.h>

#include "com/Settings.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "processing/GridwellPlug.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Font.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/IResourceManager.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/ComponentWrapper.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"
#include "tarsel/glint/svg/graphicElements/Image.h"

namespace gwl::gui::components {

namespace {

namespace aboutToolkit = tarsel::glint::components;
using tarsel::glint::Dimension;
using ImageWrapper = aboutToolkit::ComponentWrapper<tarsel::glint::svg::graphicElements::Image>;

/// A line of the about box: centred, not opaque, 5 units larger than its text needs.
class AboutLabel : public aboutToolkit::Label {
public:
    static std::shared_ptr<AboutLabel> create() { return AComponent::create<AboutLabel>(); }
    // Built on the minimum size, so a text that needs 100 by 14 gets 105 by 19.
    Dimension getPreferredSize() override {
        const Dimension minimum = getMinimumSize();
        return Dimension(minimum.width + 5, minimum.height + 5);
    }

protected:
    friend class aboutToolkit::AComponent;
    AboutLabel() {
        setOpaque(false);
        setAlignmentX(tarsel::glint::Coordinate(0.5));
        setAlignmentY(tarsel::glint::Coordinate(0.5));
    }
};

/// Sin of the argument, held at least `least` away from 0 with its sign (0 counts as positive).
double awayFromZero(double value, double least) {
    // With a least of 0.1, a value of 0.5 passes unchanged, 0.02 becomes 0.1 and -0.02 becomes
    // -0.1.
    if (std::abs(value) >= least) return value;
    return value < 0 ? -least : least;
}

}  // namespace

About::About(const std::shared_ptr<aboutToolkit::Window>& parent)
    : Window(parent), started(aboutToolkit::ToolkitTimer::stopwatchNow()) {}

// There is a timer only if the background image was found and a pattern was made from it, hence
// the test.
About::~About() {
    if (timer) timer->stop();
}

std::shared_ptr<About> About::create(const std::shared_ptr<aboutToolkit::Window>& parent) {
    std::shared_ptr<About> about = AComponent::create<About>(parent);
    about->initWindow();
    return about;
}

void About::postConstructor() {
    Window::postConstructor();
    aboutToolkit::ui::UIManager::getInstance().installLookAndFeel(getRootPane(), ui::GwlLookAndFeel::create());
    setWindowSize(Dimension(WIDTH, HEIGHT));
    getWindowImpl()->setFlag(aboutToolkit::WindowFlags::ALWAYS_ON_TOP, true);
    getWindowImpl()->setFlag(aboutToolkit::WindowFlags::FRAMED, false);
    getWindowImpl()->setFlag(aboutToolkit::WindowFlags::RESIZABLE, false);
    createContent();
}

// Logo and background are both optional: without a resource manager or an image the box still
// shows its text lines, with no timer started.
void About::createContent() {
    auto content = aboutToolkit::Panel::create();
    panel = content;
    tarsel::glint::IResourceManager* resources = aboutToolkit::getResourceManager();
    const auto logo = resources ? resources->getImage("About.logo") : nullptr;
    const auto background = resources ? resources->getImage("About.bg") : nullptr;

    if (logo) {
        auto wrapper = ImageWrapper::create();
        wrapper->setMouseEventsEnabled(false);
        const auto element = wrapper->getElement();
        using Unit = tarsel::glint::svg::units::Unit;
        element->x = Unit(45, Unit::PERCENT);
        element->y = Unit(10, Unit::PERCENT);
        element->width = Unit(130, Unit::PIXEL);
        element->height = Unit(130, Unit::PIXEL);
        element->setImage(logo);
        wrapper->updateBounds();
        wrapper->setPreferredSize(Dimension(230, 150));
        content->addImpl(aboutToolkit::ComponentRef(wrapper), -1, nullptr);
    }

    if (background) {
        auto pattern = tarsel::glint::CairoGlintFactory::getInstance().createSurfacePattern(background);
        if (pattern) {
            pattern->setExtend(tarsel::glint::IPattern::EXTEND_REPEAT);
            // The matrix of time 0, so that the first drawing already has the state from which the
            // animation goes on. The sine is 0 there, and the scale is therefore
            // MIN_BACKGROUND_SCALE.
            pattern->setMatrix(backgroundMatrix(0));
            content->setBackground(pattern);
            timer = aboutToolkit::ToolkitGenericTimer::create(ANIMATION_INTERVAL_MS);
            timer->setRepetitions(-1);
            // The window owns the timer and the timer its listener, so a shared pointer captured
            // here would form a cycle and the window would not be destroyed.
            std::weak_ptr<About> weak = std::static_pointer_cast<About>(AComponent::getPtr());
            timer->addTrackedEventListener([weak](void*, const aboutToolkit::TimerEvent&) { animateBackground(weak); },
                                           weak);
            timer->start();
        }
    }

    std::list<std::string> lines;
    getTextLines(lines);
    for (const auto& line : lines) {
        auto label = AboutLabel::create();
        label->setForeground(tarsel::glint::ColorRGBA(1.0, 1.0, 1.0, 1.0));
        // Off here as on the logo: the listener that closes the box is attached to the panel
        // behind them.
        label->setMouseEventsEnabled(false);
        label->setFont(
            tarsel::glint::Font("arial", 12, tarsel::glint::Font::SLANT_NORMAL, tarsel::glint::Font::WEIGHT_BOLD));
        label->setText(line);
        content->addImpl(aboutToolkit::ComponentRef(label), -1, nullptr);
    }

    getContentPane()->addImpl(aboutToolkit::ComponentRef(content), -1,
                              aboutToolkit::BorderLayout::constraint(aboutToolkit::BorderLayout::CENTER));
    std::weak_ptr<About> weak = std::static_pointer_cast<About>(AComponent::getPtr());
    content->mouseEvents().addTrackedEventListener(
        [weak](void* source, const aboutToolkit::events::MouseEvent& event) {
            if (auto me = weak.lock()) me->onClick(source, event);
        },
        weak);
}

void About::getTextLines(std::list<std::string>& lines) {
    lines.push_back(::com::Settings::getVersionString());
    lines.emplace_back(processing::GridwellPlug::vendorString());
    lines.emplace_back("external libs:");
    // The macro packs major * 100000 + minor * 100 + patch, and the patch is left out: 203400
    // gives "boost-2.34".
    lines.push_back("boost-" + std::to_string(BOOST_VERSION / 100000) + "." +
                    std::to_string(BOOST_VERSION / 100 % 1000));
    // Asked of the library at run time, not taken from its headers. The number packs two digits
    // each for minor and micro: 20315 gives "cairo-2.3.15".
    const int cairo = cairo_version();
    lines.push_back("cairo-" + std::to_string(cairo / 10000) + "." + std::to_string(cairo / 100 % 100) + "." +
                    std::to_string(cairo % 100));
    // The library in use, as the lines above.
    lines.push_back(std::string("sqlite-") + sqlite3_libversion());
    // These two lines are fixed text, unlike those computed above, and have to be edited by hand
    // when either library changes.
    lines.emplace_back("loki-0.1.7");
    lines.emplace_back("Lua 5.2");
}

void About::onClick(void* /*source*/, const aboutToolkit::events::MouseEvent& event) {
    if (event.getType() == aboutToolkit::events::MouseEvent::GLINT_MOUSE_CLICKED) close();
}

tarsel::math::Matrix3 About::backgroundMatrix(double ms) {
    // The sine passes through 0 about every 17.5 minutes (pi / 0.000003 ms). A scale of 0 would
    // make the matrix singular, and cairo requires a pattern matrix that can be inverted; the
    // lower bound steps over that point and the sign flips.
    const double scale = awayFromZero(std::sin(ms * 0.000003), MIN_BACKGROUND_SCALE);
    const tarsel::math::Matrix3 moved = tarsel::math::translate2D(ms * 0.01, ms * 0.01);
    const tarsel::math::Matrix3 scaled = tarsel::math::scale2D(scale, scale);
    const tarsel::math::Matrix3 turned = tarsel::math::rotate2D(std::sin(ms * 0.000045));
    // The factors do not commute, so their order is part of the movement. The first product is
    // stored because uBLAS does not accept one prod nested directly in another without a
    // temporary.
    tarsel::math::Matrix3 step = boost::numeric::ublas::prod(moved, scaled);
    return boost::numeric::ublas::prod(step, turned);
}

// Runs at each timer event and does nothing once the window, its panel or the pattern is gone. The
// time comes from the stopwatch and not from a count of events, so late or dropped events do not
// slow the movement: after 1000 ms the shift is 10 units either way.
void About::animateBackground(const std::weak_ptr<About>& about) {
    const std::shared_ptr<About> me = about.lock();
    if (!me || !me->panel) return;
    const auto pattern = me->panel->getBackground();
    if (!pattern) return;
    const double ms =
        std::chrono::duration<double, std::milli>(aboutToolkit::ToolkitTimer::stopwatchNow() - me->started).count();
    pattern->setMatrix(backgroundMatrix(ms));
    me->panel->redraw();
}

}  // namespace gwl::gui::components
