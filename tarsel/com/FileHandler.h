// A data handler over a file, read in binary mode.
#pragma once

#include <memory>
#include <string>

#include "tarsel/com/IDataHandler.h"

namespace tarsel::com {

class FileHandler : public IDataHandler {
public:
    /// A handler over the file at `path`, or an empty pointer when nothing exists there (links
    /// are followed). Other errors of the file system while reading the path's status propagate.
    /// A path that exists but cannot be read as a file gives a stream in the failed state.
    static std::shared_ptr<IDataHandler> create(const std::string& path);

    std::shared_ptr<std::istream> getDataStream() override;

private:
    explicit FileHandler(std::shared_ptr<std::istream> stream);

    std::shared_ptr<std::istream> stream;  // the file is closed when the last holder lets go
};

}  // namespace tarsel::com
