// The host info that the model holds and the saved state stores: it forwards every question to
// the plug-in object it is bound to. Its class version is the version of the saved state.
#pragma once

#include <boost/serialization/version.hpp>
#include <boost/serialization/void_cast.hpp>

#include "processing/ArchiveOwnership.h"
#include "processing/IHostInfo.h"

namespace gwl::processing {

class GridwellPlug;

struct HostInfoAdapter : IHostInfo {
    GridwellPlug* plug = nullptr;
    int version = 0;

    HostInfoAdapter() = default;
    HostInfoAdapter(GridwellPlug* plug, int version) : plug(plug), version(version) {}
    ~HostInfoAdapter() override = default;  // never touches the plug

    float getSampleRate() override;
    std::int32_t getBlockSize() override;
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t request) override;
    boost::signals2::connection addHostIOChangedListener(const HostIOListener& listener,
                                                         const std::weak_ptr<void>& owner) override;
    std::int32_t hostType() override;
    audioMasterCallback getAudioMaster() override;
    AEffect* getWrapper() override;
    std::shared_ptr<IScriptCtrl> getScriptCtrl() override;

    /// The record stores nothing but the class version, which a reader keeps.
    template <class Archive>
    void serialize(Archive&, const unsigned int classVersion) {
        boost::serialization::void_cast_register<HostInfoAdapter, IHostInfo>();
        if constexpr (Archive::is_loading::value) version = static_cast<int>(classVersion);
    }
};

/// Made by an archive that reads it through a pointer, owned by the archive from the start (the
/// adapter is held only by shared pointers).
template <class Archive>
void load_construct_data(Archive& ar, HostInfoAdapter* adapter, const unsigned int /*version*/) {
    ::processing::constructOwnedByArchive(ar, adapter);
}

}  // namespace gwl::processing

BOOST_CLASS_VERSION(gwl::processing::HostInfoAdapter, 2)
