/*
 * Turns a saved view text into a circuit view, or lays out a new one from the circuit's model
 * objects when the text fails. read copies the model list out of the map, tries restore, and falls
 * back to rebuild with that list. Both paths register the view with the plug-in object before
 * filling it and take the registration back if filling throws. Rebuild works in passes, pins,
 * processors, knobs, connections, because the later passes look up what the earlier ones recorded.
 * A single item that fails is printed and skipped, so it does not cost the whole view.
 */
#include "gui/ViewStateReader.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iostream>
#include <map>
#include <stdexcept>
#include <utility>

#include <boost/serialization/shared_ptr.hpp>

#include "com/Settings.h"
#include "gui/ControllerMap.h"
#include "gui/ParameterKnobs.h"
#include "gui/ViewArchiveTypes.h"
#include "gui/ViewFactory.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/GwlControl.h"
#include "gui/components/IGwlControl.h"
#include "processing/BoundedArchiveInput.h"
#include "processing/CheckedTextIArchive.h"
#include "processing/IModelController.h"
#include "processing/IPluginAdapter.h"
#include "processing/ModelInterfaces.h"
#include "processing/NodeAdapter.h"
#include "processing/PlugViewRegistry.h"
#include "processing/ProcessorAdapter.h"
#include "processing/ViewModelMap.h"
#include "processing/concreteAdapter/ADSRTrigger.h"
#include "processing/concreteAdapter/DCTester.h"
#include "processing/concreteAdapter/InputStep.h"
#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/OutputStep.h"
#include "processing/concreteAdapter/OutputSwitch.h"
#include "processing/concreteAdapter/Pan.h"
#include "processing/concreteAdapter/PeakTracker.h"
#include "processing/concreteAdapter/Volume.h"
#include "processing/interprocess/RemoteChReceiver.h"

