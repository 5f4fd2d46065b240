#include "OS_Specific/linux/processing/OS_VSTPlugin2x.h"

#include <dlfcn.h>
#include <elf.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>

#include "com/kexError/KEXError.h"
#include "processing/pluginTypes/HostedCodeGate.h"
#include "processing/pluginTypes/VstHostCallback.h"
#include "com/kexError/DeadlockPolicy.h"
#include "tarsel/com/TypeName.h"

namespace processing {

namespace {

intptr_t nullDispatcher(AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }
void nullProcess(AEffect*, float**, float**, int32_t) {}
void nullProcessDouble(AEffect*, double**, double**, int32_t) {}
void nullSetParameter(AEffect*, int32_t, float) {}
float nullGetParameter(AEffect*, int32_t) { return 0.0f; }

AEffect makeNullEffect() {
    AEffect effect{};
    effect.magic = kEffectMagic;
    effect.dispatcher = nullDispatcher;
    effect.process = nullProcess;
    effect.setParameter = nullSetParameter;
    effect.getParameter = nullGetParameter;
    effect.processReplacing = nullProcess;
    effect.processDoubleReplacing = nullProcessDouble;
    return effect;
}

// The load lock. A plug-in whose entry never returns keeps it for good; a caller that gave up on
// that load (the scan, at its deadline) hands it on with `abandon`, and the stuck thread's own
// release, should it ever come, then releases nothing.
class LoadGate {
public:
    bool try_lock() {
        std::lock_guard<std::mutex> guard(state);
        return take();
    }
    bool try_lock_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> guard(state);
        return freed.wait_until(guard, deadline, [this] { return holder == std::thread::id(); }) && take();
    }
    void unlock() {
        std::lock_guard<std::mutex> guard(state);
        if (holder != std::this_thread::get_id()) return;
        holder = std::thread::id();
        freed.notify_one();
    }
    bool abandon(std::thread::id thread) {
        std::lock_guard<std::mutex> guard(state);
        if (thread == std::thread::id() || holder != thread) return false;
        holder = std::thread::id();
        freed.notify_one();
        return true;
    }

private:
    bool take() {
        if (holder != std::thread::id()) return false;
        holder = std::this_thread::get_id();
        return true;
    }

    std::mutex state;
    std::condition_variable freed;
    std::thread::id holder;
};

LoadGate& pluginLoadLock() {
    static LoadGate lock;
    return lock;
}

// This process's ELF class and machine: a plug-in must match both to run in it.
#if defined(__x86_64__)
constexpr unsigned char ownClass = ELFCLASS64;
constexpr std::uint16_t ownMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned char ownClass = ELFCLASS64;
constexpr std::uint16_t ownMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned char ownClass = ELFCLASS32;
constexpr std::uint16_t ownMachine = EM_386;
#else
#error "Unknown processor architecture for the plug-in architecture check"
#endif

// Sets the load context for the entry call and clears it again however the call ends.
class LoadScope {
public:
    LoadScope(std::int32_t shellId, const OS_VSTPlugNode2x::LoadContext& context) : ctx(pluginLoadContext()) {
        ctx.shellId.store(shellId);
        ctx.outerHost.store(context.outerHost);
        ctx.outerEffect.store(context.outerEffect);
        ctx.sampleRate.store(context.sampleRate);
        ctx.blockSize.store(context.blockSize);
        ctx.loader.store(std::this_thread::get_id());
        ctx.loading.store(true, std::memory_order_release);
    }
    ~LoadScope() {
        // A load given up on may end long after another load took over the context.
        if (ctx.loader.load() != std::this_thread::get_id()) return;
        ctx.loading.store(false, std::memory_order_release);
        ctx.loader.store(std::thread::id());
        ctx.outerHost.store(nullptr);
        ctx.outerEffect.store(nullptr);
        ctx.sampleRate.store(0.0f);
        ctx.blockSize.store(0);
        ctx.shellId.store(0);
    }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

private:
    PluginLoadContext& ctx;
};

}  // namespace

AEffect& nullEffect() {
    static AEffect effect = makeNullEffect();
    return effect;
}

