// A script controller for tests of the editor: it records what it is asked to run, in order, and
// fails a run with Lua's error type when told to.
#pragma once

#include <string>
#include <vector>

#include "processing/IScriptCtrl.h"
#include "tarsel/lua/LuaException.h"

namespace gwl::gui::testkit {

class FakeScriptCtrl : public processing::IScriptCtrl {
public:
    /// "string:<text>", "file:<path>" and "path:<folder>", in the order they came.
    std::vector<std::string> calls;
    /// When set, executeFile throws tarsel::lua::ExecutionFailed with this text.
    std::string failure;
    /// When set, executeFile throws something outside the standard family.
    bool failOddly = false;

    void executeString(const std::string& text) override { calls.push_back("string:" + text); }
    void executeFile(const std::string& path) override {
        calls.push_back("file:" + path);
        if (failOddly) throw 7;
        if (!failure.empty()) throw tarsel::lua::ExecutionFailed(failure);
    }
    void addModuleFolder(const std::string& folder) override { calls.push_back("path:" + folder); }

    /// How many times the script file ran.
    int runs() const {
        int count = 0;
        for (const auto& call : calls) count += call.rfind("file:", 0) == 0 ? 1 : 0;
        return count;
    }
};

}  // namespace gwl::gui::testkit
