// The saved state of a plug-in object: one text archive of the host-info adapter (whose class
// version is the state's version), the graph, the view state and the view-model map, and the
// scripts' persistent data. A load builds everything into locals first and replaces the running
// state only when the whole archive was read: a failed load leaves the instance as it was.
#include <chrono>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

#include "com/kexError/DeadlockPolicy.h"
#include "com/kexError/KEXError.h"
#include "processing/BoundedArchiveInput.h"
#include "processing/CheckedTextIArchive.h"
#include "processing/ChunkBuffer.h"
#include "processing/Graph.h"
#include "processing/GraphRunningCapture.h"
#include "processing/GridwellPlug.h"
#include "processing/HostInfoAdapter.h"
#include "processing/IModelController.h"
#include "processing/IPlugEditor.h"
#include "processing/IViewModelMap.h"
#include "processing/Janitor.h"
#include "processing/ModelArchiveTypes.h"
#include "processing/ModelController.h"
#include "processing/StateTrailer.h"
#include "processing/ViewModelMap.h"
#include "platform/vst2/AEffEditor.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"

namespace gwl::processing {

namespace pp = ::processing;

namespace {

/// The version found in a state that was read as another version.
struct LegacyArchive {
    int version;
};

using ScriptPairs = std::vector<std::pair<std::string, std::string>>;

// What the host gets for a state that wrote nothing.
char emptyChunk[1] = {0};

// Whether anything but white space follows in the archive's text: states of older builds end
// after the scripts' data.
bool hasMoreText(std::istream& stream) {
    stream >> std::ws;
    const bool more = stream.good() && stream.peek() != std::char_traits<char>::eof();
    stream.clear(stream.rdstate() & ~std::ios::eofbit);
    return more;
}

}  // namespace

/// Everything a load reads, before any of it replaces the running state.
struct GridwellPlug::LoadedState {
    std::shared_ptr<IHostInfo> hostInfo;
    std::shared_ptr<pp::Graph> graph;
    std::string viewText;
    std::shared_ptr<IViewModelMap> viewModelMap;
    bool hasScriptData = false;
    IScriptCtrl::Pairs scriptData;  // in the stored order
    int viewTextVersion = 0;        // the version the view text was written with
};

IPlugEditor* GridwellPlug::editorState() { return host ? dynamic_cast<IPlugEditor*>(host->getEditor()) : nullptr; }

void GridwellPlug::showError(const std::string& text) {
    // The host's thread never waits for a person: one line for the developer, the status for the
    // musician.
    std::cerr << ("Gridwell: " + text + "\n") << std::flush;
    if (IPlugEditor* editor = editorState()) editor->showHostCallFailure(text);
}

// ---------------------------------------------------------------------------------------------
// Writing.

namespace {
/// The state's text as the host gets it, into `bytes` (cleared first; its room is kept).
void writeChunkText(GridwellPlug& plug, ChunkBuffer& bytes) {
    if (!plug.isOpened()) plug.open();
    bytes.clear();
    std::ostream text(&bytes);
    plug.saveState(text);
    // The trailer lets a reader find damage before the archive library reads a byte.
    if (!bytes.empty()) bytes.append(StateTrailer::make(bytes.view()));
}
}  // namespace

std::string GridwellPlug::getChunkText() {
    try {
        ChunkBuffer bytes;
        writeChunkText(*this, bytes);
        return std::string(bytes.view());
    } catch (const std::exception& e) {
        showError(std::string("serialization gridwell: FAILED, ") + e.what());
    } catch (...) {
        showError("serialization failed: unkown reason.");
    }
    return {};
}

std::int32_t GridwellPlug::getChunk(void** data) {
    if (!data) return 0;
    try {
        // The host's bytes of the last call are given up now: the state is written over them.
        writeChunkText(*this, chunk);
        if (chunk.empty()) {
            *data = emptyChunk;
            return 1;
        }
        if (chunk.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw std::length_error("the state is larger than a chunk can be");
        *data = chunk.data();
        return static_cast<std::int32_t>(chunk.size());
    } catch (const std::exception& e) {
        showError(std::string("serialization gridwell: FAILED, ") + e.what());
    } catch (...) {
        showError("serialization failed: unkown reason.");
    }
    return 0;
}

void GridwellPlug::saveState(std::ostream& stream) {
    // What the editor writes is made first: it may need the GUI thread, which may be waiting to
    // edit the graph.
    EditorState editor = prepareEditorState();
    boost::archive::text_oarchive ar(stream);
    ar.register_type<HostInfoAdapter>();
    registerModelTypes(ar, stateVersion);
    const std::shared_ptr<IHostInfo> info = hostInfo.load();
    const std::shared_ptr<pp::Graph> current = graph.load();
    // The graph is written inside an edit session: no edit is made meanwhile, so the map's model
    // objects name the graph's objects as they are. What the blocks change (parameter values,
    // fades, counters, envelopes) is copied at one block boundary and written from the copies
    // while blocks go on, so the state is the one the circuit had between two blocks. When an
    // object cannot copy its state, no block runs while the graph is written.
    const std::shared_ptr<pp::Graph::Janitor> session =
        current ? current->getJanitor(pp::Graph::SessionUse::read) : nullptr;
    std::unique_ptr<pp::Graph::RunningCapture> capture;
    if (session) {
        capture = session->captureRunningState();
        if (!capture) session->holdProcessing();
    }
    const pp::RunningState::CapturedWriting writing(capture != nullptr, capture.get());
    ar << info;
    ar << current;
    saveEditorState(ar, editor);
    // The scripts' pairs; saving never makes a controller.
    ScriptPairs pairs;
    if (const std::shared_ptr<IScriptCtrl> controller = findScriptCtrl()) {
        pairs = controller->getPersistPairs();
    } else {
        TARSEL_TIMED_LOCK(guard, scriptCtrlLock, tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        pairs = scriptData;
    }
    ar << pairs;
    // The view text goes into the state as it was kept: one kept from an older state was written
    // with that state's view classes and is read with them again. Readers that do not know this
    // field stop before it.
    const int viewVersion = editor.version >= 0 ? editor.version : viewTextVersion();
    ar << viewVersion;
}

int GridwellPlug::viewTextVersion() {
    IPlugEditor* editor = editorState();
    if (!editor || editor->isEditorOpen() || editor->getKeptViewState().empty()) return stateVersion;
    const int kept = editor->getKeptViewStateVersion();
    return kept >= 0 && kept <= stateVersion ? kept : stateVersion;
}

GridwellPlug::EditorState GridwellPlug::prepareEditorState() {
    IPlugEditor* editor = editorState();
    if (!editor) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "editor == NULL");
    const std::shared_ptr<IViewModelMap> live = viewModelMap.load();
    EditorState prepared{{}, live};
    if (editor->isEditorOpen()) {
        // The open editor copies the map where it writes the view, at the same moment: the live
        // map, which the GUI thread changes meanwhile, stays open and unchanged.
        WrittenView written = editor->writeViewState(live);
        prepared.text = std::move(written.text);
        prepared.map = std::move(written.map);
        prepared.version = written.version;
    } else {
        prepared.text = editor->getKeptViewState();
    }
    return prepared;
}

void GridwellPlug::saveEditorState(boost::archive::text_oarchive& ar, const EditorState& editor) {
    registerViewTypes(ar, stateVersion);
    registerViewModelMap(ar);
    ar << editor.text;
    const std::shared_ptr<IViewModelMap> written = editor.map;
    ar << written;
}

// ---------------------------------------------------------------------------------------------
// Reading.

std::int32_t GridwellPlug::setChunk(const void* data, std::int32_t size, int expected) {
    try {
        if (!opened) open();
        if (size <= 0 || !data) return 0;
        // A chunk with a trailer that does not match is refused before anything is read.
        const std::string_view archive =
            StateTrailer::archiveText(static_cast<const char*>(data), static_cast<std::size_t>(size));
        BoundedArchiveInput stream(archive);
        loadState(stream, expected);
        return size;
    } catch (const LegacyArchive& legacy) {
        if (legacy.version == expected) {
            showError("unhandled version exception");
            return 0;
        }
        return setChunk(data, size, legacy.version);
    } catch (const std::exception& e) {
        showError(std::string("serialization failed:") + e.what());
    } catch (...) {
        showError("serialization failed: unkown reason.");
    }
    return 0;
}

void GridwellPlug::loadState(std::istream& stream, int version) {
    const auto began = std::chrono::steady_clock::now();
    LoadedState loaded;
    readState(stream, version, loaded);
    // The pairs go to the controller, made now when there is none yet (before anything is
    // replaced: a controller that cannot be made fails the load).
    const std::shared_ptr<IScriptCtrl> scripts = loaded.hasScriptData ? getScriptCtrl() : nullptr;

    // Everything was read: the new state replaces the running one at once. The old graph and
    // adapter go after the plug lock is let go. While the editor is open this happens where the
    // editor uses the circuit, together with the new view: its scripts and actions never meet the
    // new circuit and map with the old view.
    auto state = std::make_shared<LoadedState>(std::move(loaded));
    auto install = [this, state] {
        std::shared_ptr<IHostInfo> oldInfo;
        std::shared_ptr<pp::Graph> oldGraph;
        std::shared_ptr<IViewModelMap> oldMap;
        std::shared_ptr<IModelController> oldController;
        // The loaded circuit gets a controller of its own: one that a view of the old circuit still
        // holds edits the old graph, never the loaded one.
        const std::shared_ptr<ModelController> controller = ModelController::create();
        controller->setGraph(state->graph);
        {
            TARSEL_TIMED_LOCK(plugLock, lock, tarsel::com::lockTimeouts::tenSeconds, ::com::LockFailure::Plugin);
            oldInfo = hostInfo.exchange(state->hostInfo);
            oldGraph = graph.exchange(state->graph);
            oldMap =
                viewModelMap.exchange(state->viewModelMap ? state->viewModelMap : std::make_shared<ViewModelMap>());
            oldController = modelController.exchange(controller);
        }
        watchEdits(state->graph);
    };
    if (scripts) {
        scripts->setPersistPairs(state->scriptData);
    } else if (state->hasScriptData) {
        TARSEL_TIMED_LOCK(guard, scriptCtrlLock, tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        scriptData = state->scriptData;
    }
    // The editor decides, where it makes its views, whether the loaded view is shown now or kept
    // for its next opening: an opening under way never meets the new circuit with the old text.
    if (IPlugEditor* editor = editorState()) {
        editor->readViewState(state->viewText, state->viewTextVersion, install, began);
        return;
    }
    install();
}

void GridwellPlug::readState(std::istream& stream, int version, LoadedState& loaded) {
    CheckedTextIArchive ar(stream);
    ar.register_type<HostInfoAdapter>();
    registerModelTypes(ar, version);
    ar >> loaded.hostInfo;
    auto adapter = std::dynamic_pointer_cast<HostInfoAdapter>(loaded.hostInfo);
    if (!adapter) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "GridwellPlug: serialization failed.");
    if (adapter->version != version) throw LegacyArchive{adapter->version};
    adapter->plug = this;

    ar >> loaded.graph;
    if (!loaded.graph)
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "GridwellPlug: serialization failed.");
    connectGraphDelayListener(loaded.graph, loaded.hostInfo);
    loadEditorState(ar, version, loaded);
    {
        auto janitor = loaded.graph->getJanitor();
        if (sampleRate.load() != 0.0f && blockSize.load() != 0) janitor->updateAudioSetup();
        connectHostParameterListeners(loaded.graph, loaded.hostInfo);
        if (version > 0) {
            ar >> loaded.scriptData;
            loaded.hasScriptData = true;
        }
        loaded.viewTextVersion = version;
        if (version == stateVersion && hasMoreText(stream)) {
            int viewVersion = -1;
            ar >> viewVersion;
            if (viewVersion < 0 || viewVersion > stateVersion)
                KEX_THROW(com::kexError::SerializationError,
                          "damaged view version in the saved state: " + std::to_string(viewVersion));
            loaded.viewTextVersion = viewVersion;
        }
    }
}

void GridwellPlug::loadEditorState(boost::archive::text_iarchive& ar, int version, LoadedState& loaded) {
    if (!editorState()) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "editor == NULL");
    registerViewTypes(ar, version);
    registerViewModelMap(ar);
    ar >> loaded.viewText;
    ar >> loaded.viewModelMap;
}

}  // namespace gwl::processing
