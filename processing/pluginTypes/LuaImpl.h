// A plug-in written in Lua: a script file (".lua", optionally followed by "////" and key=value
// arguments) whose global tables describe it (`gpConfig`, `gpParameterSetup`) and whose global
// functions are called for audio, MIDI, audio set-up, saving and loading (`lcProcess`,
// `lcProcessMidi`, `lcSetAudioConfig`, `lcInit`, `lcOnSave`, `lcOnLoad`). The script reaches its
// plug-in as `gwl.plug` and calls the host functions of LuaImplBase on it; the rest of `gwl` is
// the reduced set of script functions of the host plug-in object's script controller, bound to
// this plug-in's state, lock and log. Each instance owns its Lua state and keeps a log of its own.
//
// A script is outside input. Every entry into the state is a protected call under a deadline
// (LuaState.h): a script that fails or runs too long fails its callback, which is logged once and
// clears the valid bit, so audio and MIDI callbacks are no longer called and the node outputs
// silence until a reload succeeds. Nothing a script does reaches the host as an exception from
// `process` or `processMidi`.
//
// Threads: the main lock (recursive, timed) serialises every entry into the state. The audio
// thread never waits for it: when another thread holds it (a load, a reload, a parameter listener,
// a chunk), `process` leaves the block silent and `processMidi` keeps the events for the next
// call that gets the lock. The log has a lock of its own. Flags and channel counts are atomic, and
// what `getPluginInfo` reads is copied under a small lock, so the node may ask at any time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "com/events/ListenerList.h"
#include "processing/pluginTypes/APluginImpl.h"
#include "processing/pluginTypes/LuaImplBase.h"
#include "tarsel/dsp/MidiEvents.h"
#include "tarsel/lua/LuaState.h"
#include "tarsel/lua/LuaTable.h"

namespace processing::testkit {
struct LuaBudgets;
}  // namespace processing::testkit

namespace gwl::processing {

class LuaImpl : public LuaImplBase, public APluginImpl {
public:
    /// Callback bits of the callback mask.
    enum Callback : std::uint32_t {
        Process = 0x01,
        ProcessMidi = 0x02,
        SetAudioConfig = 0x04,
        Init = 0x08,
        OnSave = 0x10,
        OnLoad = 0x20,
    };
    /// Bits of the state flags.
    enum StateFlag : std::uint32_t { Valid = 1, ReloadRefused = 2 };

