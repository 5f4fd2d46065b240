// Images and texts from files below a home folder: ".png" files are decoded, finished images are
// kept under keys. Names are relative to the home folder and must stay inside it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "tarsel/glint/IResourceManager.h"

namespace tarsel::glint {

class FileResourceManager : public IResourceManager {
public:
    /// The process-wide manager, created on first use and deleted at exit. The plug-in sets its
    /// home folder to the plug-in's folder.
    static FileResourceManager& getInstance();

    FileResourceManager() = default;
    FileResourceManager(const FileResourceManager&) = delete;
    FileResourceManager& operator=(const FileResourceManager&) = delete;
    ~FileResourceManager() override = default;

    /// A lookup in the cache; never touches a file.
    std::shared_ptr<ISurface> getImage(const std::string& key) override;
    /// For a key in the cache: creates the image again from the resource it was loaded from
    /// (the key itself for an image that was registered directly) and replaces the cached one
    /// when that gives an image. A key without entry does nothing.
    void reloadImage(const std::string& key) override;
    /// The file's lines, each followed by a line feed. Throws when nothing exists at the path or
    /// the file cannot be read.
    std::string getText(const std::string& name) override;

    /// Creates the image of `name` and stores it under `key`; false (and nothing stored) when the
    /// kind of file gives no image.
    virtual bool loadImage(const std::string& key, const std::string& name);
    /// Stores the image under the key, inserting or replacing.
    virtual void registerImage(const std::string& key, std::shared_ptr<ISurface> image);
    /// The image of a resource, not stored: ".png" is decoded, ".svg" drawn by the SVG image loader
    /// (refused while none is installed), any other extension gives an empty pointer. Only a
    /// regular file that stays inside the home folder once links are resolved is read.
    /// Subclasses take their images from elsewhere by overriding this.
    virtual std::shared_ptr<ISurface> createImage(const std::string& name);
    /// homeDir + "/" + name. Refuses names that would leave the home folder (absolute names and
    /// ".." components) and names with a NUL byte.
    virtual std::string getPath(const std::string& name);
    /// The number of entries erased (0 or 1).
    virtual std::size_t unregisterImage(const std::string& key);

    void setHomeDir(const std::string& dir) { homeDir = dir; }

    /// Draws the SVG file at a path into an image; the SVG layer installs it.
    using SvgImageLoader = std::function<std::shared_ptr<ISurface>(const std::string& path)>;
    void setSvgImageLoader(SvgImageLoader loader) { svgImageLoader = std::move(loader); }

protected:
    std::unordered_map<std::string, std::shared_ptr<ISurface>> images;
    std::string homeDir;

private:
    // The resource each key was loaded from by loadImage, so that reloadImage reads the same file.
    std::unordered_map<std::string, std::string> sources;
    SvgImageLoader svgImageLoader;

    /// Throws unless the path names a regular file inside the home folder after links.
    void checkReadable(const std::string& path) const;
};

}  // namespace tarsel::glint
