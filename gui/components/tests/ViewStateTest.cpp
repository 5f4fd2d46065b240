// ctest-label: subsystem-19
// The circuit view's saved form: its own record and its component list written into a view archive
// and read into a new view. Empty views, ties of depth, a missing depth, the order of the events,
// what is not saved (hover, scrolling), "serializing" around the read, and damaged lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/utility.hpp>

#include "gui/GwlControl.h"
#include "gui/ViewArchiveTypes.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/RecordingControl.h"
#include "tarsel/glint/components/Viewport.h"

namespace gwl::gui::components {

/// A circuit view that records its own events from its construction on, also when an archive
/// makes it: its layers are built (and the recorder connected) before the first event.
class EventRecordingView : public GwlCircuidView {
public:
    std::vector<int> kinds;
    std::vector<std::string> added;

    void postConstructor() override {
        GwlCircuidView::postConstructor();
        viewEvents().addEventListener([this](void*, const GwlCircuidViewEvent& event) {
            kinds.push_back(event.kind);
            // Only additions leave a text, so this list can be shorter than the list of kinds.
            if (event.kind == GwlCircuidViewEvent::Added && event.component)
                added.push_back(event.component->getUpperFlagText());
        });
    }

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    EventRecordingView() = default;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        // The recorded lists are not part of the record. A view made by an archive starts with
        // empty ones and holds just the events of its own reading.
        ar & boost::serialization::base_object<GwlCircuidView>(*this);
    }
};
GWL_VIEW_OWNED_BY_ARCHIVE(EventRecordingView)

}  // namespace gwl::gui::components

namespace gwl::gui::viewStateTest {

using components::EventRecordingView;
using components::GwlCircuidView;
using components::GwlCircuidViewEvent;
using components::GwlComponent;
using Input = components::GwlConcreteIO<components::ioTypes::Input>;
using tarsel::glint::Point2D;
using tarsel::glint::components::AComponent;

/// Records the controller's bindings and whether the view was "serializing" at each.
class BindingControl final : public testkit::IdleControl {
public:
    std::vector<std::string> bound;
    std::vector<bool> serializingThen;
    void connectModelListeners(ViewPtr view, ComponentPtr component) override {
        bound.push_back(component->getUpperFlagText());
        // Starts as the opposite of what the tests expect during reading, so a property that is
        // missing or unreadable cannot pass for true.
        bool serializing = false;
        tarsel::com::getValue(view->getClientProperty(GwlCircuidView::SERIALIZING_PROPERTY), serializing);
        // One entry per binding, at the same index as the component's text in bound.
        serializingThen.push_back(serializing);
    }
};

// The control is installed before a test body makes its first view and taken out again afterwards,
// so no test meets the control of another. The rig is the first member and therefore outlives the
// control pointer of the fixture.
struct ViewStateTest : ::testing::Test {
    testkit::CircuitViewRig rig;
    std::shared_ptr<BindingControl> control = std::make_shared<BindingControl>();
    ViewStateTest() { GwlControl::install(control); }
    ~ViewStateTest() override { GwlControl::install(nullptr); }

    static std::shared_ptr<EventRecordingView> makeView() { return AComponent::create<EventRecordingView>(); }

    static std::shared_ptr<Input> pin(const std::string& name) {
        auto made = Input::create();
        made->setName(name);
        return made;
    }

    // Shared by both directions so that the class numbers agree. The recording view must be
    // registered as well, because write and read handle it through a pointer to its base class.
    template <class Archive>
    static void registerClasses(Archive& ar) {
        registerViewTypes(ar, 2);
        ar.template register_type<EventRecordingView>();
    }

    static std::string write(const std::shared_ptr<GwlCircuidView>& view) {
        std::ostringstream text;
        boost::archive::text_oarchive ar(text);
        registerClasses(ar);
        // The view's own record comes first and the component list follows in the same archive.
        // read must take them in this order, since the list is loaded into a view that already
        // exists.
        ar << view;
        view->saveComponents(ar);
        return text.str();
    }

