#include "tarsel/com/FileHandler.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>

namespace tarsel::com {

std::shared_ptr<IDataHandler> FileHandler::create(const std::string& path) {
    namespace fs = boost::filesystem;
    const fs::file_status status = fs::status(fs::path(path));  // throws for errors but "not found"
    if (status.type() == fs::status_error || status.type() == fs::file_not_found) return nullptr;
    std::shared_ptr<std::istream> stream = std::make_shared<std::ifstream>(path, std::ios::in | std::ios::binary);
    return std::shared_ptr<IDataHandler>(new FileHandler(std::move(stream)));
}

FileHandler::FileHandler(std::shared_ptr<std::istream> stream) : stream(std::move(stream)) {}

std::shared_ptr<std::istream> FileHandler::getDataStream() { return stream; }

}  // namespace tarsel::com