namespace gwl::gui {

namespace {

using components::GwlCircuidView;
using components::GwlComponent;
using components::GwlProcessorNode;
using ViewPtr = ViewStateReader::ViewPtr;
using ModelPtr = ViewStateReader::ModelPtr;

// The depths the controller gives what it adds.
constexpr float flagZ = 1.0f;
constexpr float knobZ = 3.0f;
constexpr float processorZ = 4.0f;
constexpr float connectionZ = 5.0f;

// One node with its pins (a circle of 45 around it) and its knobs (to its right, two columns of
// three) fits a cell of this size.
constexpr double cellWidth = 320.0;
constexpr double cellHeight = 240.0;
constexpr double nodeSide = 80.0;
constexpr double knobStep = 62.0;
constexpr double margin = 40.0;
// A knob without a processor of its own.
constexpr double looseKnobWidth = 90.0;

void reportOnce(const std::string& text) { std::cerr << "Gridwell: " << text << '\n'; }

/// The view factory's key of the processor's node view; empty for a processor of no known kind.
std::string viewKeyOf(processing::IProcessor& processor) {
    // Plug-ins are settled before the cast to ProcessorAdapter and need no inner adapter. Any
    // plug-in that is not a script gets the vst2x key; the factory's seven plug-in keys all create
    // the same view class.
    if (auto* plugin = dynamic_cast<processing::IPluginAdapter*>(&processor))
        return plugin->isScript() ? "lua.Plugin" : "vst2x.Plugin";
    auto* adapter = dynamic_cast<processing::ProcessorAdapter*>(&processor);
    const auto shown = adapter ? adapter->getProcessAdapter() : nullptr;
    ::processing::ProcessAdapter* p = shown.get();
    if (!p) return {};
    if (dynamic_cast<::processing::Volume*>(p)) return "internal.Volume";
    if (dynamic_cast<::processing::Pan*>(p)) return "internal.Pan";
    if (dynamic_cast<::processing::InputStep*>(p)) return "internal.InputStep";
    if (dynamic_cast<::processing::OutputStep*>(p)) return "internal.OutputStep";
    if (dynamic_cast<::processing::InputSwitch*>(p)) return "internal.InputSwitch";
    if (dynamic_cast<::processing::OutputSwitch*>(p)) return "internal.OutputSwitch";
    if (dynamic_cast<::processing::ADSRTrigger*>(p)) return "internal.ADSRTrigger";
    if (dynamic_cast<::processing::PeakTracker*>(p)) return "internal.PeakTracker";
    if (dynamic_cast<::processing::MidiProcessor*>(p)) return "internal.MidiProcessor";
    if (dynamic_cast<::processing::DCTester*>(p)) return "internal-private.DCTester";
    if (dynamic_cast<processing::interprocess::RemoteChReceiver*>(p)) return "interprocess.RemoteChReceiver";
    return {};
}

/// A flag that follows `target`, as the factory gives plug-in and receiver nodes.
void addFlag(const ViewPtr& view, const std::shared_ptr<GwlComponent>& target) {
    std::shared_ptr<components::GwlFlag> flag = components::GwlFlag::create();
    flag->setTarget(target);
    view->addComponent(flag, flagZ, false);
}

/// Lays the rebuilt nodes out in rows of cells between the entry and the exit.
class Grid {
public:
    // A width of 1000 gives (1000 - 80) / 320 = 2.875, so two columns. At width 1, the least that
    // run passes, the quotient is about -0.25; the cast cuts it to 0 and the maximum raises it to
    // one column, so next does not divide by zero.
    Grid(double width, double top)
        : top(top), columns(std::max<std::size_t>(1, static_cast<std::size_t>((width - 2 * margin) / cellWidth))) {}
    /// The top left corner of the next cell.
    std::pair<double, double> next() {
        // With top 70 and two columns, the third call has used = 2, hence row 1 and column 0: the
        // cell starts at (40, 310) and bottom becomes 70 + 2 * 240 = 550.
        const std::size_t row = used / columns, column = used % columns;
        ++used;
        bottom = std::max(bottom, top + static_cast<double>(row + 1) * cellHeight);
        return {margin + static_cast<double>(column) * cellWidth, top + static_cast<double>(row) * cellHeight};
    }
    /// Below every cell handed out so far.
    double below() const { return std::max(bottom, top); }
    // Leaves a half-filled row unused, so that what follows starts on a row of its own. If no cell
    // was handed out, bottom is still 0 and top stays where it was.
    void startBelow() {
        top = below();
        used = 0;
    }

private:
    double top;
    std::size_t columns;
    std::size_t used = 0;
    double bottom = 0.0;
};

// Fills one registered view in one run. Models, graph nodes and parameters are matched by address
// through the maps below, which hold only for the model objects of this run.
class Rebuild {
public:
    Rebuild(const ViewPtr& view, const std::shared_ptr<processing::ViewModelMap>& map)
        : view(view), map(map), controller(getControllerMap(view).first), control(GwlControl::instance(view)) {}

    // The order of the passes matters: addProcessor fills owners, which addKnob reads, and
    // pinViews, which addConnection reads through endView. Within savedPins the first saved pin of
    // a graph node wins, as emplace ignores a second.
    void run(const std::vector<ModelPtr>& models) {
        // The pins the state saved: a connection names its ends by these, which need not be the
        // objects a processor hands out for its pins now.
        for (const auto& model : models)
            if (auto pin = std::dynamic_pointer_cast<processing::NodeAdapter>(model))
                if (pin->getNode()) savedPins.emplace(pin->getNode().get(), pin);
        // Both views are looked up in the map, so the entry and exit placer has to run before
        // this. Either may be null: rememberPin then stores nothing, the grid starts at the
        // margin, and the last step leaves the exit alone.
        const std::shared_ptr<GwlComponent> entry = viewOf(controller->getEntryNode());
        const std::shared_ptr<GwlComponent> exit = viewOf(controller->getExitNode());
        rememberPin(controller->getEntryNode(), entry);
        rememberPin(controller->getExitNode(), exit);
        const double width = std::max(com::Settings::instance().getInt("editorWidth"), 1);
        Grid grid(width, entry ? entry->getY() + entry->getHeight() + margin : margin);
        for (const auto& model : models)
            if (auto processor = std::dynamic_pointer_cast<processing::IProcessor>(model))
                guarded("a processor", [&] { addProcessor(processor, grid); });
        grid.startBelow();
        for (const auto& model : models)
            if (auto parameter = std::dynamic_pointer_cast<processing::IParameter>(model))
                guarded("a knob", [&] { addKnob(parameter, grid); });
        for (const auto& model : models)
            if (auto connection = std::dynamic_pointer_cast<processing::IConnection>(model))
                guarded("a connection", [&] { addConnection(connection); });
        // The exit goes below everything, where the rows reach past its place.
        const double lowest = grid.below() + margin;
        // The exit is only moved down, not up. For three processors in two columns from top 70 and
        // no loose knobs, the rows end at 550, so an exit above 590 is set to 590.
        if (exit && exit->getY() < lowest) exit->setLocation(exit->getX(), lowest);
    }

private:
    // Confines a failure to its own item and lets the pass go on. A processor refused for its kind
    // has recorded no pin views, so a connection that needs one of them is reported and left out
    // in its turn.
    template <class F>
    void guarded(const char* what, F step) {
        try {
            step();
        } catch (const std::exception& e) {
            reportOnce(std::string("rebuilding the layout left out ") + what + ": " + e.what());
        } catch (...) {
            reportOnce(std::string("rebuilding the layout left out ") + what + ".");
        }
    }

