/*
 * Builds the process's one table on first use and turns a sender id into an opened stream, by
 * looking up the session and checking the stream name it holds before opening anything.
 */
#include "processing/interprocess/RemoteChannelManager.h"

#include <mutex>

#include "processing/interprocess/SharedBlock.h"

namespace gwl::processing::interprocess {

namespace {
std::mutex instanceMutex;
std::unique_ptr<RemoteChannelManager> instance;
}  // namespace

RemoteChannelManager::RemoteChannelManager() { initManager(tableName, 0); }

RemoteChannelManager& RemoteChannelManager::getInstance() {
    // Held during construction too, so two threads asking first cannot each build a table.
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (!instance) instance.reset(new RemoteChannelManager());
    return *instance;
}

std::shared_ptr<Stream> RemoteChannelManager::getStream(const std::string& senderId) {
    const SessionInfo info = getSession(senderId);
    if (info.streamName.empty()) return nullptr;
    // The name was written by another program: only a plain shared-memory name is opened.
    try {
        SharedBlock::checkName(info.streamName);
    } catch (const std::exception&) {
        return nullptr;
    }
    return Stream::open(info.streamName);
}

}  // namespace gwl::processing::interprocess
