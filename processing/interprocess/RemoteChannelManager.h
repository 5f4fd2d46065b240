// The process-wide table of remote channels: senders in other programs publish audio streams
// and register them here under an id; the browser lists them and receiver nodes open them.
#pragma once

#include <memory>
#include <string>

#include "processing/interprocess/SessionManager.h"
#include "processing/interprocess/Stream.h"

namespace gwl::processing::interprocess {

class RemoteChannelManager : public SessionManager {
public:
    static constexpr const char* tableName = "Gridwell.RemoteChannelManager";

    /// The table of the process, bound on first use. A failure to bind throws to whoever asked
    /// first; the next call tries again.
    static RemoteChannelManager& getInstance();

    /// The stream of the sender `senderId`, opened anew; empty when the table has no such
    /// sender, its stream name is not a usable name, or the stream cannot be opened.
    std::shared_ptr<Stream> getStream(const std::string& senderId);

private:
    RemoteChannelManager();
    friend struct std::default_delete<RemoteChannelManager>;
};

}  // namespace gwl::processing::interprocess
