// Images and texts registered by name from the module's resources of type TARSEL_CUSTOM.
// Here it stands on the resources compiled into the binary (tarsel/com/EmbeddedResource.h).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "tarsel/com/EmbeddedResource.h"
#include "tarsel/glint/IResourceManager.h"

namespace tarsel::glint {

class Win32IntResourceManager : public IResourceManager {
public:
    /// The process-wide manager, created on first use and deleted at exit.
    static Win32IntResourceManager& getInstance();

    Win32IntResourceManager() = default;
    Win32IntResourceManager(const Win32IntResourceManager&) = delete;
    Win32IntResourceManager& operator=(const Win32IntResourceManager&) = delete;
    ~Win32IntResourceManager() override = default;

    /// The module whose resources are read.
    void setHInstance(tarsel::com::ModuleHandle module) { hInstance = module; }
    /// Decodes the PNG resource `id` and stores the image under `name`, inserting or replacing.
    /// A missing resource or undecodable data throws and leaves the images as they were.
    void registerImageResource(const std::string& name, int id);
    /// Stores the bytes of resource `id`, unconverted, as the text of `name`.
    void registerTextResource(const std::string& name, int id);

    std::shared_ptr<ISurface> getImage(const std::string& name) override;
    /// Registered images have nothing to be rebuilt from: does nothing.
    void reloadImage(const std::string& name) override;
    /// The text registered under the name, or "".
    std::string getText(const std::string& name) override;

private:
    void checkHInstance() const;

    std::unordered_map<std::string, std::shared_ptr<ISurface>> images;
    std::unordered_map<std::string, std::string> texts;
    tarsel::com::ModuleHandle hInstance = nullptr;
};

}  // namespace tarsel::glint
