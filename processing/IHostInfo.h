// The host facts that the graph and its processors ask for: sample rate, block size, time info,
// and the host's I/O-change event. The plug-in object implements it; processors and the graph
// keep it only weakly, so a lapsed pointer means the plug-in is being torn down.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "com/events/EventSender.h"
#include "platform/vst2/Vst2Abi.h"

namespace tarsel::dsp {
struct TimeInfo;
}

namespace gwl::processing {

class IScriptCtrl;

/// Sent by the plug-in object when the host's inputs or outputs changed.
struct HostIOChanged : com::events::Event {};

class IHostInfo {
public:
    using HostIOListener = std::function<void(void*, const HostIOChanged&)>;

    /// The host's sample rate as the host last set it.
    virtual float getSampleRate() = 0;
    /// The largest number of samples of one audio block.
    virtual std::int32_t getBlockSize() = 0;
    /// The time info record with the requested fields (request mask bit 0x01: tempo). On the
    /// audio thread: the copy taken at the start of the current block.
    virtual tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t request) = 0;
    virtual ~IHostInfo() = default;
    /// Connects a listener to HostIOChanged, dropped once `owner` is gone.
    virtual boost::signals2::connection addHostIOChangedListener(const HostIOListener& listener,
                                                                 const std::weak_ptr<void>& owner) = 0;

    // The outer host, for the requests of hosted plug-ins that only the outer host can answer.
    /// 0 inside a VST host; any other value means there is no outer host (the bridge process
    /// answers 3), so hosted plug-ins' requests are answered here.
    virtual std::int32_t hostType() { return 0; }
    /// The outer host's callback; null when there is none.
    virtual audioMasterCallback getAudioMaster() { return nullptr; }
    /// The effect by which the outer host knows this plug-in (requests passed on carry it); null
    /// when there is none.
    virtual AEffect* getWrapper() { return nullptr; }
    /// The instance's script controller, made on first use; empty where there is none (the
    /// bridge, or a build without scripting).
    virtual std::shared_ptr<IScriptCtrl> getScriptCtrl() { return {}; }
};

}  // namespace gwl::processing

namespace processing {
using gwl::processing::IHostInfo;
}
