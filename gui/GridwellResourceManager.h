// The plug-in's resource manager for the whole GUI module: the bitmap images (node icons, knobs,
// folders, logos, background tiles) come from the PNG files compiled into the plug-in, decoded
// once when an instance is created and shared by every instance and window; everything else
// (texts, files below the plug-in folder) comes from the file resource manager it is built on.
//
// Threads: images are registered on the thread that creates an instance and looked up on the GUI
// thread; after the first instance the only change is the same images registered again.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tarsel/com/EmbeddedResource.h"
#include "tarsel/glint/FileResourceManager.h"
#include "tarsel/glint/Win32IntResourceManager.h"

namespace gwl {

class GridwellResourceManager : public tarsel::glint::FileResourceManager {
public:
    /// The manager of the process, created on first use and deleted at exit.
    static GridwellResourceManager& instance();

    GridwellResourceManager();

    /// Reads the images from `module` and registers every one of them under its name. Also lets
    /// the settings hand the plug-in folder to the file resources as their home folder. Throws
    /// what the module-resource manager throws (a missing or undecodable image).
    void init(tarsel::com::ModuleHandle module);

    /// The embedded image registered under `name`, else the image registered under that name with
    /// `registerImage` (the look and feel names images so); empty when no image has that name.
    std::shared_ptr<tarsel::glint::ISurface> getImage(const std::string& name) override;

private:
    friend void registerEmbeddedImage(const std::string& name, int id);

    tarsel::glint::Win32IntResourceManager* resources;  // the process's module resources
};

/// Calls `registerImage` once per embedded image with its name and resource id, in id order.
void registerEmbeddedImages(const std::function<void(const std::string& name, int id)>& registerImage);

/// Registers the image of resource `id` under `name` with the module resources of the manager.
void registerEmbeddedImage(const std::string& name, int id);

}  // namespace gwl