PluginLoadContext& pluginLoadContext() {
    static PluginLoadContext context;
    return context;
}

OS_VSTPlugNode2x::OS_VSTPlugNode2x(const std::string& location) : loadLocation(location) {}

OS_VSTPlugNode2x::~OS_VSTPlugNode2x() = default;

bool OS_VSTPlugNode2x::load(const LoadContext& context) {
    if (loadLocation.empty()) {
        effect = &nullEffect();
        return false;
    }
    auto [file, id] = tarsel::com::splitIndexedName(loadLocation);
    path = file;
    shellId = id;
    // Opening a named pipe or a device waits for whoever is at the other end: only a regular
    // file can be a plug-in.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        std::cerr << "Err " << path << ": no plug-in file (missing, or not a regular file)" << std::endl;
        effect = &nullEffect();
        return false;
    }
    checkArchitecture(path);
    {
        TARSEL_TIMED_LOCK(guard, pluginLoadLock(), tarsel::com::lockTimeouts::oneSecond, ::com::LockFailure::Plugin);
        LoadScope scope(shellId, context);
        effect = loadModule(path);
    }
    if (effect) return true;
    effect = &nullEffect();
    void* failed = module;
    module = nullptr;
    unloadModule(failed);
    return false;
}

bool OS_VSTPlugNode2x::abandonLoadOf(std::thread::id thread) { return pluginLoadLock().abandon(thread); }

bool OS_VSTPlugNode2x::unload() {
    try {
        void* loaded = module;
        module = nullptr;
        unloadModule(loaded);
        return true;
    } catch (...) {
        return false;
    }
}

void OS_VSTPlugNode2x::unloadModule(void* module) {
    // At the exit the module has run its own end already: it stays as it is.
    if (!module || gwl::processing::hostedCode::isExiting()) return;
    if (dlclose(module) != 0) KEX_THROW(com::kexError::DllError, "dll unload failed.");
}

void OS_VSTPlugNode2x::checkArchitecture(const std::string& path) {
    unsigned char header[64] = {};
    {
        std::ifstream file(path, std::ios::binary);
        if (!file) return;
        file.read(reinterpret_cast<char*>(header), sizeof(header));
        if (file.gcount() < static_cast<std::streamsize>(sizeof(Elf32_Ehdr))) return;
    }
    if (std::memcmp(header, ELFMAG, SELFMAG) != 0) return;
    const unsigned char elfClass = header[EI_CLASS];
    // e_machine sits at the same offset in both classes, in the file's byte order.
    const std::uint16_t machine = header[EI_DATA] == ELFDATA2MSB
                                      ? static_cast<std::uint16_t>((header[18] << 8) | header[19])
                                      : static_cast<std::uint16_t>(header[18] | (header[19] << 8));
    if (elfClass != ownClass || machine != ownMachine) TARSEL_THROW(PluginArchitectureMissmatch, "arch missmatch");
}

AEffect* OS_VSTPlugNode2x::loadModule(const std::string& file) {
    module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* error = module ? nullptr : dlerror();
    // The module's exit handlers (and its libraries') came now: the gate's must run before them.
    if (module) gwl::processing::hostedCode::watchExit();
    // Hosts read a plug-in's standard output as its own: what a failed load says goes to
    // standard error, and a load that worked says nothing.
    if (error) std::cerr << "Err " << error << std::endl;
    if (!module) return nullptr;
    AEffect* result = nullptr;
    try {
        result = callPluginEntry(module);
    } catch (...) {
        result = nullptr;
    }
    if (result && result->magic != kEffectMagic) result = nullptr;
    return result;
}

AEffect* OS_VSTPlugNode2x::callPluginEntry(void* module) {
    void* entry = dlsym(module, "VSTPluginMain");
    if (!entry) entry = dlsym(module, "main");
    if (!entry) return nullptr;
    auto* main = reinterpret_cast<VstPluginMainProc>(entry);
    const gwl::processing::hostedCode::Passage passage;
    return passage.open() ? main(vstHostCallback) : nullptr;
}

}  // namespace processing
