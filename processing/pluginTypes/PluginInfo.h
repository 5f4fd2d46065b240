// The value record of one plug-in: where its file is, what it calls itself, its identity, when the
// file was last written, what the last scan made of it and which database row it came from. The
// scan, the plug-in database, the browser and the plug-in node copy it by value.
#pragma once

#include <cstdint>
#include <string>

#include <boost/serialization/level.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/version.hpp>

namespace processing {

struct PluginInfo {
    /// Kinds of plug-in; the numbers are stored in the database and the saved state.
    enum PluginType : std::int32_t { Unknown = 0, Vst2x = 1, Vst3x = 2, DirectX = 3, AudioUnit = 4, Lua = 5 };
    /// What the scan made of the plug-in.
    enum Access : std::int32_t { NotOpened = 0, Usable = 1, Failed = 2 };

    /// The file's path; for a sub-plug-in of a shell, the path, "@" and its number.
    std::string location;
    std::string name;
    std::string vendor;
    std::int32_t plugin_type = Unknown;
    std::int32_t is_synth = 0;
    std::int32_t uid = 0;
    std::int64_t timestamp = 0;
    std::int32_t access = NotOpened;
    std::int32_t id = -1;

    /// Same plug-in: equal `uid`, `plugin_type` and `is_synth`; nothing else counts.
    bool operator==(const PluginInfo& other) const {
        return uid == other.uid && plugin_type == other.plugin_type && is_synth == other.is_synth;
    }

    /// The package text of a plug-in kind in type names ("vst2x", "lua", ... "unknown-plugin").
    static std::string packageOf(std::int32_t pluginType);
    /// The kind a plug-in file's name gives: Vst2x for ".so", Lua for ".lua", else Unknown. A
    /// sub-plug-in's "@" and number are not part of the file's name.
    static std::int32_t typeOfLocation(const std::string& location);
    /// "gwl.processing.<package>.Plugin('<location>')": the model type name of the record. A
    /// record of no known kind (a fast scan's, a shell's) takes the kind of its file's name.
    std::string getTypeName() const;

    /// Class version 2: location, name, type, synth flag, timestamp, access, uid, then id
    /// (version 1 on) and vendor (version 2 on). Bodies in the .cpp, for the text archives.
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

}  // namespace processing

BOOST_CLASS_VERSION(processing::PluginInfo, 2)
BOOST_CLASS_TRACKING(processing::PluginInfo, boost::serialization::track_never)
