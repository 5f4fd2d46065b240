// Lua plug-ins under test: the fixture scripts, an implementation loaded from one and closed at
// the end, its log without time stamps, script code run inside it and values read out of it.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "processing/pluginTypes/LuaImpl.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/lua/LuaState.h"

namespace processing::testkit {

inline std::string luaFixture(const std::string& name) {
    std::string path = GRIDWELL_SOURCE_DIR;
    path.append("/processing/pluginTypes/tests/lua/").append(name);
    return path;
}

inline std::string luaExample(const std::string& name) {
    std::string path = GRIDWELL_SOURCE_DIR;
    path.append("/scripts/examples/").append(name);
    return path;
}

/// A script file of the test's own in a fresh folder, rewritten by `write`.
struct TempScript {
    explicit TempScript(const std::string& name) : path(folder.file(name)) {}
    void write(const std::string& code) const { std::ofstream(path) << code; }
    const tarsel::com::testing::TempFolder folder{"gridwell-lua"};
    std::string path;
};

struct Loaded {
    std::shared_ptr<processing::testkit::TestHost> host = std::make_shared<processing::testkit::TestHost>();
    gwl::processing::APluginImpl::ParameterList parameters;
    std::shared_ptr<gwl::processing::LuaImpl> impl;

    explicit Loaded(const std::string& location) {
        impl = gwl::processing::LuaImpl::create(host, &parameters, location);
    }
    ~Loaded() {
        if (impl) impl->close();
    }

    /// The log lines without their time stamps.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        for (const std::string& line : impl->getLogLines()) result.push_back(line.substr(10));
        return result;
    }
    bool logged(const std::string& text) const {
        const auto all = lines();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    /// Whether a line starts with `prefix` and contains `part`.
    bool loggedLike(const std::string& prefix, const std::string& part) const {
        for (const std::string& line : lines())
            if (line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos) return true;
        return false;
    }
    std::size_t count(const std::string& prefix) const {
        const auto all = lines();
        return static_cast<std::size_t>(
            std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    /// Runs Lua code in the plug-in; "" on success, else the failure's message.
    std::string run(const std::string& code) {
        try {
            impl->execute(code);
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    /// The numbers of the global table `name`, in index order.
    std::vector<double> numbers(const std::string& name) {
        std::vector<double> values;
        TARSEL_TIMED_LOCK(lock, impl->getMainLock(), tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        tarsel::lua::runProtected(impl->getLuaState(), [&](lua_State* s) {
            lua_getglobal(s, name.c_str());
            if (!lua_istable(s, -1)) return;
            for (int i = 1;; ++i) {
                lua_rawgeti(s, -1, i);
                if (lua_isnil(s, -1)) break;
                values.push_back(lua_tonumber(s, -1));
                lua_pop(s, 1);
            }
        });
        return values;
    }
    double number(const std::string& name) {
        double value = 0;
        TARSEL_TIMED_LOCK(lock, impl->getMainLock(), tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        tarsel::lua::runProtected(impl->getLuaState(), [&](lua_State* s) {
            lua_getglobal(s, name.c_str());
            value = lua_tonumber(s, -1);
        });
        return value;
    }

    /// One block of n frames: inputs 1, 2, ... on the left and their negatives on the right;
    /// the outputs start at `fill`.
    void block(std::int32_t n, float fill = 9.0f) {
        for (int c = 0; c < 2; ++c) {
            in[c].assign(static_cast<std::size_t>(n), 0.0f);
            out[c].assign(static_cast<std::size_t>(n), fill);
            for (std::int32_t k = 0; k < n; ++k)
                in[c][static_cast<std::size_t>(k)] = (c == 0 ? 1.0f : -1.0f) * static_cast<float>(k + 1);
        }
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        impl->process(inputs, outputs, n);
    }
    std::vector<float> in[2], out[2];
};

/// The budgets of the scripts loaded from now on (zero: the default), and whether their states
/// check them.
struct LuaBudgets {
    static void set(std::chrono::milliseconds audio, std::chrono::milliseconds other) {
        gwl::processing::LuaBudgets::audioMilliseconds = audio.count();
        gwl::processing::LuaBudgets::otherMilliseconds = other.count();
    }
    static void checkDeadlines(bool on) { gwl::processing::LuaBudgets::checked = on; }
};

}  // namespace processing::testkit
