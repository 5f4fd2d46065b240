/*
 * Keeps the two installed window-session factories behind one mutex and makes sessions through
 * them on request.
 */
#include "processing/interprocess/WindowSessionHooks.h"

#include <mutex>

namespace gwl::processing::interprocess {

namespace {

struct Factories {
    std::mutex mutex;  // guards both factories
    WindowSessionHostFactory host;
    RemoteWindowFactory remote;
};

// Built on first use, so it is ready even for callers that run during static initialisation.
Factories& factories() {
    static Factories instance;
    return instance;
}

}  // namespace

void setWindowSessionFactories(WindowSessionHostFactory host, RemoteWindowFactory remote) {
    Factories& f = factories();
    std::lock_guard guard(f.mutex);
    f.host = std::move(host);
    f.remote = std::move(remote);
}

std::shared_ptr<IWindowSessionHost> createWindowSessionHost() {
    WindowSessionHostFactory make;
    {
        Factories& f = factories();
        std::lock_guard guard(f.mutex);
        // Copied under the mutex and called after its release, so a slow factory blocks nobody and
        // one that calls back into these functions does not deadlock.
        make = f.host;
    }
    return make ? make() : nullptr;
}

std::shared_ptr<IEditorWindow> createRemoteWindow(const std::string& name) {
    RemoteWindowFactory make;
    {
        Factories& f = factories();
        std::lock_guard guard(f.mutex);
        make = f.remote;
    }
    return make ? make(name) : nullptr;
}

}  // namespace gwl::processing::interprocess
