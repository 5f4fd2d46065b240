// A data handler over a resource embedded in a module. On Linux the module's resources are the
// byte arrays that the build compiled into the binary (EmbeddedResource.h), not PE resources.
#pragma once

#include <memory>
#include <sstream>

#include "tarsel/com/EmbeddedResource.h"
#include "tarsel/com/IDataHandler.h"

namespace tarsel::com {

class Win32ResourceHandler : public IDataHandler {
public:
    /// A handler over the resource of type "TARSEL_CUSTOM" with the id's low 16 bits in `module`.
    /// Throws exceptions::IllegalStateException when there is no such resource or it is empty.
    static std::shared_ptr<IDataHandler> create(ModuleHandle module, int id);

    std::shared_ptr<std::istream> getDataStream() override;

private:
    Win32ResourceHandler(ModuleHandle module, int id);

    std::shared_ptr<std::stringstream> stream;  // a copy of the resource's bytes
};

}  // namespace tarsel::com
