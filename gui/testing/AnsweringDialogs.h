// Dialogs for tests that need answers with a text (a chosen folder, an entered name): each dialog
// shown takes the next text of the queue as its confirmed answer, or is declined once the queue is
// empty; every request is recorded. Any thread may show one (a scan thread does).
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"

namespace gwl::gui::testkit {

struct AnsweringDialogs : com::IDialogs {
    com::DialogAnswer show(const com::DialogRequest& request) override {
        std::lock_guard<std::mutex> guard(mutex);
        shownRequests.push_back(request);
        if (texts.empty()) return {};
        com::DialogAnswer answer{com::DialogAnswer::Outcome::Confirmed, texts.front()};
        texts.pop_front();
        return answer;
    }
    /// Queues the text of a later answer.
    void answer(const std::string& text) {
        std::lock_guard<std::mutex> guard(mutex);
        texts.push_back(text);
    }
    std::vector<com::DialogRequest> shown() const {
        std::lock_guard<std::mutex> guard(mutex);
        return shownRequests;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& request : shown()) out.push_back(request.title);
        return out;
    }

private:
    mutable std::mutex mutex;
    std::vector<com::DialogRequest> shownRequests;
    std::deque<std::string> texts;
};

}  // namespace gwl::gui::testkit
