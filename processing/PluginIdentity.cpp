#include "processing/PluginIdentity.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace gwl::processing {

namespace {
// An address inside this shared object.
const char anchor = 0;
}  // namespace

std::string pluginFolderOf(const std::string& modulePath) {
    const std::filesystem::path path(modulePath);
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::is_regular_file(path, error) ? path.parent_path() : path;
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string getPluginFolder() {
    Dl_info info{};
    if (!dladdr(&anchor, &info) || !info.dli_fname) return std::string();
    // The first 2047 characters of the path, as a fixed buffer of 2048 holds them.
    std::string path(info.dli_fname);
    if (path.size() > 2047) path.resize(2047);
    return pluginFolderOf(path);
}

void* getModuleHandle() {
    Dl_info info{};
    if (!dladdr(&anchor, &info)) return nullptr;
    return info.dli_fbase;
}

bool keepModuleLoaded() {
    Dl_info info{};
    if (!dladdr(&anchor, &info) || !info.dli_fname) return false;
    // Marks the loaded file as never to be unmapped; the count this adds is given back at once.
    void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

}  // namespace gwl::processing
