// A plug-in object with its editor and a script controller of the reduced set, for the script
// fuzz targets: dialogs are answered by a counter, and every input runs in a fresh controller
// whose Lua state has a short deadline and the scripts' memory limit, without the libraries that
// reach the machine (files, processes, the debug hooks, native and precompiled code) and without
// runOnUIThread (no GUI loop runs here to take the posts).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

#include <lua5.2/lua.hpp>

#include "fuzz/FuzzStandIns.h"
#include "gui/ViewTypeRegistry.h"
#include "gui/components/GridwellEditor.h"
#include "processing/GridwellPlug.h"
#include "scripts/PluginScriptCtrl.h"

namespace scriptfuzz {

using Host = fuzzkit::FuzzHost;
using Dialogs = fuzzkit::CountingDialogs;

/// What one run of an input may take: the controller's own deadline, short here (its state also
/// has the scripts' memory limit).
inline constexpr std::chrono::milliseconds runBudget{250};

/// Lua text run once in each fresh state, before the input.
inline const char* const sandboxText =
    "package.loaded.os, package.loaded.io, package.loaded.debug = nil, nil, nil\n"
    "os, io, debug, package, require, dofile, loadfile, loadstring = nil\n"
    "string.dump = nil\n"
    "local rawLoad, rawSetMetatable = load, setmetatable\n"
    "load = function(chunk, name, mode, env) return rawLoad(chunk, name, 't', env) end\n"
    "setmetatable = function(t, m)\n"
    "  if type(m) == 'table' and rawget(m, '__gc') ~= nil then error('no finalizers here') end\n"
    "  return rawSetMetatable(t, m)\n"
    "end\n"
    "gwl.runOnUIThread = nil\n";

struct Instance {
    Host host;
    std::shared_ptr<Dialogs> dialogs = std::make_shared<Dialogs>();
    gwl::processing::GridwellPlug plug;
    std::unique_ptr<gwl::gui::GridwellEditor> editor;

    Instance() {
        gwl::gui::registerViewFactoryTypes();
        com::setDialogs(dialogs);
        gwl::scripts::installScriptCtrlFactory();
        gwl::scripts::PluginScriptCtrl::setRunBudget(runBudget);
        plug.setHost(&host);
        editor = std::make_unique<gwl::gui::GridwellEditor>(nullptr, &plug);
        host.editor = editor.get();
        plug.setSampleRate(44100.0f);
        plug.setBlockSize(64);
        plug.open();
    }

    /// A fresh controller of the plug-in object, limited and sandboxed.
    std::shared_ptr<gwl::scripts::PluginScriptCtrl> freshController() {
        auto ctrl = std::make_shared<gwl::scripts::PluginScriptCtrl>(true);
        ctrl->init(&plug);
        ctrl->executeString(sandboxText);
        return ctrl;
    }
};

inline Instance& instance() {
    static Instance* made = new Instance();  // lives until the process ends
    return *made;
}

}  // namespace scriptfuzz
