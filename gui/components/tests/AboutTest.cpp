// ctest-label: subsystem-23
// The about window on the headless screen: its size and window flags, the text
// lines in their form, without a background picture (no timer) and without a
// logo (the text at the top), a click anywhere closing it (on a line, on the
// logo, in the circuit), two windows each closing on its own, the background
// moving between two ticks, and a background matrix that never turns singular.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/About.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/testing/CircuitViewRig.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/IResourceManager.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::About;
namespace toolkit = tarsel::glint::components;

/// Serves a picture of many colours as "About.bg" and a plain one as "About.logo",
/// each when asked to.
class AboutImages : public tarsel::glint::IResourceManager {
public:
    // A picture that was not asked for stays null, so getImage answers null for it just as for an
    // unknown name. The tests use that to open the window without a logo or a background.
    AboutImages(bool logo, bool background) {
        auto& factory = tarsel::glint::CairoGlintFactory::getInstance();
        if (logo) {
            logoImage = factory.createImageSurface(16, 16);
            auto context = factory.createContext(logoImage);
            context->setFillColor(tarsel::glint::ColorRGBA(0.2, 0.8, 0.2, 1));
            context->rect(tarsel::glint::Rectangle(0, 0, 16, 16));
            context->fill();
        }
        if (background) {
            // A colour of its own at every pixel: right after opening the window
            // shows a few pixels of it, strongly enlarged, so that a drift of a
            // pixel or two changes what it shows.
            backgroundImage = factory.createImageSurface(16, 16);
            auto context = factory.createContext(backgroundImage);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // Red follows x, green follows y and blue alternates like a chessboard: pixel
                    // (0, 0) gets (0, 0, 0.1) and pixel (15, 0) gets (1, 0, 0.9). A step to a
                    // neighbour changes red or green by 1/15 and blue by 0.8.
                    context->setFillColor(tarsel::glint::ColorRGBA(x / 15.0, y / 15.0, (x + y) % 2 ? 0.9 : 0.1, 1));
                    context->rect(tarsel::glint::Rectangle(x, y, 1, 1));
                    context->fill();
                }
        }
        // Installed last, once the surfaces are drawn. The call hands back the manager it
        // replaces, which the destructor needs.
        previous = toolkit::setResourceManager(this);
    }
    // Puts the earlier manager back, so instances must end in the reverse order of their making.
    // The tests declare theirs before the window, so their own handle on the window goes first.
    ~AboutImages() override { toolkit::setResourceManager(previous); }
    std::shared_ptr<tarsel::glint::ISurface> getImage(const std::string& name) override {
        if (name == "About.logo") return logoImage;
        if (name == "About.bg") return backgroundImage;
        return nullptr;
    }
    void reloadImage(const std::string&) override {}
    std::string getText(const std::string&) override { return {}; }

private:
    std::shared_ptr<tarsel::glint::IImageSurface> logoImage;
    std::shared_ptr<tarsel::glint::IImageSurface> backgroundImage;
    // Not owned: it must outlive this object.
    tarsel::glint::IResourceManager* previous = nullptr;
};

// googletest builds a new fixture for each test, so no window or pointer state of the rig carries
// over to the next one.
class AboutOnScreen : public ::testing::Test {
protected:
    // Each window opens at the same place, (50, 50), so a test with two of them has to move one
    // before it clicks. The images must be installed before this call, as the window is made here.
    std::shared_ptr<About> opened() {
        auto about = About::create(nullptr);
        about->setWindowLocation(tarsel::glint::Point2D(50, 50));
        about->validate();
        about->open();
        rig.settle();
        return about;
    }
    // Clicks the middle of a component: for one of 100 x 20 that is (50, 10) in its own
    // coordinates, which pointToScreen turns into a screen position. The component therefore needs
    // its final size and an open window.
    void clickAt(const std::shared_ptr<toolkit::AComponent>& component) {
        const auto size = component->getSize();
        rig.movePointer(component->pointToScreen(tarsel::glint::Point2D(size.width / 2, size.height / 2)));
        rig.pressLeft();
        rig.releaseLeft();
        rig.settle();  // a window closes 50 ms after it was asked to
    }
    // Children that are not labels are passed over, so an index in the result counts text lines,
    // not children of the panel.
    std::vector<std::string> texts(const About& about) {
        std::vector<std::string> out;
        const auto panel = about.getPanel();
        for (std::size_t i = 0; i < panel->getComponentCount(); ++i)
            if (auto label = std::dynamic_pointer_cast<toolkit::Label>(panel->getComponent(i)))
                out.push_back(label->getText());
        return out;
    }

