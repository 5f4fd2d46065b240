// Resources compiled into a binary. The build turns the files named in a resource list into byte
// arrays and one table per binary (cmake/Resources.cmake); a module handle points at that table.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarsel::com {

struct EmbeddedResource {
    const char* type;  // "TARSEL_CUSTOM" for the plug-in's images
    int id;            // 0 to 65535
    const char* file;  // where the bytes came from, below the list's folder
    const unsigned char* bytes;
    std::size_t size;
};

/// The embedded resources of one binary.
struct ResourceModule {
    const char* name;
    const EmbeddedResource* resources;
    std::size_t count;

    /// The resource of that type and id, or null.
    const EmbeddedResource* find(std::string_view type, int id) const;
    /// Whether the module holds any resource of that type.
    bool hasType(std::string_view type) const;
};

/// Stands for a Windows module handle: the module whose resources are read.
using ModuleHandle = const ResourceModule*;

/// The resource type of the plug-in's images.
inline constexpr const char* customResourceType = "TARSEL_CUSTOM";

namespace resources {
/// The plug-in's own resources (resources/resources.list).
ModuleHandle plugin();
}  // namespace resources

}  // namespace tarsel::com
