// ctest-label: subsystem-22
// The remote-channel receivers of the scene browser: empty while no channel is registered, listed
// within one 3000 ms poll after the registry changed (the test's clock and registry), rebuilt only
// when the registry's state counter moved, one timer however often the folder is selected, the
// poll ended with its controller, entries that add receivers, and the process's registry seen
// through its adapter (a channel coming and going changes the counter and the keys).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gui/components/browser/RemoteChannelList.h"
#include "gui/components/browser/testing/BrowserCtrlRig.h"
#include "gui/components/browser/testing/FakeRemoteChannels.h"
#include "processing/interprocess/RemoteChannelManager.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::BrowserNodeData;
using gwl::gui::testkit::FakeRemoteChannels;

class RemoteChannelRows : public ::testing::Test, public gwl::gui::testkit::BrowserCtrlRig {
protected:
    RemoteChannelRows() { ctrl->setRemoteChannels(channels); }
    std::vector<std::string> listed() { return childNames(ctrl->getRemoteChannelsNode()); }
    /// Opens "Main Scene", then "Remote Channel Receivers", as clicks do.
    void selectReceivers() {
        select(0, "Main Scene");
        select(1, "Remote Channel Receivers");
    }

    std::shared_ptr<FakeRemoteChannels> channels = std::make_shared<FakeRemoteChannels>();
};

TEST_F(RemoteChannelRows, ListedWithinOnePollAfterTheRegistryChanged) {
    EXPECT_FALSE(ctrl->getRemoteChannelTimer()) << "opening the browser polls nothing";
    selectReceivers();
    EXPECT_TRUE(listed().empty()) << "no channel registered";
    ASSERT_TRUE(ctrl->getRemoteChannelTimer());
    EXPECT_EQ(ctrl->getRemoteChannelTimer()->getInterval(), 3000);

    channels->add("id-1", "Synth out");
    screen.advance(1000ms);
    EXPECT_TRUE(listed().empty()) << "before the next tick";
    screen.advance(2100ms);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Synth out"})) << "within one 3000 ms poll";
    std::vector<gwl::gui::testkit::BrowserCtrlRig::Node> rows;
    columns->getChildren(ctrl->getRemoteChannelsNode(), rows);
    ASSERT_EQ(rows.size(), 1u);
    const BrowserNodeData& row = columns->getNodeValue(rows[0]);
    EXPECT_EQ(row.kind, "processor");
    EXPECT_TRUE(row.action);
    EXPECT_FALSE(row.hasChildren);
}

TEST_F(RemoteChannelRows, RebuiltOnlyWhenTheCounterMoved) {
    channels->add("id-1", "first");
    selectReceivers();
    EXPECT_EQ(listed(), (std::vector<std::string>{"first"}));
    // The keys change behind a counter that stands still: the list stays.
    channels->channels.emplace_back("id-2", "second");
    screen.advance(3100ms);
    EXPECT_EQ(listed(), (std::vector<std::string>{"first"}));
    ++channels->counter;
    screen.advance(3000ms);
    EXPECT_EQ(listed(), (std::vector<std::string>{"first", "second"}));
    // A channel that is gone goes from the list; one without a name shows its key.
    channels->channels = {{"id-3", ""}};
    ++channels->counter;
    screen.advance(3000ms);
    EXPECT_EQ(listed(), (std::vector<std::string>{"id-3"}));
}

TEST_F(RemoteChannelRows, OneTimerHoweverOftenSelected) {
    selectReceivers();
    auto timer = ctrl->getRemoteChannelTimer();
    select(1, "Plugins");
    select(1, "Remote Channel Receivers");
    columns->getNodeValue(ctrl->getRemoteChannelsNode()).runAction();
    EXPECT_EQ(ctrl->getRemoteChannelTimer(), timer);
    const int reads = channels->counterReads;
    screen.advance(9100ms);
    EXPECT_EQ(channels->counterReads, reads + 3) << "one look every 3000 ms";
}

TEST_F(RemoteChannelRows, ThePollEndsWithItsController) {
    selectReceivers();
    auto timer = ctrl->getRemoteChannelTimer();
    ASSERT_TRUE(timer->isRunning());
    std::weak_ptr<gwl::gui::components::GwlMainBrowserCtrl> gone = ctrl;
    ctrl.reset();
    window->setController(nullptr);
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(timer->isRunning());
    const int reads = channels->counterReads;
    channels->add("id-1", "late");
    screen.advance(6100ms);
    EXPECT_EQ(channels->counterReads, reads) << "nobody looks any more";
}

TEST(RemoteChannelRegistryAdapter, SeesAChannelComeAndGo) {
    using gwl::processing::interprocess::RemoteChannelManager;
    auto registry = gwl::gui::components::processRemoteChannels();
    const std::int64_t before = registry->getStateCounter();
    const std::string id = RemoteChannelManager::createId();
    RemoteChannelManager::getInstance().addSession(id, {"gw-browser-stream", "Browser test channel"});
    const std::int64_t during = registry->getStateCounter();
    std::vector<std::string> keys;
    registry->getChannelKeys(keys);
    const std::string name = registry->getChannelName(id);
    RemoteChannelManager::getInstance().removeSession(id);
    const std::int64_t after = registry->getStateCounter();

    EXPECT_NE(during, before);
    EXPECT_NE(after, during);
    EXPECT_NE(std::find(keys.begin(), keys.end(), id), keys.end());
    EXPECT_EQ(name, "Browser test channel");
    EXPECT_EQ(registry->getChannelName("no such key"), "");
    EXPECT_NE(during, 0);
}

}  // namespace
