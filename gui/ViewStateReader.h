// Reads the editor's view text back into a circuit view, and makes the view again from the circuit
// when the text cannot be read.
//
// The view text comes from the host's project like the rest of the chunk, so it is read as the
// model is: through the bounded input (no length or count larger than the bytes that remain) and
// the checked archive (no class number or object reference that the library would misuse). A text
// that is refused, or that reads but leaves a processor of the circuit without its node in the
// view, never hides the circuit: the view is rebuilt from the model objects the view-model map
// kept (a node for every processor, knobs for the parameters, the connections of the graph), laid
// out so that no node lies on another, and the musician is told so on the view's status bar.
//
// Threads: the GUI thread (or the thread that drives the editor where no GUI loop runs), under the
// editor's lock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>

namespace gwl::processing {
class GridwellPlug;
class ModelObject;
class ViewModelMap;
}  // namespace gwl::processing

namespace gwl::gui::components {
class GwlCircuidView;
}

namespace gwl::gui {

/// What the status bar of a rebuilt view says.
inline constexpr const char* rebuiltLayoutText = "The saved layout could not be read: it was rebuilt from the circuit.";

class ViewStateReader {
public:
    using ViewPtr = std::shared_ptr<components::GwlCircuidView>;
    using ModelPtr = std::shared_ptr<processing::ModelObject>;
    /// Makes the entry and the exit of a new view and places them.
    using EntryExitPlacer = std::function<void(const ViewPtr&)>;

    ViewStateReader(processing::GridwellPlug* plug, std::shared_ptr<processing::ViewModelMap> map,
                    EntryExitPlacer placeEntryExit);

    /// The view of the text (of archive version `version`), registered with the plug-in object;
    /// when the text is empty or cannot be read whole, the view rebuilt from the map's model
    /// objects. Throws only when not even that view can be made.
    ViewPtr read(const std::string& text, int version);
    /// Whether the last `read` had to rebuild a view that the text should have held.
    bool rebuilt() const { return rebuiltLast; }

    /// Reads the view from an archive that stands at the start of a view state: the map's views,
    /// the view, its components. Throws on any damage and when a processor of the map is not shown
    /// by the view; what the read made is dropped again then (the map may stay open).
    ViewPtr restore(boost::archive::text_iarchive& ar, int version);
    /// A new view (registered with the plug-in object) showing every model object of `models`,
    /// which the map held: the map is emptied and pairs the new views.
    ViewPtr rebuild(const std::vector<ModelPtr>& models);

private:
    processing::GridwellPlug* plug;
    std::shared_ptr<processing::ViewModelMap> map;
    EntryExitPlacer placeEntryExit;
    bool rebuiltLast = false;
};

/// Whether every processor that the map pairs (or keeps) has its node inside `view`.
bool showsEveryProcessor(const std::shared_ptr<components::GwlCircuidView>& view, processing::ViewModelMap& map);

}  // namespace gwl::gui
