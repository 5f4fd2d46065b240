// A source of bytes: the readers of images and documents take their data from a handler and do not
// care whether it lies in a file or inside the binary.
#pragma once

#include <istream>
#include <memory>

namespace tarsel::com {

class IDataHandler {
public:
    /// The handler's stream. Every call returns the same stream, positioned wherever its last
    /// reader left it; an empty pointer means the handler has no stream.
    virtual std::shared_ptr<std::istream> getDataStream() = 0;
    virtual ~IDataHandler() = default;
};

}  // namespace tarsel::com