    std::shared_ptr<GwlComponent> viewOf(const ModelPtr& model) const {
        return model ? std::dynamic_pointer_cast<GwlComponent>(map->getViewObject(model)) : nullptr;
    }

    /// The view of a connection's end: its pair, or the view of the pin of the same graph node.
    std::shared_ptr<GwlComponent> endView(const ModelPtr& model) const {
        // The direct pair is tried first. The detour through the graph node serves connections
        // that name a different adapter object for the same pin; a null result makes addConnection
        // give the connection up.
        if (auto paired = viewOf(model)) return paired;
        auto pin = std::dynamic_pointer_cast<processing::NodeAdapter>(model);
        if (!pin || !pin->getNode()) return nullptr;
        const auto found = pinViews.find(pin->getNode().get());
        return found == pinViews.end() ? nullptr : found->second;
    }

    // Keyed by the graph node and not by the adapter, since several adapters can stand for one
    // node. A null view is not stored, so a hit in pinViews is usable as it is; the first view of
    // a node stays.
    void rememberPin(const std::shared_ptr<processing::INode>& model, const std::shared_ptr<GwlComponent>& pin) {
        auto adapter = std::dynamic_pointer_cast<processing::NodeAdapter>(model);
        if (adapter && adapter->getNode() && pin) pinViews.emplace(adapter->getNode().get(), pin);
    }

    /// Pairs the node with the processor and each pin with the saved pin of its graph node (or the
    /// processor's own where the state saved none).
    void pairNode(const std::shared_ptr<GwlProcessorNode>& node,
                  const std::shared_ptr<processing::IProcessor>& processor) {
        map->registerPair(node, processor);
        // The processor's own pin serves to find the graph node. If the state saved a pin for that
        // node, the saved one is paired in its place, so that the ends named by the saved
        // connections are found in the map.
        const auto pairPins = [&](std::size_t count, auto pinView, auto pinModel) {
            for (std::uint32_t i = 0; i < count; ++i) {
                std::shared_ptr<processing::INode> model = pinModel(i);
                const auto adapter = std::dynamic_pointer_cast<processing::NodeAdapter>(model);
                if (adapter && adapter->getNode()) {
                    const auto saved = savedPins.find(adapter->getNode().get());
                    if (saved != savedPins.end()) model = saved->second;
                }
                const std::shared_ptr<GwlComponent> view = pinView(i);
                map->registerPair(view, model);
                rememberPin(model, view);
            }
        };
        // The smaller count bounds the loop, so neither side is asked for a pin it lacks: three
        // inputs on the processor and two on the node give two pairs. The node's pins must exist
        // by now, which is why addProcessor calls setupIOs before pairNode.
        pairPins(
            std::min<std::size_t>(processor->getNumInputs(), node->getInputs().size()),
            [&](std::uint32_t i) { return node->getInput(i); },
            [&](std::uint32_t i) { return processor->getInput(i); });
        pairPins(
            std::min<std::size_t>(processor->getNumOutputs(), node->getOutputs().size()),
            [&](std::uint32_t i) { return node->getOutput(i); },
            [&](std::uint32_t i) { return processor->getOutput(i); });
    }

