#include "gui/components/browser/RemoteChannelList.h"

#include <atomic>
#include <exception>
#include <functional>
#include <iostream>

#include "processing/interprocess/RemoteChannelManager.h"

namespace gwl::gui::components {

namespace {

using processing::interprocess::RemoteChannelManager;

class ProcessRemoteChannels final : public IRemoteChannelList {
public:
    std::int64_t getStateCounter() override {
        RemoteChannelManager* manager = registry();
        if (!manager) return 0;
        // The table stamps its changes in whole seconds: a channel that comes and another that
        // goes within one second leave the stamp alone, so the keys count as well.
        std::vector<std::string> keys;
        manager->getSessionIds(keys);
        std::size_t state = std::hash<std::uint32_t>()(manager->getLastChange());
        for (const std::string& key : keys) state = state * 1000003u ^ std::hash<std::string>()(key);
        // Never 0, the value of no registry, and never the "not read yet" of the browser.
        const auto counter = static_cast<std::int64_t>(state & 0x3fffffffffffffffu);
        return counter == 0 ? 1 : counter;
    }
    void getChannelKeys(std::vector<std::string>& keys) override {
        if (RemoteChannelManager* manager = registry()) manager->getSessionIds(keys);
    }
    std::string getChannelName(const std::string& key) override {
        RemoteChannelManager* manager = registry();
        return manager ? manager->getDisplayName(key) : std::string();
    }

private:
    static RemoteChannelManager* registry() {
        static std::atomic<bool> told{false};
        try {
            return &RemoteChannelManager::getInstance();
        } catch (const std::exception& e) {
            if (!told.exchange(true))
                std::cerr << "browser: the remote channels cannot be listed: " << e.what() << std::endl;
        } catch (...) {
            if (!told.exchange(true)) std::cerr << "browser: the remote channels cannot be listed." << std::endl;
        }
        return nullptr;
    }
};

}  // namespace

std::shared_ptr<IRemoteChannelList> processRemoteChannels() { return std::make_shared<ProcessRemoteChannels>(); }

}  // namespace gwl::gui::components