    // As a fixture member the rig exists before the test body starts and outlives the body's local
    // images and window handles.
    toolkit::testing::WindowRig rig{toolkit::testing::WindowRig::Screen::Headless};
};

TEST_F(AboutOnScreen, ItsWindowAndItsLines) {
    AboutImages images(true, true);
    auto about = opened();
    EXPECT_EQ(about->getWindowBounds().width, 330);
    EXPECT_EQ(about->getWindowBounds().height, 250);
    EXPECT_TRUE(about->getWindowImpl()->getFlag(toolkit::WindowFlags::ALWAYS_ON_TOP));
    EXPECT_FALSE(about->getWindowImpl()->getFlag(toolkit::WindowFlags::FRAMED));
    EXPECT_FALSE(about->getWindowImpl()->getFlag(toolkit::WindowFlags::RESIZABLE));
    const auto lines = texts(*about);
    // An assertion that ends the test, because the checks below read up to lines[7].
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], "external libs:");
    // The version digits are left open, so an update of a library does not break the test.
    // regex_match must cover the whole line, so extra text before or after the version fails.
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(boost-\d+\.\d+)"))) << lines[3];
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(cairo-\d+\.\d+\.\d+)"))) << lines[4];
    EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(sqlite-3\.\d+\.\d+(\.\d+)?)"))) << lines[5];
    EXPECT_EQ(lines[6], "loki-0.1.7");
    EXPECT_EQ(lines[7], "Lua 5.2");
    EXPECT_TRUE(about->getTimer());
    // Closed and settled here, while the images are still installed.
    about->close();
    rig.settle();
}

TEST_F(AboutOnScreen, WithoutPicturesThereIsNoTimerAndTheTextStartsAtTheTop) {
    AboutImages images(false, false);
    auto about = opened();
    EXPECT_FALSE(about->getTimer()) << "no background, no animation";
    const auto first = about->getPanel()->getComponent(0);
    ASSERT_TRUE(std::dynamic_pointer_cast<toolkit::Label>(first)) << "no logo: a line comes first";
    EXPECT_LT(first->getBounds().y, 20);
    clickAt(first);
    EXPECT_FALSE(about->isWindowOpen()) << "a click on a line closes it";
}

TEST_F(AboutOnScreen, AClickOnTheLogoClosesItAndTwoWindowsCloseOnTheirOwn) {
    AboutImages images(true, false);
    auto one = opened();
    auto two = opened();
    // Moves the second window off the first. With the width of 330 checked above, one covers x
    // from 50 to 380 and the other from 450 to 780, so a click reaches just the one that is meant.
    two->setWindowLocation(tarsel::glint::Point2D(450, 50));
    rig.settle();
    clickAt(two->getPanel()->getComponent(0));  // the logo
    EXPECT_FALSE(two->isWindowOpen());
    EXPECT_TRUE(one->isWindowOpen());
    // The first window must still react after the second is gone; this click goes to the middle of
    // the panel, whatever child lies there.
    clickAt(one->getPanel());
    EXPECT_FALSE(one->isWindowOpen());
}

TEST_F(AboutOnScreen, TheBackgroundMovesBetweenTwoTicks) {
    AboutImages images(false, true);
    auto about = opened();
    void* handle = about->getWindowImpl()->getNativeHandle();
    // Gives the window's present picture as the bytes of a PNG file. Pending paints run first,
    // since otherwise the picture could still show the state before the last tick. No image or a
    // failed write gives an empty string.
    auto shown = [&](const std::string& name) {
        rig.headless()->paintPending();
        const std::string path = std::string(GRIDWELL_BINARY_DIR) + "/" + name;
        const auto image = rig.headless()->windowImage(handle);
        if (!image || image->writeToPng(path) != 0) return std::string();
        return tarsel::com::testing::fileText(path);
    };
    const std::string first = shown("about-tick-1.png");
    // Four intervals pass on the rig's pump, so the animation timer falls due between the two
    // pictures.
    rig.pump().advance(About::ANIMATION_INTERVAL_MS * 1ms * 4);
    const std::string second = shown("about-tick-2.png");
    // An empty string means that no first picture was taken, and the comparison below would then
    // prove no movement.
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    about->close();
    rig.settle();
}

