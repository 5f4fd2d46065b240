/*
 * Works out a plug-in's kind from its file name, builds its type name, and writes and reads the
 * record in text archives. The type name uses the stored kind and asks the file name only when
 * that is Unknown.
 */
#include "processing/pluginTypes/PluginInfo.h"

#include <filesystem>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/string.hpp>

#include "tarsel/com/TypeName.h"

namespace processing {

std::string PluginInfo::packageOf(std::int32_t pluginType) {
    switch (pluginType) {
        case Vst2x: return "vst2x";
        case Vst3x: return "vst3x";
        case DirectX: return "dx";
        case AudioUnit: return "au";
        case Lua: return "lua";
        default: return "unknown-plugin";
    }
}

std::int32_t PluginInfo::typeOfLocation(const std::string& location) {
    // Without the split, "a.so@7" would have the extension ".so@7" and come out as Unknown.
    const std::string file = tarsel::com::splitIndexedName(location).first;
    const std::string extension = std::filesystem::path(file).extension().string();
    if (extension == ".so") return Vst2x;
    if (extension == ".lua") return Lua;
    return Unknown;
}

std::string PluginInfo::getTypeName() const {
    tarsel::com::TypeName typeName;
    typeName.nameSpace = "processing";
    // The type names the node's skin and its view class: a kind left open by the scan would give
    // a node without either.
    typeName.package = packageOf(plugin_type == Unknown ? typeOfLocation(location) : plugin_type);
    typeName.name = "Plugin";
    typeName.text = location;
    return typeName.toString();
}

template <class Archive>
void PluginInfo::save(Archive& ar, const unsigned int /*version*/) const {
    // This order is the stored format and load reads in the same one, so a new field goes last,
    // with a higher class version and a version check in load.
    ar << location << name << plugin_type << is_synth << timestamp << access << uid << id << vendor;
}

template <class Archive>
void PluginInfo::load(Archive& ar, const unsigned int version) {
    ar >> location >> name >> plugin_type >> is_synth >> timestamp >> access >> uid;
    // Fields an older record lacks keep what the object held: in a fresh one, id -1 and an empty
    // vendor.
    if (version >= 1) ar >> id;
    if (version >= 2) ar >> vendor;
}

template void PluginInfo::save(boost::archive::text_oarchive&, const unsigned int) const;
template void PluginInfo::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