    // Throws for an unknown kind before anything is paired or added, so such a processor leaves no
    // trace in the map or the view. A processor listed twice is dropped at its second turn by the
    // pair made in the first.
    void addProcessor(const std::shared_ptr<processing::IProcessor>& processor, Grid& grid) {
        if (viewOf(processor)) return;  // shown already
        const std::string key = viewKeyOf(*processor);
        if (key.empty()) throw std::runtime_error("no view shows a processor of its kind");
        auto node = std::dynamic_pointer_cast<GwlProcessorNode>(ViewFactory::instance().create("gwl.gui." + key));
        if (!node) throw std::runtime_error("the view factory made no node for " + key);
        const std::string name = processor->getName();
        if (!name.empty()) node->setName(name);
        // The envelope and the tracker feed the end node themselves: their outputs show no pins.
        const bool toEndNode = key == "internal.ADSRTrigger" || key == "internal.PeakTracker";
        node->setupIOs(static_cast<int>(processor->getNumInputs()),
                       toEndNode ? 0 : static_cast<int>(processor->getNumOutputs()));
        node->setTypeId("gwl.gui." + key);
        pairNode(node, processor);
        if (std::dynamic_pointer_cast<processing::IPluginAdapter>(processor) ||
            key == "interprocess.RemoteChReceiver") {
            node->setUpperFlagText(name);
            node->setLowerFlagText(processor->getStatusText());
            addFlag(view, node);
        }
        // The cell is taken only after the node was made and paired, so a processor refused
        // earlier leaves no gap in the rows. A cell at (40, 70) puts the node at (100, 130).
        const auto [x, y] = grid.next();
        // The pins lie on a circle around the node's centre: the node sits inside its cell with
        // room for them above and to the left.
        node->setLocation(x + 60.0, y + 60.0);
        view->addComponent(node, processorZ, false);
        node->layoutIOs();
        control->connectModelListeners(view, node);
        // Recorded last: the parameters of a processor that threw before this point have no owner,
        // and addKnob then shows them as loose knobs below the rows. A parameter listed by two
        // processors stays with the first.
        processing::ModelObject::ParameterList parameters;
        processor->getParameters("*", parameters);
        for (const auto& parameter : parameters) owners.emplace(parameter.get(), node);
    }

    void addKnob(const std::shared_ptr<processing::IParameter>& parameter, Grid& grid) {
        if (viewOf(parameter)) return;
        const auto owner = owners.find(parameter.get());
        if (owner != owners.end()) {
            const std::shared_ptr<GwlProcessorNode> node = owner->second;
            // Counts the knobs of this node from 0, as the map creates a missing entry with that
            // value. The place is used up even if the knob then fails.
            const int row = knobsBeside[node.get()]++;
            auto knob = parameterKnobs::createKnobForParameter(view, node, parameter);
            if (!knob) throw std::runtime_error("the parameter's knob could not be paired");
            // Beside the node, three to a column.
            const double nodeWidth = std::max<double>(node->getWidth(), nodeSide);
            // The fifth knob has row 4, so column 1 and second place in it. Beside a node at (100,
            // 130) of width 80 or less it lands at x = 100 + 80 + 20 + 62 = 262 and y = 130 - 15 +
            // 62 = 177.
            const int column = row / 3;
            knob->setLocation(node->getX() + nodeWidth + 20.0 + knobStep * column,
                              node->getY() - 15.0 + knobStep * (row % 3));
            return;
        }
        // A parameter of no processor (the host's, or one of the circuit's own).
        auto knob = components::GwlConcreteParameter<components::contollerTypes::StdKnob>::create();
        const std::string name = parameter->getName();
        knob->setUpperFlagText(name);
        knob->setLowerFlagText(parameter->getDisplay());
        knob->setName(name);
        // From here on the map knows the knob, so a throw in the steps below has to undo the pair;
        // otherwise the map would go on naming a view that is not shown. The exception then goes
        // on to guarded.
        if (!map->registerPair(knob, parameter)) throw std::runtime_error("the parameter's knob could not be paired");
        try {
            addFlag(view, knob);
            const auto [x, y] = looseKnobAt(grid);
            knob->setLocation(x, y);
            view->addComponent(knob, knobZ, false);
            control->connectModelListeners(view, knob);
        } catch (...) {
            map->unregisterPair(knob, parameter);
            view->remove(knob);
            throw;
        }
    }