    /// Time a script may run in one audio-thread callback, and in any other entry.
    static constexpr std::chrono::milliseconds defaultAudioCallbackBudget{50};
    static constexpr std::chrono::milliseconds defaultCallbackBudget{10'000};
    static constexpr std::size_t maxChannels = 64;
    /// What a script may hand the host. The host's memory is not covered by the script's own
    /// limit: a log message is cut at maxLogLineBytes and the log drops its oldest lines beyond
    /// maxLogBytes; the persisted user data holds at most maxPersistedBytes (keys and values);
    /// gpParameterSetup may name at most maxParameters parameters with names of at most
    /// maxParameterNameBytes; at most maxParameterEntries names may have parameters or listeners.
    static constexpr std::size_t maxLogLineBytes = std::size_t{64} * 1024;
    static constexpr std::size_t maxLogBytes = std::size_t{1024} * 1024;
    static constexpr std::size_t maxPersistedBytes = std::size_t{16} * 1024 * 1024;
    static constexpr std::size_t maxParameters = 1024;
    static constexpr std::size_t maxParameterNameBytes = 256;
    static constexpr std::size_t maxParameterEntries = 4096;

    /// What the editor window of a script plug-in offers the plug-in: a sink for log lines and
    /// the reload action.
    class IScriptEditor {
    public:
        virtual ~IScriptEditor() = default;
        /// Takes one log line; may be called on any thread, the audio thread included.
        virtual void appendLog(const std::string& line) = 0;
        virtual void setReloadAction(std::function<void()> action) = 0;
    };
    using EditorCreator = std::function<std::shared_ptr<IScriptEditor>(const std::shared_ptr<IEditorWindow>& parent,
                                                                       int width, int height)>;
    /// Set by the GUI at start; without it, opening the editor only announces its size.
    static void setEditorCreator(EditorCreator creator);

    /// Parses the location, makes the object and loads the script. A path that does not exist
    /// sets the error text "<path> not found"; every other failure goes to the log.
    static std::shared_ptr<LuaImpl> create(const std::shared_ptr<IHostInfo>& hostInfo, ParameterList* parameterList,
                                           const std::string& location);
    LuaImpl(const std::shared_ptr<IHostInfo>& hostInfo, const std::string& scriptPath, ParameterList* parameterList);
    ~LuaImpl() override;

    /// The script path of `location`; its arguments (after "////") into `arguments`, all or none.
    static std::string parseLocation(const std::string& location, std::map<std::string, std::string>& arguments);

    /// (Re)builds the state and reads the configuration; failures go to the log.
    void load();
    /// The editor's reload: drops the state and loads again; refused for good once a reload
    /// changed the channel counts or the number of parameters.
    void reload();

    // ---- APluginImpl ----
    void setAudioConfig() override;
    void suspend() override {}
    void resume() override;
    void open() override {}
    void close() override;
    std::int32_t numInputs() override;
    std::int32_t numOutputs() override;
    bool hasEditor() override { return true; }
    void openEditor(const std::shared_ptr<IEditorWindow>& window) override;
    void closeEditor(const std::shared_ptr<IEditorWindow>& window) override;
    void idle() override {}
    bool isValid() override;
    std::int32_t numPrograms() override { return 0; }
    std::string programName(std::int32_t) override { return ""; }
    void setProgram(std::int32_t) override {}
    std::int32_t getProgram() override { return 0; }
    bool canReceiveMidi() override { return true; }
    void processMidi(tarsel::dsp::IMidiEvents* events) override;
    std::int64_t getInitialDelay() override { return 0; }
    void getPluginInfo(::processing::PluginInfo& info) override;
    void process(float** inputs, float** outputs, std::int32_t frames) override;
    Chunk getChunk() override;
    void setChunk(std::uint64_t size, void* data) override;
    bool isScript() override { return true; }
    /// Runs the text as Lua code; ExecutionFailed with Lua's message when it fails.
    std::string execute(const std::string& text) override;

    // ---- log ----
    void addLogLine(const std::string& text);
    void logInfo(const std::string& message) { addLogLine("[INFO] " + message); }
    void logWarning(const std::string& message) { addLogLine("[WARNING] " + message); }
    void logError(const std::string& message) { addLogLine("[ERROR] " + message); }
    void logTrace(const std::string& message) { addLogLine("[TRACE] " + message); }
    void logTagged(const std::string& tag, const std::string& message) { addLogLine("[" + tag + "] " + message); }
    /// A copy of the stored lines, oldest first.
    std::vector<std::string> getLogLines();

    // ---- services for the script controller ----
    /// The main lock as a shared handle, taken within 30 s (DeadLockException
    /// "PluginScriptCtrl: deadlock exception").
    std::shared_ptr<void> lockForScript();
    void reportScriptError(const std::string& message) { logError(message); }

    // ---- what the node, the editor and tests read ----
    std::uint32_t getStateFlags() const { return stateFlags.load(); }
    std::uint32_t getCallbackMask() const { return callbackMask.load(); }
    std::string getPluginName();
    std::string getScriptPath() const { return scriptPath; }
    /// The state (null after close); enter it only under the main lock.
    lua_State* getLuaState() { return luaState.get(); }
    std::recursive_timed_mutex& getMainLock() { return mainLock; }
    /// Blocks the audio thread skipped because another thread was in the script.
    std::uint64_t getSkippedBlocks() const { return skippedBlocks.load(); }

    // ---- host functions (LuaImplBase) ----
    void log(lua_State* L) override;
    void logWarn(lua_State* L) override;
    void logErr(lua_State* L) override;
    void logTrace(lua_State* L) override;
    void sendMidi(lua_State* L) override;
    tarsel::lua::LuaSequenceEx<float> getChannel(lua_State* L, std::int32_t channel) override;
    std::pair<Samples, Samples> fft(lua_State* L) override;
    void setChannel(lua_State* L) override;
    double getSamplePos(lua_State* L) override;
    double getBarStartPos(lua_State* L) override;
    double getPpqPos(lua_State* L) override;
    std::int32_t getTimeSigNumerator(lua_State* L) override;
    std::int32_t getTimeSigDenominator(lua_State* L) override;
    double getTempo(lua_State* L) override;
    bool transportIsPlaying(lua_State* L) override;
    void setParameterValue(lua_State* L, const std::string& name, float value) override;
    void setParameterDisplay(lua_State* L, const std::string& name, const std::string& display) override;
    float getParameterValue(lua_State* L, const std::string& name) override;
    std::string getParameterDisplay(lua_State* L, const std::string& name) override;
    void addParameterListener(lua_State* L, const std::string& name, const std::string& function) override;
    void removeParameterListener(lua_State* L, const std::string& name, const std::string& function) override;
    Loki::NullType getPersistUserData(lua_State* L, const std::string& key) override;
    void setPersistUserData(lua_State* L) override;

private:
    using Parameter = ::processing::parameter::Parameter;
    struct ParameterEntry {
        std::shared_ptr<Parameter> parameter;
        com::events::ValueChangedConnection connection;
        std::unordered_set<std::string> listeners;
        /// The value the script last saw (gpParameterSetup, listeners).
        float delivered = 0.0f;
    };
    struct ProcessingContext {
        std::uint64_t frames = 0;
        float** inputs = nullptr;
        float** outputs = nullptr;
    };

    void logMessage(lua_State* L, void (LuaImpl::*writer)(const std::string&));
    void bindEnvironment(lua_State* L);
    void registerScriptFunctions(lua_State* L, IHostInfo& info);
    void publishArgs(lua_State* L);
    void readConfiguration(lua_State* L);
    void detectCallbacks(lua_State* L);
    void readChannelConfig();
    void setupParameters(lua_State* L);
    void callInit();
    void dropState();
    void onParameterChanged(const std::string& name, float value);
    void updateParameterTable(const std::string& name, float value);
    void deliverMidi(const tarsel::dsp::IMidiEvents* first, const tarsel::dsp::IMidiEvents* second);
    void callbackFailed(const char* name, const std::string* luaText, bool textAlone);
    ParameterEntry& findParameter(const std::string& name);
    /// Calls the global function `name` under the deadline; false when `skipMissing` and it is
    /// no function. NoFunction or ExecutionFailed otherwise.
    bool callGlobal(const char* name, int (*pushArguments)(lua_State*, const void*), const void* arguments,
                    std::chrono::nanoseconds budget, bool skipMissing = false,
                    tarsel::lua::ScriptDeadline::Kind kind = tarsel::lua::ScriptDeadline::ordinary);
    void callListeners(const std::string& name, float value, bool realTime);
    void deliverParameterChanges();
    void bindPrint(lua_State* L);

    std::map<std::string, std::string> arguments;
    std::recursive_timed_mutex logLock;
    std::deque<std::string> logLines;
    std::size_t logBytes = 0;               // guarded by the log lock
    std::shared_ptr<IScriptEditor> editor;  // guarded by the log lock
    std::multimap<std::string, std::string> persistedUserData;
    std::size_t persistedBytes = 0;
    std::string chunkBuffer;
    std::unordered_map<std::string, ParameterEntry> parameterTable;
    std::shared_ptr<lua_State> luaState;
    std::string scriptPath;
    tarsel::lua::LuaMap<std::string, std::string> configuration;
    std::recursive_timed_mutex mainLock;
    std::atomic<std::uint32_t> callbackMask{0};
    std::atomic<std::uint32_t> stateFlags{0};
    std::atomic<std::uint64_t> numInChannels{0};
    std::atomic<std::uint64_t> numOutChannels{0};
    ProcessingContext context;
    /// Set by the audio thread when a parameter change waits for delivery.
    std::atomic<bool> parameterChangesPending{false};
    std::string deliveryName;  // reserved for the longest name
    /// Whether a load has run: the first one finds the parameters a saved state restored.
    bool loadedBefore = false;

    // Copies for readers outside the main lock.
    std::mutex infoLock;
    std::string pluginName;
    std::string author;
    std::atomic<bool> typeAccepted{false};

    // MIDI the audio thread could not hand over while another thread was in the script.
    std::mutex deferredLock;
    tarsel::dsp::DefaultMidiEvents deferredMidi;
    std::atomic<bool> deferredDropReported{false};
    std::atomic<std::uint64_t> skippedBlocks{0};
    // sendMidi's list and byte buffer, kept from call to call so that the audio thread reuses them.
    tarsel::dsp::DefaultMidiEvents midiOut;
    std::vector<unsigned char> midiBytes;
    int midiOutDepth = 0;
};

/// The budgets a script runs under and whether its state checks them. The plug-in keeps the
/// defaults; the test rigs shorten the budgets and benchmarks turn the checks off to measure them
/// (processing/testing/LuaTestKit.h), for the scripts loaded afterwards.
class LuaBudgets {
public:
    static std::chrono::milliseconds audioCallback() {
        return chosen(audioMilliseconds, LuaImpl::defaultAudioCallbackBudget);
    }
    static std::chrono::milliseconds otherCallback() {
        return chosen(otherMilliseconds, LuaImpl::defaultCallbackBudget);
    }
    static bool deadlinesChecked() { return checked.load(std::memory_order_relaxed); }

private:
    friend struct ::processing::testkit::LuaBudgets;
    static std::chrono::milliseconds chosen(const std::atomic<long long>& set, std::chrono::milliseconds otherwise) {
        const long long value = set.load(std::memory_order_relaxed);
        return value > 0 ? std::chrono::milliseconds(value) : otherwise;
    }
    static inline std::atomic<long long> audioMilliseconds{0};  // 0: the default
    static inline std::atomic<long long> otherMilliseconds{0};
    static inline std::atomic<bool> checked{true};
};

/// Makes Lua scripts plug-ins: the plug-in factory's creator for ".lua" locations and the model
/// factory's creator of "lua.Plugin" nodes. Once per process.
void registerLuaPlugin();

}  // namespace gwl::processing
