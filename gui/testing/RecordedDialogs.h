// Installs a dialog interface that records every dialog shown and answers the default, for as
// long as it lives.
#pragma once

#include <memory>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"

namespace gwl::gui::testkit {

struct DialogRecorder : com::IDialogs {
    std::vector<com::DialogRequest> shown;
    com::DialogAnswer show(const com::DialogRequest& request) override {
        shown.push_back(request);
        return {};
    }
};

struct RecordedDialogs {
    std::shared_ptr<DialogRecorder> recorder = std::make_shared<DialogRecorder>();
    RecordedDialogs() { com::setDialogs(recorder); }
    ~RecordedDialogs() { com::setDialogs(nullptr); }
    RecordedDialogs(const RecordedDialogs&) = delete;
    RecordedDialogs& operator=(const RecordedDialogs&) = delete;
};

}  // namespace gwl::gui::testkit