    /// Loose knobs share cells, a few to a cell.
    std::pair<double, double> looseKnobAt(Grid& grid) {
        const std::size_t perCell = static_cast<std::size_t>(cellWidth / looseKnobWidth);
        // 320 / 90 is cut to 3 knobs a cell, at 20, 110 and 200 from its left edge. Knobs 0, 3, 6
        // and so on fetch a new cell; the others reuse looseCell, whose initial value is therefore
        // not used.
        if (looseKnobs % perCell == 0) looseCell = grid.next();
        const double x = looseCell.first + static_cast<double>(looseKnobs % perCell) * looseKnobWidth + 20.0;
        ++looseKnobs;
        return {x, looseCell.second + 40.0};
    }

    void addConnection(const std::shared_ptr<processing::IConnection>& connection) {
        if (viewOf(connection)) return;
        const std::shared_ptr<GwlComponent> from = endView(connection->getSource());
        const std::shared_ptr<GwlComponent> to = endView(connection->getDestination());
        // Checked before the view is created, so a connection with a missing end leaves nothing to
        // undo.
        if (!from || !to) throw std::runtime_error("an end of the connection is not shown");
        std::shared_ptr<components::GwlConnection> shown;
        if (std::dynamic_pointer_cast<processing::INodeConnection>(connection))
            shown = components::createConnectionView<components::connectionTypes::IO>();
        else if (std::dynamic_pointer_cast<processing::IParameterConnection>(connection))
            shown = components::createConnectionView<components::connectionTypes::Parameter>();
        else
            throw std::runtime_error("a connection of no known kind");
        shown->setSource(from);
        shown->setTarget(to);
        // The ends are set before the connection is paired and added. If adding fails, the pair is
        // taken back and the exception reaches guarded.
        if (!map->registerPair(shown, connection)) throw std::runtime_error("the connection could not be paired");
        try {
            view->addComponent(shown, connectionZ, false);
        } catch (...) {
            map->unregisterPair(shown, connection);
            throw;
        }
    }

