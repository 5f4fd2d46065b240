// The editor's canvas. From back to front: an SVG background read from the current style folder
// ("bg.svg", or a built-in document when that cannot be used), a viewport over a content pane of
// 10000 by 10000 units, and on that pane every circuit component together with the selection frame.
//
// Depth: the pane keeps its children sorted by their float client property "z_order", a lower value
// in front (the toolkit paints the last child first): 1.0 selection, hover, rubber band and flags;
// 3.0 knobs; 4.0 processor nodes; 4.5 entry, exit and pins; 5.0 connections. Hit tests walk only
// the children of the z range asked for.
//
// The background's element "background" fills with a pattern that scrolls at the look and feel's
// parallax factor times the scrolling. The view forwards status texts to its status bar (the window
// that shows the view shows the bar along its bottom edge; the view keeps a picture of its own
// layers only) and announces to its listeners what happens to it.
//
// Saved form, in the editor's view archive: the view's own record (class version 1) holds only a
// link to itself; its layers, background, viewport position, selection and status bar are built
// anew when it is read. Right after it the editor has the view write its component list (the
// pane's circuit components in index order, each with its "z_order"; selection, hover and anything
// else that is no circuit component stay out), which reading puts back through `addComponent`, so
// ties of depth keep their order and every component is announced and bound to its model again.
// While the list is written or read the view carries the client property "serializing" (true).
//
// Painting: the view keeps a picture of its layers (the background with the circuit on it, with
// what lies under the view), so that a repaint where nothing changed inside the view, as after a
// menu or a tooltip closed over it, copies the picture; what changed (any redraw request, move,
// addition or removal inside the view) is drawn again, clipped to its area. The circuit itself is
// kept apart as a layer over transparent pixels: where only the background changed, the kept
// circuit is composited onto the new background instead of being drawn again. A redraw request of
// the view itself counts as a change of both.
//
// Threads and locks: GUI thread. `addComponent` and `remove` hold the view's component lock (30 s,
// then DeadLockException "deadlock exception") for their whole work, events included, as do the
// four operations of the saved form, except that saving announces "on saving view state" before it
// takes the lock (a listener may wait for a script that waits for the lock); the pane's mouse search
// holds the pane's lock while it walks the children.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>

#include "gui/components/ViewArchive.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/KeptLayer.h"
#include "tarsel/glint/KeptPicture.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/PaintWalk.h"

namespace boost::archive {
class text_oarchive;
class text_iarchive;
}  // namespace boost::archive

namespace tarsel::glint::components {
class Panel;
class PopupMenu;
class SvgComponent;
class Viewport;
}  // namespace tarsel::glint::components

