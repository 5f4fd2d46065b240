// ctest-label: subsystem-4
// The plug-in model object over the fixture plug-ins: names, flags and programs, the editor's
// window bound to the "editor_X"/"editor_Y" parameters both ways, and a node without an
// implementation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "processing/ModelFactory.h"
#include "processing/ModelTypeRegistry.h"
#include "processing/Plugin.h"
#include "processing/PluginAdapter.h"
#include "processing/parameter/Parameter.h"
#include "processing/testing/EditorWindowFake.h"
#include "processing/testing/HostFakes.h"
#include "tarsel/glint/Geometry.h"

namespace {

using namespace gwl::processing;
using processing::testkit::EditorWindowFake;
using processing::testkit::TestHostInfo;
using tarsel::glint::Dimension;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;

// Builds the path from GRIDWELL_BINARY_DIR, a macro that has to come from the build, so the
// fixture plug-ins must be built under that directory before these tests run. The ending is fixed
// to .so. With kind "gain" the result ends in /fixtures/vst/gain.so.
std::string fixturePath(const std::string& kind) {
    return std::string(GRIDWELL_BINARY_DIR) + "/fixtures/vst/" + kind + ".so";
}

// Holds a plug-in node made by the factory from a fixture library, together with the adapter bound
// to it. The host is a member so that it lives as long as the node. Its initialiser runs before
// the constructor body, which passes it to createPlugin.
struct MadePlugin {
    std::shared_ptr<TestHostInfo> host = std::make_shared<TestHostInfo>();
    std::shared_ptr<Plugin> node;
    std::shared_ptr<PluginAdapter> adapter;
    explicit MadePlugin(const std::string& kind) {
        // Registration comes before createPlugin because the factory looks the class up by the
        // name in the string. Each MadePlugin repeats the call, so it has to tolerate being run
        // more than once in a process.
        registerModelFactoryTypes();
        // The description is a class name with its argument in single quotes, so the path itself
        // must not contain a quote.
        node = ModelFactory::instance().createPlugin<Plugin>("gwl.processing.vst2x.Plugin('" + fixturePath(kind) + "')",
                                                             host);
        adapter = makeModelObject<PluginAdapter>();
        // Binding happens last: the names, flags and parameters the tests read through the adapter
        // all come from this node.
        adapter->setProcessAdapter(node);
    }
    // Reads the node's own parameter and not the adapter, so a test sees what was really stored.
    // The tests find -1 here until a position has been stored.
    float x() const { return node->getEditorXParameter()->getValue(); }
    float y() const { return node->getEditorYParameter()->getValue(); }
};

// The lock is a boolean property kept on the window itself. While it is set, moves of the window
// are not written to the parameters.
bool locked(EditorWindowFake& window) { return window.getBooleanProperty(PluginAdapter::lockProperty); }

// The stored fraction is (left + width) / (screen width + width), and likewise for the height.
// First case: (400 + 200) / (1000 + 200) = 0.5 and (300 + 100) / (800 + 100) = 400/900. So 0 means
// just off the left edge and 1 just off the right one.
TEST(PluginAdapter, PositionArithmetic) {
    struct Case {
        Rectangle bounds;
        Dimension screen;
        double x, y;
    };
    // A zero sum in the divisor yields 0 for both coordinates: the third case expects y = 0
    // although (0 + 100) / 900 would not be 0. The second case has only a zero numerator, so its y
    // is computed as usual. The last case shows that the function does not clamp: 1400/1200 is
    // above 1.
    const std::vector<Case> cases = {
        {{400, 300, 200, 100}, {1000, 800}, 0.5, 400.0 / 900.0},
        {{-200, 300, 200, 100}, {1000, 800}, 0.0, 400.0 / 900.0},  // left + width is 0
        {{0, 0, -1000, 100}, {1000, 800}, 0.0, 0.0},               // screen width + width is 0
        {{1200, 0, 200, 100}, {1000, 800}, 1400.0 / 1200.0, 100.0 / 900.0},
    };
    for (const Case& c : cases) {
        const Point2D p = normalisedEditorPosition(c.bounds, c.screen);
        EXPECT_DOUBLE_EQ(p.x(), c.x) << c.bounds.x;
        EXPECT_DOUBLE_EQ(p.y(), c.y) << c.bounds.x;
    }
    // The inverse multiplies by the same sum and takes the size off again: 0.5 * (1000 + 200) -
    // 200 = 400, and 400/900 * 900 - 100 = 300. The position inside the bounds argument is 0, 0
    // here and plays no part in the result.
    const Point2D back = editorLocationOf({0.5, 400.0 / 900.0}, {0, 0, 200, 100}, {1000, 800});
    EXPECT_DOUBLE_EQ(back.x(), 400.0);
    EXPECT_DOUBLE_EQ(back.y(), 300.0);
}

TEST(PluginAdapter, NamesFlagsAndProgramsOfAPluginInThisProcess) {
    MadePlugin gain("gain");
    ASSERT_TRUE(gain.node);
    EXPECT_EQ(gain.adapter->getName(), "Fixture gain");
    // The name is asked for through the interface as well, since a caller holding an
    // IPluginAdapter must get the same answer as one holding the concrete type.
    EXPECT_EQ(static_cast<IPluginAdapter&>(*gain.adapter).getName(), "Fixture gain");
    EXPECT_FALSE(gain.adapter->isBridged());
    EXPECT_FALSE(gain.adapter->isScript());
    EXPECT_FALSE(gain.adapter->isSynth());
    EXPECT_EQ(gain.adapter->getLocation(), fixturePath("gain"));
    // A plug-in that is not a script answers execute with an empty string instead of failing.
    EXPECT_EQ(gain.adapter->execute("return 1"), "");
    EXPECT_FALSE(gain.adapter->getRemoteWindow());
    EXPECT_EQ(gain.adapter->getPlugin(), std::dynamic_pointer_cast<IPlugin>(gain.node));
    EXPECT_EQ(gain.adapter->getNumPrograms(), 2);
    EXPECT_EQ(gain.adapter->getNumPrograms(), gain.node->getNumPrograms());
    EXPECT_EQ(gain.adapter->getProgramName(0), gain.node->getProgramName(0));
    // Program changes go through to the node: the adapter is told and the node is asked.
    gain.adapter->setProgram(1);
    EXPECT_EQ(gain.node->getProgram(), 1);

    MadePlugin synth("synth");
    EXPECT_TRUE(synth.adapter->isSynth());
}

TEST(PluginAdapter, PluginGroupsInByteOrder) {
    MadePlugin gain("gain");
    std::set<std::string> groups;
    gain.adapter->getParameterGroups(groups);
    // A std::set<std::string> sorts by byte value, which puts "." (0x2E) before the lower-case
    // letters.
    EXPECT_EQ(groups, (std::set<std::string>{".", "editor", "midi config"}));
    ModelObject::ParameterList all;
    gain.adapter->getParameters("*", all);
    std::vector<std::string> names;
    for (const auto& p : all) names.push_back(p->getName());
    // The "*" request walks the groups in that same order: "Gain" from ".", the two editor
    // parameters from "editor", then the two from "midi config".
    EXPECT_EQ(names, (std::vector<std::string>{"Gain", "editor_X", "editor_Y", "midi channel", "send midi"}));
}

TEST(PluginAdapter, FirstOpeningStoresWhereTheToolkitPutTheWindow) {
    MadePlugin m("callbacks");
    auto window = std::make_shared<EditorWindowFake>();
    window->bounds = {100, 200, 300, 200};
    // Exactly -1 marks a position that was never stored. This value makes the deferred step store
    // the window's place instead of moving the window.
    EXPECT_EQ(m.x(), -1.0f);
    EXPECT_TRUE(m.adapter->hasEditor());
    m.adapter->openEditor(window);
    // Opening sets the lock and leaves the restore to a deferred call, so the window can still be
    // placed and sized in between without that being taken for a move by the user.
    EXPECT_TRUE(locked(*window));
    // The plug-in sized its editor while opening: the window followed.
    EXPECT_EQ(window->bounds.width, 640);
    EXPECT_EQ(window->bounds.height, 480);
    ASSERT_EQ(window->deferred.size(), 1u);
    EXPECT_EQ(window->deferred[0].delayMs, 100);
    // Moves before the restore ran are not stored.
    window->setLocation(150, 250);
    EXPECT_EQ(m.x(), -1.0f);
    EXPECT_EQ(m.y(), -1.0f);

    // Runs the deferred step by hand, so the test does not wait the 100 ms. With nothing stored,
    // it writes the current place and releases the lock. For x that is (150 + 640) / (1000 + 640),
    // about 0.48.
    window->runDeferred();
    EXPECT_FALSE(locked(*window));
    EXPECT_EQ(window->bounds.x, 150);  // the window stays where it was
    const Point2D stored = normalisedEditorPosition(window->bounds, window->screen);
    // The parameters hold floats while the geometry works in doubles, hence the cast and the float
    // comparison.
    EXPECT_FLOAT_EQ(m.x(), static_cast<float>(stored.x()));
    EXPECT_FLOAT_EQ(m.y(), static_cast<float>(stored.y()));

    // From now on every move is stored, and the parameters' own event is not echoed back.
    const std::size_t movesBefore = window->moves.size();
    window->setLocation(400, 300);
    // The fake records each move, so one setLocation must add one entry. If storing the position
    // moved the window again through the parameter's event, there would be a second.
    EXPECT_EQ(window->moves.size(), movesBefore + 1);
    EXPECT_FLOAT_EQ(m.x(), static_cast<float>((400.0 + 640) / (1000 + 640)));
    EXPECT_FALSE(locked(*window));

    // A change of the parameters from elsewhere moves the open window.
    m.node->getEditorXParameter()->setValue(0.5f);
    // The opposite direction, with the width the plug-in chose: 0.5 * 1640 - 640 = 180.
    EXPECT_DOUBLE_EQ(window->bounds.x, 0.5 * (1000 + 640) - 640);
    EXPECT_FALSE(locked(*window));
}

TEST(PluginAdapter, SecondOpeningRestoresTheStoredPosition) {
    MadePlugin m("gain");
    // Both parameters are set before the window opens, so neither is at -1 any more and the
    // deferred step takes the restoring branch.
    m.node->getEditorXParameter()->setValue(0.5f);
    m.node->getEditorYParameter()->setValue(0.5f);
    auto window = std::make_shared<EditorWindowFake>();
    window->bounds = {0, 0, 200, 100};
    window->screen = {1000, 800};
    m.adapter->openEditor(window);
    window->setLocation(10, 10);  // the toolkit's own placement: not stored
    // The plug-in may have sized its editor while opening; the restore uses the size it has then.
    const double width = window->bounds.width, height = window->bounds.height;
    window->runDeferred();
    EXPECT_DOUBLE_EQ(window->bounds.x, 0.5 * (1000 + width) - width);
    EXPECT_DOUBLE_EQ(window->bounds.y, 0.5 * (800 + height) - height);
    EXPECT_FLOAT_EQ(m.x(), 0.5f);  // the restoring move is not stored either
    EXPECT_FALSE(locked(*window));

    // Past the right edge: the parameter's maximum keeps 1, the next opening puts the left edge at
    // the screen's width.
    window->setLocation(1200, 0);
    // (1200 + width) / (1000 + width) is above 1 for a positive width, and the parameter holds it
    // at its maximum. The overshoot is lost for good.
    EXPECT_EQ(m.x(), 1.0f);
    auto next = std::make_shared<EditorWindowFake>();
    next->bounds = {0, 0, 200, 100};
    m.adapter->openEditor(next);
    next->runDeferred();
    // With a stored 1 the width cancels out: 1 * (1000 + width) - width = 1000, whatever size the
    // plug-in gave the editor.
    EXPECT_DOUBLE_EQ(next->bounds.x, 1000.0);
}

TEST(PluginAdapter, EditorSizeEventsResizeUnlessUnset) {
    MadePlugin m("gain");
    auto window = std::make_shared<EditorWindowFake>();
    m.adapter->openEditor(window);
    const double inf = std::numeric_limits<double>::infinity();
    auto send = [&](Dimension size) {
        // The qualified name picks the notifyListeners of this one sender base, and the leading ::
        // reaches the global processing namespace, not gwl::processing. The event goes out as if
        // the node had announced it.
        m.node->::processing::ProcessAdapter::PropertySender::notifyListeners(
            m.node.get(), tarsel::com::events::PropertyChanged("editor-size", size, size));
    };
    // Taken after opening, because the plug-in may already have resized the window by then.
    const double opened = window->bounds.width;
    // Infinity in both components means that no size is set, so the window keeps the one it has.
    send({inf, inf});
    EXPECT_EQ(window->bounds.width, opened);
    send({320, 240});
    EXPECT_EQ(window->bounds.width, 320);
    EXPECT_EQ(window->bounds.height, 240);
    send({inf, 50});  // only one component unset: resized all the same
    EXPECT_EQ(window->bounds.height, 50);
    // The infinite component is handed on as it is; only the pair as a whole counts as unset.
    EXPECT_TRUE(std::isinf(window->bounds.width));
    // Other events are ignored.
    m.node->::processing::ProcessAdapter::PropertySender::notifyListeners(
        m.node.get(), tarsel::com::events::PropertyChanged("something", 1, 2));
    EXPECT_EQ(window->bounds.height, 50);
}

TEST(PluginAdapter, GoneWindowOrNodeMakesCallbacksDoNothing) {
    MadePlugin m("gain");
    auto window = std::make_shared<EditorWindowFake>();
    m.adapter->openEditor(window);
    // A copy, because the window's own list goes away with the window and the calls have to be run
    // after that.
    auto deferred = window->deferred;
    window.reset();  // closed before the restore
    for (auto& d : deferred) d.call();
    // The listener stays connected to the parameter after the window is gone. It must cope with
    // that and leave the new value alone.
    m.node->getEditorXParameter()->setValue(0.7f);  // the listener finds the window gone
    EXPECT_FLOAT_EQ(m.x(), 0.7f);

    // Without a native window, or without a window, nothing happens at all.
    auto headless = std::make_shared<EditorWindowFake>();
    headless->nativeWindow = false;
    m.adapter->openEditor(headless);
    m.adapter->closeEditor(headless);
    m.adapter->openEditor(nullptr);
    m.adapter->closeEditor(nullptr);
    // No deferred call and no property: the adapter turns back before it sets the lock, so a
    // window without a native handle is not left locked.
    EXPECT_TRUE(headless->deferred.empty());
    EXPECT_TRUE(headless->properties.empty());
}

// A plug-in node over an implementation of the test's making.
class FakeImpl : public APluginImpl {
public:
    // Plain fields that a test may flip at any time. The adapter has to ask again on each call for
    // the change to show.
    bool bridged = false, script = false;
    std::shared_ptr<IEditorWindow> remote;
    // The second argument is the path that getLocation later reports. The two null arguments will
    // do because the overrides below use nothing of the base class.
    FakeImpl() : APluginImpl(nullptr, "/plugins/fake.lua", nullptr) {}
    void setAudioConfig() override {}
    void suspend() override {}
    void resume() override {}
    void open() override {}
    void close() override {}
    std::int32_t numInputs() override { return 2; }
    std::int32_t numOutputs() override { return 2; }
    bool hasEditor() override { return false; }
    void openEditor(const std::shared_ptr<IEditorWindow>&) override {}
    void closeEditor(const std::shared_ptr<IEditorWindow>&) override {}
    void idle() override {}
    bool isValid() override { return true; }
    std::int32_t numPrograms() override { return 0; }
    std::string programName(std::int32_t) override { return ""; }
    void setProgram(std::int32_t) override {}
    std::int32_t getProgram() override { return 0; }
    bool canReceiveMidi() override { return false; }
    void processMidi(tarsel::dsp::IMidiEvents*) override {}
    std::int64_t getInitialDelay() override { return 0; }
    void getPluginInfo(::processing::PluginInfo&) override {}
    void process(float**, float**, std::int32_t) override {}
    Chunk getChunk() override { return {0, nullptr}; }
    void setChunk(std::uint64_t, void*) override {}
    bool isBridged() override { return bridged; }
    bool isScript() override { return script; }
    std::shared_ptr<IEditorWindow> getRemoteWindow() override { return remote; }
    // The prefix shows that the text reached the implementation and that its answer came back.
    std::string execute(const std::string& text) override { return "ran " + text; }
};

class FakeNode : public Plugin {
public:
    // Null until a test assigns it, which gives the state of a node without an implementation.
    std::shared_ptr<APluginImpl> impl;
    std::shared_ptr<APluginImpl> getImpl() override { return impl; }
    // Fixed, so whatever is added to "Fake" in a result comes from the adapter.
    std::string getName() override { return "Fake"; }
};

TEST(PluginAdapter, BridgedAndScriptImplementations) {
    auto node = std::make_shared<FakeNode>();
    auto impl = std::make_shared<FakeImpl>();
    impl->bridged = true;
    impl->remote = std::make_shared<EditorWindowFake>();
    node->impl = impl;
    auto adapter = makeModelObject<PluginAdapter>();
    adapter->setProcessAdapter(node);
    EXPECT_EQ(adapter->getName(), "Fake - bridged");
    // The suffix must appear through both base classes too; otherwise the name shown would depend
    // on the pointer type the caller holds.
    EXPECT_EQ(static_cast<ModelObject&>(*adapter).getName(), "Fake - bridged");
    EXPECT_EQ(static_cast<IPluginAdapter&>(*adapter).getName(), "Fake - bridged");
    EXPECT_TRUE(adapter->isBridged());
    EXPECT_FALSE(adapter->isScript());
    EXPECT_EQ(adapter->getRemoteWindow(), impl->remote);
    EXPECT_EQ(adapter->getLocation(), "/plugins/fake.lua");
    impl->bridged = false;
    impl->script = true;
    // The suffix follows the implementation's current state and is not kept from the first
    // request.
    EXPECT_EQ(adapter->getName(), "Fake");
    EXPECT_TRUE(adapter->isScript());
    EXPECT_EQ(adapter->execute("print(1)"), "ran print(1)");
}

TEST(PluginAdapter, NodeWithoutImplementationOrNoNodeAtAll) {
    auto node = std::make_shared<FakeNode>();  // a node as loading makes it: no implementation
    auto adapter = makeModelObject<PluginAdapter>();
    adapter->setProcessAdapter(node);
    // With a node but no implementation, each question has a neutral answer: empty text, false or
    // null. The name still works because it comes from the node.
    EXPECT_EQ(adapter->getLocation(), "");
    EXPECT_FALSE(adapter->isBridged());
    EXPECT_FALSE(adapter->isScript());
    EXPECT_EQ(adapter->execute("x"), "");
    EXPECT_FALSE(adapter->getRemoteWindow());
    EXPECT_EQ(adapter->getName(), "Fake");

    // One step further: no setProcessAdapter call at all, so there is no node to ask. Opening then
    // leaves the window untouched, with no deferred call queued.
    auto empty = makeModelObject<PluginAdapter>();
    EXPECT_FALSE(empty->getPlugin());
    EXPECT_FALSE(empty->hasEditor());
    empty->idle();
    auto window = std::make_shared<EditorWindowFake>();
    empty->openEditor(window);
    empty->closeEditor(window);
    EXPECT_TRUE(window->deferred.empty());
    EXPECT_EQ(empty->getLocation(), "");
}

}  // namespace
