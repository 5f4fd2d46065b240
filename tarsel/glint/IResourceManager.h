// Images and texts by name, served process-wide to the GUI module.
#pragma once

#include <memory>
#include <string>

namespace tarsel::glint {

class ISurface;

class IResourceManager {
public:
    virtual ~IResourceManager() = default;

    /// The image stored under the name, shared with every other caller; empty when there is none.
    virtual std::shared_ptr<ISurface> getImage(const std::string& name) = 0;
    /// Builds the image stored under the name again from its source, where the manager has one.
    virtual void reloadImage(const std::string& name) = 0;
    virtual std::string getText(const std::string& name) = 0;
};

}  // namespace tarsel::glint
