// Loading the shared object of a VST 2.x plug-in into the process, obtaining its effect through
// the plug-in's entry function, and unloading it again.
//
// Every load of the process runs under one guarded lock (1 s), so at most one entry function runs
// at a time; while it runs, the load context tells the host callback which sub-plug-in of a shell
// is wanted and where the outer host is. A file built for another processor architecture (or word
// size) is refused before it is loaded: the plug-in factory answers that by bridging it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "platform/vst2/Vst2Abi.h"
#include "tarsel/com/Exception.h"

namespace processing {

/// A plug-in file for another processor architecture than this process's.
struct PluginArchitectureMissmatch : tarsel::com::exceptions::IllegalStateException {
    using IllegalStateException::IllegalStateException;
};

/// The one stand-by effect of the process: it stands for a plug-in that could not be loaded.
/// Its dispatcher answers 0, its processing and parameter functions do nothing, every count is 0.
AEffect& nullEffect();

/// What the host callback knows about the load in progress. Set only by the loading thread while
/// it holds the load lock and a plug-in's entry function runs.
struct PluginLoadContext {
    /// True while an entry function runs (with or without an outer host).
    std::atomic<bool> loading{false};
    /// The thread that runs the entry: requests of other plug-ins on other threads in that moment
    /// are no part of the load.
    std::atomic<std::thread::id> loader{};
    std::atomic<audioMasterCallback> outerHost{nullptr};
    std::atomic<AEffect*> outerEffect{nullptr};
    /// The sub-plug-in the shell's entry should create (0: none chosen).
    std::atomic<std::int32_t> shellId{0};
    /// What the plug-in will run at, for an entry that asks (0: not known).
    std::atomic<float> sampleRate{0.0f};
    std::atomic<std::int32_t> blockSize{0};

    /// Whether a request made now on this thread belongs to the load.
    bool isLoadRequest() const {
        return loading.load(std::memory_order_acquire) &&
               loader.load(std::memory_order_acquire) == std::this_thread::get_id();
    }
};

PluginLoadContext& pluginLoadContext();

class OS_VSTPlugNode2x {
public:
    /// What the load context tells the host callback while the entry runs: the outer host's
    /// callback and the outer plug-in's effect, and the sample rate and block size the plug-in
    /// will run at (0 when not known).
    struct LoadContext {
        audioMasterCallback outerHost = nullptr;
        AEffect* outerEffect = nullptr;
        float sampleRate = 0.0f;
        std::int32_t blockSize = 0;
    };

    explicit OS_VSTPlugNode2x(const std::string& location);
    /// Frees the location only; unloading is the owner's.
    ~OS_VSTPlugNode2x();
    OS_VSTPlugNode2x(const OS_VSTPlugNode2x&) = delete;
    OS_VSTPlugNode2x& operator=(const OS_VSTPlugNode2x&) = delete;

    /// Loads the plug-in of the location (a path, optionally "@" and a sub-plug-in index). True
    /// when it gave an effect; false with nullEffect otherwise. PluginArchitectureMissmatch for a
    /// file of another architecture (nothing loaded), DeadlockException when another load holds
    /// the lock for more than 1 s, DllError when a failed load cannot be unloaded.
    bool load(const LoadContext& context);
    /// Unloads the module; false when that failed (nothing is thrown).
    bool unload();
    /// Gives up on the load that `thread` runs (an entry that does not return): the load lock
    /// goes to the next load. True when that thread held it.
    static bool abandonLoadOf(std::thread::id thread);

    /// Throws PluginArchitectureMissmatch "arch missmatch" for an ELF file whose class or machine
    /// differs from this process's; anything else (unreadable, too short, not ELF) passes.
    static void checkArchitecture(const std::string& path);
    /// Frees a module (nothing for none); DllError "dll unload failed." when that fails.
    static void unloadModule(void* module);

    AEffect* getEffect() const { return effect; }
    const std::string& getPath() const { return path; }
    std::int32_t getShellId() const { return shellId; }
    bool isNullEffect() const { return effect == &nullEffect(); }

protected:
    /// Drops the effect for the null effect (the owner's step after it released the plug-in).
    void forgetEffect() { effect = &nullEffect(); }
    void* getModule() const { return module; }
    void clearModule() { module = nullptr; }

private:
    AEffect* loadModule(const std::string& file);
    static AEffect* callPluginEntry(void* module);

    void* module = nullptr;
    std::string loadLocation;
    std::string path;
    std::int32_t shellId = 0;
    AEffect* effect = nullptr;
};

}  // namespace processing
