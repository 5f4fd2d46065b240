// What the plug-in object needs of its editor for the saved state: whether it is open, the view
// state it keeps while closed, the view state of the circuit it shows while open, and where a
// failed save or load is told to the user.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace gwl::processing {

class IViewModelMap;

/// The view archive of a shown circuit and the copy of the map its views refer to, taken together.
struct WrittenView {
    std::string text;
    std::shared_ptr<IViewModelMap> map;
    int version = -1;  // the archive version `text` was written with; -1: the current one
};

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
    /// While open: the view archive of the shown circuit with a closed copy of the instance's map
    /// `live`, both taken at one moment, so that every view the text names is in the copy (the live
    /// map stays as it is while the circuit plays on). Closed meanwhile: the kept text with `live`.
    virtual WrittenView writeViewState(const std::shared_ptr<IViewModelMap>& live) = 0;
    /// While open: runs `install` (which puts the loaded circuit and map in place) and then reads
    /// the view archive and shows its circuit, both in one call where the view is used, so that
    /// nothing sees the new circuit with the old view. Closed meanwhile: `install`, and the text
    /// is kept. The caller waits a moment at most: `install` has run when this returns (on the
    /// caller's thread when the editor's is busy; after the editor's view under way, if that takes
    /// long, when it is done), and the view follows when the editor is free; saves meanwhile write
    /// the loaded text. The moment counts from `began`, when the host's call began: reading the
    /// state took part of it. `install` owns what it uses.
    virtual void readViewState(const std::string& text, int version, const std::function<void()>& install,
                               std::chrono::steady_clock::time_point began) = 0;
    /// Any thread, without waiting: a host's call failed; the editor's status says `text` (while
    /// closed, from its next opening on). No box: the host's thread would wait for the user.
    virtual void showHostCallFailure(const std::string& text) = 0;
};

}  // namespace gwl::processing
