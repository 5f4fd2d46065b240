#include "tarsel/com/EmbeddedResource.h"

namespace tarsel::com {

const EmbeddedResource* ResourceModule::find(std::string_view type, int id) const {
    for (std::size_t i = 0; i < count; ++i)
        if (resources[i].id == id && type == resources[i].type) return &resources[i];
    return nullptr;
}

bool ResourceModule::hasType(std::string_view type) const {
    for (std::size_t i = 0; i < count; ++i)
        if (type == resources[i].type) return true;
    return false;
}

}  // namespace tarsel::com
