// A remote-channel registry under the test's control: channels are added and removed by hand, the
// state counter moves only when the test says so, and reads are counted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gui/components/browser/RemoteChannelList.h"

namespace gwl::gui::testkit {

class FakeRemoteChannels : public components::IRemoteChannelList {
public:
    std::int64_t getStateCounter() override {
        ++counterReads;
        return counter;
    }
    void getChannelKeys(std::vector<std::string>& out) override {
        for (const auto& channel : channels) out.push_back(channel.first);
    }
    std::string getChannelName(const std::string& key) override {
        for (const auto& channel : channels)
            if (channel.first == key) return channel.second;
        return {};
    }

    /// Adds a channel and moves the counter, as the registry does.
    void add(const std::string& key, const std::string& name) {
        channels.emplace_back(key, name);
        ++counter;
    }

    std::vector<std::pair<std::string, std::string>> channels;
    std::int64_t counter = 0;
    int counterReads = 0;
};

}  // namespace gwl::gui::testkit