    ViewPtr view;
    std::shared_ptr<processing::ViewModelMap> map;
    std::shared_ptr<processing::IModelController> controller;
    std::shared_ptr<IGwlControl> control;
    /// The node of each processor's parameters.
    std::map<const processing::IParameter*, std::shared_ptr<GwlProcessorNode>> owners;
    // Raw keys are enough here, because addKnob takes each node from owners, which keeps it alive
    // for the whole run.
    std::map<const GwlProcessorNode*, int> knobsBeside;
    /// By graph node: the pin the state saved, and the view of the pin.
    std::map<const void*, std::shared_ptr<processing::NodeAdapter>> savedPins;
    std::map<const void*, std::shared_ptr<GwlComponent>> pinViews;
    std::size_t looseKnobs = 0;
    std::pair<double, double> looseCell{0.0, 0.0};
};

}  // namespace

// A null map is accepted here and refused with an exception by read, restore and rebuild. An empty
// placer is allowed too: rebuild then skips it.
ViewStateReader::ViewStateReader(processing::GridwellPlug* plug, std::shared_ptr<processing::ViewModelMap> map,
                                 EntryExitPlacer placeEntryExit)
    : plug(plug), map(std::move(map)), placeEntryExit(std::move(placeEntryExit)) {}

ViewPtr ViewStateReader::read(const std::string& text, int version) {
    rebuiltLast = false;
    if (!map) throw std::runtime_error("the instance has no view-model map");
    // What the map holds now is what the view has to show, whatever becomes of the text.
    std::vector<ModelPtr> models;
    // Taken before restore touches the map, since a failed restore may have changed it. The list
    // also keeps the models alive when rebuild empties the map.
    map->getModelObjects(models);
    if (!text.empty()) {
        std::string why;
        try {
            processing::BoundedArchiveInput input(text);
            processing::CheckedTextIArchive ar(input);
            return restore(ar, version);
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
            why = "unkown error.";
        }
        reportOnce("the saved view could not be restored (" + why + "); it is rebuilt from the circuit.");
    }
    // An empty text with no processor is simply a new circuit: it gets a view without a warning.
    // An empty text with a processor counts as a lost layout, and so does any text that failed.
    const bool anyProcessor = std::any_of(models.begin(), models.end(), [](const ModelPtr& model) {
        return std::dynamic_pointer_cast<processing::IProcessor>(model) != nullptr;
    });
    ViewPtr view = rebuild(models);
    rebuiltLast = !text.empty() || anyProcessor;
    if (rebuiltLast) view->showWarning(rebuiltLayoutText);
    return view;
}

ViewPtr ViewStateReader::restore(boost::archive::text_iarchive& ar, int version) {
    if (!map) throw std::runtime_error("the instance has no view-model map");
    // The class types must be registered before the first object is read, because the archive
    // refers to classes by number. The reads after it, map, view, components, follow the order in
    // which the state is stored.
    registerViewTypes(ar, version);
    map->unlock(ar);
    ViewPtr restored;
    ar >> restored;
    if (!restored) throw std::runtime_error("the view state holds no circuit view");
    // The exceptions above need no cleanup, as nothing is registered yet. From here on a failure,
    // including a view that loads but leaves out a processor, has to unregister the view before
    // read makes another.
    processing::registerPlugView(plug, restored);
    try {
        restored->loadComponents(ar);
        if (!showsEveryProcessor(restored, *map)) throw std::runtime_error("the view state leaves a processor unseen");
    } catch (...) {
        processing::unregisterPlugView(restored);
        throw;
    }
    return restored;
}

ViewPtr ViewStateReader::rebuild(const std::vector<ModelPtr>& models) {
    if (!map) throw std::runtime_error("the instance has no view-model map");
    // The pairs of a view that will not be shown go; the models are held by `models`.
    map->reset();
    ViewPtr view = GwlCircuidView::create();
    if (!view) throw std::runtime_error("view creation failed.");
    // Registered first: the controller finds the instance of a view through the registration.
    processing::registerPlugView(plug, view);
    try {
        // Must come before Rebuild, which looks for the entry and exit views to start its grid and
        // to connect their pins. Failures of single items stay inside guarded; what reaches the
        // catch below comes from the placer, the lookups or the layout itself.
        if (placeEntryExit) placeEntryExit(view);
        Rebuild(view, map).run(models);
    } catch (...) {
        processing::unregisterPlugView(view);
        throw;
    }
    return view;
}

bool showsEveryProcessor(const std::shared_ptr<components::GwlCircuidView>& view, processing::ViewModelMap& map) {
    if (!view) return false;
    std::vector<ModelPtr> models;
    map.getModelObjects(models);
    // For a closed map no node views are looked up: the answer is true only if it holds no
    // processor at all.
    if (map.isClosed()) {
        return std::none_of(models.begin(), models.end(), [](const ModelPtr& model) {
            return std::dynamic_pointer_cast<processing::IProcessor>(model) != nullptr;
        });
    }
    for (const auto& model : models) {
        if (!std::dynamic_pointer_cast<processing::IProcessor>(model)) continue;
        // Being paired is not enough. A node that is missing, of another type, or placed outside
        // this view counts as unseen. With no processors the loop finds nothing to refuse and the
        // result is true.
        auto node = std::dynamic_pointer_cast<GwlProcessorNode>(map.getViewObject(model));
        if (!node || node->getFirstContainer<GwlCircuidView>() != view) return false;
    }
    return true;
}

}  // namespace gwl::gui
