/*
 * Keeps a fixed table of Lua bodies that loop, wait or flood the host, and turns a chosen one into
 * a start-up script that runs it directly or from a timer.
 */
#include "scripts/testing/HostileScripts.h"

namespace gwl::scripts::testkit {

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid.
const std::vector<HostileScript>& hostileScripts() {
    static const std::vector<HostileScript> cases = {
        {"endless loop", "while true do end"},
        {"endless loop under pcall", "while true do pcall(function() while true do end end) end"},
        {"long wait", "gwl.wait(40000)"},
        {"backtracking pattern", "string.find(string.rep('a', 40), string.rep('a*', 30) .. 'b')"},
        {"many adds", "for i = 1, 10000 do gwl.view:add('internal.Volume') end"},
        {"a listener that adds on every add",
         "function onAdd() gwl.view:add('internal.Volume') end gwl.view:addViewListener('onAdd') "
         "gwl.view:add('internal.Volume')"},
        {"a finalizer that loops", "keep = setmetatable({}, {__gc = function() while true do end end})"},
        {"persistent pairs without end",
         "local v = string.rep('x', 16 * 1024 * 1024) for i = 1, 64 do gwl.setPersistData('k' .. i, {v}) end"},
        {"a million deferred texts", "for i = 1, 1000000 do gwl.runOnUIThread('x = 1') end"},
        {"a list window of a million lines",
         "local list = gwl.view:createListWindow() for i = 1, 1000000 do list:add('line ' .. i) end"},
        {"a menu of 200000 entries",
         "local m = {} for i = 1, 200000 do m[i] = {name = 'e' .. i, action = 'x = 1'} end gwl.view:setMenu(m)"},
        {"a timer flood", "for i = 1, 2000 do local t = gwl.addTimer('x = 1', 1, -1) t:start() end"},
    };
    return cases;
}

std::string hostileStartupScript(const HostileScript& hostile, bool fromTimer) {
    if (!fromTimer) return hostile.body + "\n";
    // The body becomes a global function because the timer finds it by name; "while true do end"
    // gives "function hostile() while true do end end". Keeping the timer in the global t leaves
    // its table reachable after the start-up script returns.
    return "function hostile() " + hostile.body +
           " end\n"
           "t = gwl.addTimer('hostile', 5, 1) t:start()\n";
}

}  // namespace gwl::scripts::testkit