TEST(AboutBackground, TheMatrixNeverTurnsSingular) {
    // The last two times are about 1.05 and 2.09 million ms, or roughly 17 and 35 minutes of
    // animation.
    for (const double ms : {0.0, 1.0, 50.0, 1.0e6, M_PI / 0.000003, 2 * M_PI / 0.000003}) {
        const auto m = About::backgroundMatrix(ms);
        // The determinant of the 2 x 2 part; the translation in column 2 has no influence on it. A
        // rotation with scale s has the determinant s * s, hence the squared minimum below, with
        // one percent left for rounding.
        const double determinant = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
        EXPECT_GE(std::abs(determinant), About::MIN_BACKGROUND_SCALE * About::MIN_BACKGROUND_SCALE * 0.99) << ms;
    }
    const auto start = About::backgroundMatrix(0);
    EXPECT_NEAR(start(0, 0), About::MIN_BACKGROUND_SCALE, 1e-12) << "near 0 at first: strongly enlarged";
    const auto later = About::backgroundMatrix(1000);
    // Column 2 holds the translation: 1000 ms give 10 units, which is 0.01 for each millisecond.
    EXPECT_NEAR(later(0, 2), 10.0, 1e-9) << "10 units a second along both axes";
    EXPECT_NEAR(later(1, 2), 10.0, 1e-9);
}

// Here the controller makes the window and the test gets no handle on it, so it is found and
// followed through the headless screen's list of windows.
TEST(AboutOpening, TheControllerOpensItOverTheViewAndAClickInTheCircuitClosesIt) {
    toolkit::testing::WindowRig rig{toolkit::testing::WindowRig::Screen::Headless};
    gwl::gui::testkit::CircuitViewRig circuit;
    AboutImages images(true, true);
    auto editor = rig.makeWindow(tarsel::glint::Rectangle(0, 0, 800, 600));
    auto view = circuit.makeView();
    editor->getContentPane()->addImpl(toolkit::ComponentRef(view), -1, nullptr);
    rig.show();
    // The editor window is already in the list, so the checks compare with this count and not with
    // zero.
    const std::size_t before = rig.headless()->windows().size();
    gwl::gui::GwlControl::instance(view)->openAboutDialog(view);
    rig.settle();
    ASSERT_EQ(rig.headless()->windows().size(), before + 1);
    void* shown = rig.headless()->windows().back();
    EXPECT_TRUE(rig.headless()->isAlwaysOnTop(shown));
    // Centred over the editor.
    const auto bounds = rig.headless()->screenBounds(shown);
    // The editor covers 800 x 600 from (0, 0), so its middle is (400, 300). An about window of 330
    // x 250 would lie at (235, 175); two pixels of tolerance cover rounding.
    EXPECT_NEAR(bounds.x + bounds.width / 2, 400, 2);
    EXPECT_NEAR(bounds.y + bounds.height / 2, 300, 2);
    const auto pane = view->getContentPane();
    // Sent straight to the pane's listeners, without the pointer and its search for a component.
    // This way the press and the click can be tried apart from each other.
    pane->mouseEvents().notifyListeners(pane.get(),
                                        toolkit::events::MouseEvent(pane, tarsel::glint::Point2D(10, 10), 1,
                                                                    toolkit::events::MouseEvent::GLINT_MOUSE_PRESSED));
    rig.settle();
    EXPECT_EQ(rig.headless()->windows().size(), before + 1) << "a press is no click";
    pane->mouseEvents().notifyListeners(pane.get(),
                                        toolkit::events::MouseEvent(pane, tarsel::glint::Point2D(10, 10), 1,
                                                                    toolkit::events::MouseEvent::GLINT_MOUSE_CLICKED));
    rig.settle();
    EXPECT_EQ(rig.headless()->windows().size(), before);
}

}  // namespace
