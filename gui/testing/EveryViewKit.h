// One object of every view class of the saved view state, joined as a circuit joins them:
// connections of all six kinds between pins, processor views and knobs, a flag on a processor view
// and a packet holding two processor views. Made for the tests of the saved view state, its damage
// campaign, the seeds of the chunk's fuzz target and the view state's benchmark.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace gwl::gui {
class ViewObject;
}

namespace gwl::gui::components {
class GwlComponent;
class GwlSelection;
}  // namespace gwl::gui::components

namespace gwl::processing {
class ModelObject;
class ViewModelMap;
}  // namespace gwl::processing

namespace gwl::gui::testkit {

struct EveryView {
    /// One circuit component of every class, in the order of the saved state's view classes: the
    /// six connections, the four pins, the knob, the flag, the packet, then the processor views
    /// from the plug-in view to the DC tester (27 classes in all with the selection and hover).
    std::vector<std::shared_ptr<components::GwlComponent>> components;
    std::shared_ptr<components::GwlSelection> selection;
    std::shared_ptr<components::GwlSelection> hover;
};

/// Registers the view factory's views (once) and makes the views.
EveryView makeEveryView();

/// The views as ViewObjects.
std::vector<std::shared_ptr<ViewObject>> asViewObjects(const EveryView& views);

/// A view archive of version 2: the list of every component, then the selection and the hover.
std::string writeEveryView(const EveryView& views);
/// Reads what writeEveryView wrote. Throws what the archive throws.
EveryView readEveryView(const std::string& text);

/// A model object that a map can pair with a view (a parameter's adapter, outside any graph).
std::shared_ptr<processing::ModelObject> pairableModel();
/// Pairs every component with a new model object of its own.
void pairEveryView(processing::ViewModelMap& map, const EveryView& views);

}  // namespace gwl::gui::testkit
