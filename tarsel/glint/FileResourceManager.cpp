/*
 * Turns names relative to a home folder into texts and images, and keeps images under keys.
 * Reading takes two checks: getPath judges the spelling of the name alone, then checkReadable
 * judges what the path leads to on disk. Images and their resource names sit in two maps with the
 * same keys, and reloadImage needs both. The home folder must be set before a name is resolved,
 * and the maps have no lock, so callers must not change them from two threads at once.
 */
#include "tarsel/glint/FileResourceManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <loki/Singleton.h>

#include "tarsel/com/Exception.h"
#include "tarsel/com/FileHandler.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/ISurface.h"

namespace tarsel::glint {
namespace {

using tarsel::com::exceptions::IllegalStateException;

// Something (a file or a folder) is at the path; a status that cannot be read counts as nothing.
bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec) && !ec;
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

// Names come from styles and look-and-feel tables: they must name something below the home
// folder, never a place outside it.
bool staysInside(const std::string& name) {
    // System calls end a path at the first NUL, so the file opened would differ from the name
    // checked here.
    if (name.find('\0') != std::string::npos) return false;
    if (!name.empty() && name.front() == '/') return false;
    std::size_t start = 0;
    // Compares whole components: "a/../b" is refused at its second one, while "a..b" passes. The
    // last component has no slash after it, so `end` is clamped to the size and `start` then moves
    // past it, which ends the loop.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

FileResourceManager& FileResourceManager::getInstance() {
    return Loki::SingletonHolder<FileResourceManager, Loki::CreateUsingNew>::Instance();
}

std::shared_ptr<ISurface> FileResourceManager::getImage(const std::string& key) {
    const auto it = images.find(key);
    return it == images.end() ? nullptr : it->second;
}

void FileResourceManager::reloadImage(const std::string& key) {
    const auto it = images.find(key);
    if (it == images.end()) return;
    const auto source = sources.find(key);
    auto image = createImage(source == sources.end() ? key : source->second);
    // An empty result, or an exception from createImage, leaves the cached image in place.
    if (image) images[key] = std::move(image);
}

void FileResourceManager::checkReadable(const std::string& path) const {
    // A link inside the folder may lead out of it, and a named pipe there would block a read.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path home = fs::weakly_canonical(fs::absolute(homeDir, ec), ec);
    const fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // Compared by component, not by character: with home /r/img, the target /r/img2/a.png differs
    // at "img2", though its text begins with the home path.
    const auto [homeEnd, targetIt] = std::mismatch(home.begin(), home.end(), target.begin(), target.end());
    if (ec || homeEnd != home.end() || !fs::is_regular_file(target, ec))
        TARSEL_THROW(IllegalStateException, "file: " + path + " can not be read.");
}

std::string FileResourceManager::getText(const std::string& name) {
    const std::string path = getPath(name);
    if (!exists(path)) TARSEL_THROW(IllegalStateException, "file" + path + " dosent exists.");
    checkReadable(path);
    std::ifstream in;
    if (!isFolder(path)) in.open(path);
    if (!in.is_open()) TARSEL_THROW(IllegalStateException, "file: " + path + " can not be read.");
    std::string result;
    std::string line;
    while (std::getline(in, line)) {
        result += line;
        result += '\n';
    }
    // Reaching the end of the file also stops getline, but sets only eof and fail; bad tells a
    // read error apart from that.
    if (in.bad()) TARSEL_THROW(IllegalStateException, "file: " + path + " can not be read.");
    return result;
}

bool FileResourceManager::loadImage(const std::string& key, const std::string& name) {
    auto image = createImage(name);
    if (!image) return false;
    registerImage(key, std::move(image));
    // Must follow registerImage, which erases the key's source; otherwise reloadImage would take
    // the key itself as the resource name.
    sources[key] = name;
    return true;
}

void FileResourceManager::registerImage(const std::string& key, std::shared_ptr<ISurface> image) {
    images[key] = std::move(image);
    // An image handed in directly has no file behind it (loadImage records its own afterwards).
    sources.erase(key);
}

std::shared_ptr<ISurface> FileResourceManager::createImage(const std::string& name) {
    const std::string path = getPath(name);
    if (!exists(path)) TARSEL_THROW(IllegalStateException, "file: " + path + " dosent exists.");
    const std::string extension = std::filesystem::path(path).extension().string();
    // The match is case-sensitive, so "a.PNG" gives null. A missing file has already thrown by
    // now, whatever its extension.
    if (extension != ".svg" && extension != ".png") return nullptr;
    checkReadable(path);
    if (extension == ".svg") {
        if (!svgImageLoader) TARSEL_THROW(IllegalStateException, "file: " + path + ": svg images are not available.");
        return svgImageLoader(path);
    }
    if (extension == ".png")
        return CairoGlintFactory::getInstance().createImageSurface(tarsel::com::FileHandler::create(path));
    return nullptr;
}

std::string FileResourceManager::getPath(const std::string& name) {
    // With an empty home folder "a.png" would become "/a.png", at the root of the file system.
    if (homeDir.empty()) TARSEL_THROW(IllegalStateException, "homeDir == NULL");
    if (!staysInside(name)) TARSEL_THROW(IllegalStateException, "resource name refused: " + name);
    return homeDir + "/" + name;
}

std::size_t FileResourceManager::unregisterImage(const std::string& key) {
    sources.erase(key);
    // Holders of the shared pointer keep the image alive after this.
    return images.erase(key);
}

}  // namespace tarsel::glint
