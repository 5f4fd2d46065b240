// What the plug-in object needs of its editor for the saved state: whether it is open, the view
// state it keeps while closed, and the view state of the circuit it shows while open.
#pragma once

#include <memory>
#include <string>

namespace gwl::processing {

class IViewModelMap;

class IPlugEditor {
public:
    virtual ~IPlugEditor() = default;
    virtual bool isEditorOpen() = 0;
    /// The view-state text kept while the editor is closed (set by the last load or close), and
    /// the archive version it was written with.
    virtual std::string getKeptViewState() = 0;
    virtual int getKeptViewStateVersion() = 0;
    /// Keeps a view-state text for the next opening.
    virtual void keepViewState(const std::string& text, int version) = 0;
    /// While open: the view archive of the shown circuit, its views written into `map` (a closed
    /// copy of the instance's map, so that the live one stays as it is while the circuit plays on).
    virtual std::string writeViewState(const std::shared_ptr<IViewModelMap>& map) = 0;
    /// While open: reads the view archive and shows its circuit.
    virtual void readViewState(const std::string& text, int version) = 0;
};

}  // namespace gwl::processing
