// A folder of the plug-in database as the browser sees it: its name and its row id.
#pragma once

#include <cstdint>
#include <string>

namespace com {

struct FolderInfo {
    std::string name;
    std::int64_t id = 0;  // 0: no row; the root folder is 1
};

}  // namespace com
