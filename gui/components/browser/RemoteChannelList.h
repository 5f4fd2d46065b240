// What the browser reads of the remote-channel registry: a state counter that changes whenever the
// set of channels changes, the channel keys in the registry's order and the name shown for a key.
// The process's registry stands behind `processRemoteChannels`; tests give the controller one of
// their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gwl::gui::components {

class IRemoteChannelList {
public:
    virtual ~IRemoteChannelList() = default;
    /// Differs from every earlier value once the set of channels changed; 0 without a registry.
    virtual std::int64_t getStateCounter() = 0;
    /// The keys of the registered channels, in the registry's order.
    virtual void getChannelKeys(std::vector<std::string>& keys) = 0;
    /// The name of the channel under `key`; empty for a key that is not registered.
    virtual std::string getChannelName(const std::string& key) = 0;
};

/// The registry of the process (the shared table of remote channels). A registry that cannot be
/// bound offers no channels and the counter 0; the failure is said once on standard error.
std::shared_ptr<IRemoteChannelList> processRemoteChannels();

}  // namespace gwl::gui::components