    static std::shared_ptr<EventRecordingView> read(const std::string& text) {
        std::istringstream in(text);
        boost::archive::text_iarchive ar(in);
        registerClasses(ar);
        std::shared_ptr<GwlCircuidView> view;
        ar >> view;
        // An archive can hold an empty view pointer; there is then nothing to load the list into,
        // and the cast below returns an empty pointer as well.
        if (view) view->loadComponents(ar);
        return std::dynamic_pointer_cast<EventRecordingView>(view);
    }

    /// The upper flag texts of the pane's circuit components in index order; "-" for other children.
    static std::vector<std::string> paneOrder(const std::shared_ptr<GwlCircuidView>& view) {
        std::vector<std::string> order;
        for (const auto& child : view->getContentPane()->getComponents()) {
            auto component = std::dynamic_pointer_cast<GwlComponent>(child.lock());
            order.push_back(component ? component->getUpperFlagText() : "-");
        }
        return order;
    }
};

TEST_F(ViewStateTest, AnEmptyViewWritesNoPairsAndReadsBackWithOnlyItsSelection) {
    auto view = makeView();
    GwlCircuidView::SavedComponents list;
    view->collectComponents(list);
    EXPECT_TRUE(list.empty());
    auto restored = read(write(view));
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored, view);
    EXPECT_EQ(restored->getViewPtr(), restored) << "the view can hand out itself";
    // The one child is the selection, which the new view makes for itself. It is missing from the
    // saved list, so the list is empty although the pane is not.
    ASSERT_EQ(restored->getContentPane()->getComponents().size(), 1u);
    EXPECT_EQ(restored->getContentPane()->getComponents()[0].lock(), restored->getSelection());
    EXPECT_NE(restored->getStatusBar(), nullptr);
    EXPECT_NE(restored->getBackgroundComponent(), nullptr);
    EXPECT_TRUE(control->bound.empty());
}

TEST_F(ViewStateTest, DepthsAndTiesComeBackInTheirOrderAndAMissingDepthAsOne) {
    auto view = makeView();
    view->addComponent(pin("a"), 4.5f, false);
    view->addComponent(pin("b"), 4.0f, false);
    view->addComponent(pin("c"), 4.5f, false);
    view->addComponent(pin("d"), 4.0f, false);
    auto lost = pin("lost");
    view->addComponent(lost, 5.0f, false);
    // Takes the depth away after the component was placed, so it keeps its position at the end of
    // the pane but has no depth to save.
    lost->putClientProperty(GwlCircuidView::Z_ORDER_PROPERTY, nullptr);
    const std::vector<std::string> before = paneOrder(view);
    // Lower depths come first and equal ones keep the order of adding: b and d at 4.0, a and c at
    // 4.5, then lost at 5.0.
    EXPECT_EQ(before, (std::vector<std::string>{"-", "b", "d", "a", "c", "lost"}));

    GwlCircuidView::SavedComponents list;
    view->collectComponents(list);
    std::vector<float> depths;
    for (const auto& [component, z] : list) depths.push_back(z);
    // The list follows the pane order, and the missing depth is saved as 1.0, not as the 5.0 it
    // was added with.
    EXPECT_EQ(depths, (std::vector<float>{4.0f, 4.0f, 4.5f, 4.5f, 1.0f}));

    auto restored = read(write(view));
    ASSERT_NE(restored, nullptr);
    // The selection (1.0) came first; the component without a depth now lies in front of the nodes.
    EXPECT_EQ(paneOrder(restored), (std::vector<std::string>{"-", "lost", "b", "d", "a", "c"}));
    // Binding follows the order of the saved list, not the final depth: lost is bound last
    // although it ends up before b in the pane.
    EXPECT_EQ(control->bound, (std::vector<std::string>{"b", "d", "a", "c", "lost"}));
}