namespace gwl::gui::components {

class GwlComponent;
class GwlSelection;
class GwlStatusBar;

/// What a circuit view announces: a kind and, where the kind has one, a component.
struct GwlCircuidViewEvent {
    enum Kind : int {
        Added = 0,
        Removed = 1,
        Changed = 2,
        BeforeSave = 3,
        AfterLoad = 4,
        Activated = 5,
        Deactivated = 6,
        PopupRequested = 7,
    };
    int kind = Added;
    std::shared_ptr<GwlComponent> component;
};

/// A task-modal warning box titled "Error:" with the text.
void showErrorMessage(const std::string& text);

/// The text of the background used when the style's own cannot be.
const std::string& builtInBackgroundSvg();

/// A background document shown in a new SVG component, with the components of its elements "main"
/// (always there) and "background" (may be empty).
struct BackgroundSvg {
    std::shared_ptr<tarsel::glint::components::SvgComponent> svg;
    std::shared_ptr<tarsel::glint::components::AComponent> background;
    std::shared_ptr<tarsel::glint::components::AComponent> main;
};

/// Loads a file (fromFile) or a document text. Throws what the reader throws, and
/// std::runtime_error "missing svg #main component" for a document without "main".
BackgroundSvg loadBackgroundSvg(const std::string& source, bool fromFile);

/// The folder of the current style, from the settings. The style name must be a plain folder name:
/// otherwise std::runtime_error names it.
std::string currentStyleFolder();

class GwlCircuidView : public tarsel::glint::components::AContainer,
                       public tarsel::com::events::EventSender<GwlCircuidViewEvent>,
                       public tarsel::glint::components::paintWalk::PictureKeeper {
public:
    using ViewEventSender = tarsel::com::events::EventSender<GwlCircuidViewEvent>;
    using ComponentPtr = std::shared_ptr<tarsel::glint::components::AComponent>;
    using ComponentList = std::list<ComponentPtr>;
    using Point2D = tarsel::glint::Point2D;
    using Dimension = tarsel::glint::Dimension;
    using WindowSizeCallback = std::function<void(int, int)>;
    /// The pane's circuit components with their depth, as the saved form lists them.
    using SavedComponents = std::list<std::pair<std::shared_ptr<GwlComponent>, float>>;

    /// What a predicate of collectComponentsAt answers for one child.
    enum class Collect { Take, Skip, Stop };
    using Predicate = std::function<Collect(const ComponentPtr&)>;

    static constexpr const char* Z_ORDER_PROPERTY = "z_order";
    static constexpr const char* INACTIVE_PROPERTY = "GwlCircuidView.inactive";
    static constexpr const char* FILL_PROPERTY = "svg.fill";
    static constexpr const char* SERIALIZING_PROPERTY = "serializing";
    static constexpr const char* PARALLAX_KEY = "GwlCircuidView.bg.parallaxEffect";
    /// The size of the content pane and the view position a new view shows.
    static constexpr double PANE_SIZE = 10000.0;
    static constexpr double START_POSITION = 5000.0;

    static std::shared_ptr<GwlCircuidView> create();
    ~GwlCircuidView() override;

    /// The delegate registered for exactly GwlCircuidView.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    /// Builds the layers: background, viewport, content pane, selection, status bar.
    void postConstructor() override;
    using AContainer::remove;
    /// Takes a child of the content pane away; a circuit component hears OnRemoving first and the
    /// listeners hear Removed after. Anything else on the pane goes silently; a component that is
    /// not on the pane is left alone.
    void remove(const std::shared_ptr<tarsel::glint::components::AComponent>& component) override;
    /// Puts the component on the content pane in front of the children of a greater z (behind
    /// those of an equal one), moved by the view position when atViewOffset; a circuit component
    /// is announced as Added.
    virtual void addComponent(ComponentPtr component, float z, bool atViewOffset);

    std::shared_ptr<tarsel::glint::components::AContainer> getContentPane() const;
    std::shared_ptr<GwlSelection> getSelection() const { return selection; }
    std::shared_ptr<tarsel::glint::components::Viewport> getViewport() const { return viewport; }
    std::shared_ptr<GwlStatusBar> getStatusBar() const { return statusBar; }
    std::shared_ptr<tarsel::glint::components::SvgComponent> getBackgroundComponent() const { return background; }

    /// The index of the first pane child whose z is at least z (a child without one counts as the
    /// smallest positive float); -1 when there is none.
    int indexOfZ(float z) const;
    /// Appends the pane's children from the first whose z is at least zFrom up to the first whose z
    /// is greater than zTo, in their (ascending z) order; nothing when every child lies below zFrom.
    void getComponentsInZRange(ComponentList& out, float zFrom, float zTo) const;
    /// The frontmost visible child of z between z1 and z2 (in either order) that contains the
    /// point (content-pane coordinates); empty when there is none.
    ComponentPtr getComponentAt(const Point2D& p, float z1, float z2) const;
    using AContainer::getComponentAt;
    /// Appends the pane's children from `start` up to, not including, `end` (negative: all) that
    /// the predicate takes, until it says stop.
    void collectComponentsAt(ComponentList& list, const Predicate& predicate, int start, int end) const;
    /// Announces PopupRequested with the circuit component around the component, then returns the
    /// component's popup menu.
    std::shared_ptr<tarsel::glint::components::PopupMenu> popupMenuFor(const ComponentPtr& component);

    /// With a callback: the callback (sizes truncated), then the enclosing window's size. Without,
    /// nothing.
    void setWindowSize(const Dimension& size);
    void setWindowSizeCallback(WindowSizeCallback callback) { windowSizeCallback = std::move(callback); }

    void setStatusMessage(const std::string& text, const std::string& kind);
    void showHint(const std::string& text) { setStatusMessage(text, "hint"); }
    void showMessage(const std::string& text) { setStatusMessage(text, "default"); }
    void showWarning(const std::string& text) { setStatusMessage(text, "warning"); }

    void fireViewEvent(int kind, std::shared_ptr<GwlComponent> component);
    void notifyActivated() { fireViewEvent(GwlCircuidViewEvent::Activated, nullptr); }
    void notifyDeactivated() { fireViewEvent(GwlCircuidViewEvent::Deactivated, nullptr); }
    ViewEventSender& viewEvents() { return *this; }

    /// The view's own shared pointer; empty when it has expired.
    std::shared_ptr<GwlCircuidView> getViewPtr() const {
        return std::dynamic_pointer_cast<GwlCircuidView>(AComponent::getPtr());
    }

    /// Paints the background and the circuit from the view's kept picture where nothing changed
    /// under it since it was kept, and draws the rest (see KeptPicture).
    void paintChildren(std::shared_ptr<tarsel::glint::IDrawContext> context) override;
    /// Something inside the view changed under `r`: drawn again at the next paint.
    void pictureChanged(const tarsel::glint::Rectangle& r) override { picture.invalidate(r); }
    using AContainer::redraw;
    /// Draws the view again under `r`, the circuit there included.
    void redraw(const tarsel::glint::Rectangle& r) override;
    /// The area (view coordinates) that holds whole `r` and every circuit component that meets
    /// it: drawn under a clip of that area, `r` comes out as in a whole paint.
    tarsel::glint::Rectangle drawnAround(const tarsel::glint::Rectangle& r) const;
    /// The picture the view keeps of its layers, for measuring and tests.
    tarsel::glint::KeptPicture& getKeptPicture() { return picture; }
    /// The layer the view keeps of the circuit on its pane (in the pane's coordinates), for
    /// measuring and tests.
    tarsel::glint::KeptLayer& getKeptLayer() { return *circuitLayer; }

    /// A child's "z_order", or `missing` when it has none.
    static float zOf(const ComponentPtr& component, float missing);

    /// Appends every circuit component of the pane in index order with its "z_order" (1.0 when it
    /// has none).
    void collectComponents(SavedComponents& list) const;
    /// Writes the component list (right after the view's own record).
    void saveComponents(boost::archive::text_oarchive& ar);
    /// Reads the component list and puts each component back with its depth, announced as Added
    /// and bound to its model by the circuit controller. A damaged list (an empty entry, a depth
    /// that is no number, a component twice) throws std::runtime_error; what was read before stays.
    void loadComponents(boost::archive::text_iarchive& ar);

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlCircuidView();

private:
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    /// Where the content pane's origin lies in the view.
    Point2D paneOffset() const;

    std::shared_ptr<GwlStatusBar> statusBar;
    std::shared_ptr<tarsel::glint::components::Panel> contentPane;
    std::shared_ptr<GwlSelection> selection;
    WindowSizeCallback windowSizeCallback;
    std::shared_ptr<tarsel::glint::components::Viewport> viewport;
    mutable std::weak_ptr<GwlCircuidView> selfReference;  // the saved form's link to the view itself
    std::shared_ptr<tarsel::glint::components::SvgComponent> background;
    // Every change inside the view reaches it through pictureChanged; painted on the GUI thread.
    tarsel::glint::KeptPicture picture;
    // The pane's children over transparent pixels; shared with the pane, which hears their changes.
    std::shared_ptr<tarsel::glint::KeptLayer> circuitLayer = std::make_shared<tarsel::glint::KeptLayer>();
};

GWL_VIEW_OWNED_BY_ARCHIVE(GwlCircuidView)

}  // namespace gwl::gui::components

BOOST_CLASS_VERSION(gwl::gui::components::GwlCircuidView, 1)