TEST_F(ViewStateTest, ReadingSendsAfterLoadFirstThenAddedOncePerComponent) {
    auto view = makeView();
    view->addComponent(pin("a"), 4.5f, false);
    view->addComponent(pin("b"), 4.5f, false);
    // Drops the events of the two additions, so that what follows comes from writing alone. One
    // BeforeSave is expected for the whole write, record and list together.
    view->kinds.clear();
    const std::string text = write(view);
    EXPECT_EQ(view->kinds, (std::vector<int>{GwlCircuidViewEvent::BeforeSave}));
    auto restored = read(text);
    ASSERT_NE(restored, nullptr);
    // Loading the view's own record sends AfterLoad, before the list is read; each component then
    // sends one Added. A listener to AfterLoad therefore cannot yet count on finding the
    // components.
    EXPECT_EQ(restored->kinds, (std::vector<int>{GwlCircuidViewEvent::AfterLoad, GwlCircuidViewEvent::Added,
                                                 GwlCircuidViewEvent::Added}));
    EXPECT_EQ(restored->added, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ViewStateTest, HoverAndScrollingAreNotSaved) {
    auto view = makeView();
    view->addComponent(pin("a"), 4.5f, false);
    view->addComponent(components::GwlHover::create(), 1.0f, false);
    // Moves the view away from its starting position, so the (5000, 5000) read back below can only
    // be the new view's own start and not a saved value.
    view->getViewport()->setViewPosition(Point2D(6000, 5200));
    auto restored = read(write(view));
    ASSERT_NE(restored, nullptr);
    // The single "-" is the selection; a restored hover would show up as one more entry.
    EXPECT_EQ(paneOrder(restored), (std::vector<std::string>{"-", "a"}));
    EXPECT_EQ(restored->getViewport()->getViewPosition(), Point2D(5000, 5000));
}

TEST_F(ViewStateTest, SerializingIsTrueWhileTheListIsReadAndFalseAfterEveryPass) {
    auto view = makeView();
    view->addComponent(pin("a"), 4.5f, false);
    view->addComponent(pin("b"), 4.5f, false);
    auto restored = read(write(view));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(control->serializingThen, (std::vector<bool>{true, true}));
    // Set to true before each query, so that the check fails if the property is not there to be
    // read.
    bool serializing = true;
    tarsel::com::getValue(restored->getClientProperty(GwlCircuidView::SERIALIZING_PROPERTY), serializing);
    EXPECT_FALSE(serializing);
    serializing = true;
    tarsel::com::getValue(view->getClientProperty(GwlCircuidView::SERIALIZING_PROPERTY), serializing);
    EXPECT_FALSE(serializing) << "after writing too";
}

/// Writes a view followed by a list that the view itself would never write.
std::string writeWithList(const std::shared_ptr<GwlCircuidView>& view, const GwlCircuidView::SavedComponents& list) {
    std::ostringstream text;
    boost::archive::text_oarchive ar(text);
    ViewStateTest::registerClasses(ar);
    ar << view;
    // Written directly in the place where saveComponents would put its own list, so loadComponents
    // reads it as if it were one.
    ar << list;
    return text.str();
}

TEST_F(ViewStateTest, ADamagedListIsRefusedAndLeavesTheViewNotSerializing) {
    auto view = makeView();
    auto twice = pin("twice");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each list breaks one rule: a component must exist, may appear only once, and needs a finite
    // depth. The pair with the same pin is stored as one shared object, so it also comes back as
    // the same pointer twice.
    const std::vector<GwlCircuidView::SavedComponents> lists = {
        {{nullptr, 4.0f}},
        {{twice, 4.0f}, {twice, 4.5f}},
        {{pin("deep"), nan}},
        {{pin("far"), std::numeric_limits<float>::infinity()}},
    };
    for (const auto& list : lists) {
        const std::string text = writeWithList(view, list);
        std::istringstream in(text);
        boost::archive::text_iarchive ar(in);
        registerClasses(ar);
        std::shared_ptr<GwlCircuidView> restored;
        // The view's record is intact, so this read succeeds; the refusal has to come from the
        // list alone.
        ar >> restored;
        ASSERT_NE(restored, nullptr);
        // Any standard exception counts, since a depth such as NaN may already fail while the
        // archive parses the number, before the view sees it.
        EXPECT_THROW(restored->loadComponents(ar), std::exception);
        // The flag must have been reset on the way out of the exception, too; a view left
        // serializing would keep reporting a load that has ended.
        bool serializing = true;
        tarsel::com::getValue(restored->getClientProperty(GwlCircuidView::SERIALIZING_PROPERTY), serializing);
        EXPECT_FALSE(serializing);
    }
}

}  // namespace gwl::gui::viewStateTest
