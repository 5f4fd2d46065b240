gpConfig = { type = "gwl_lua_plugin", numInChannels = 2, numOutChannels = 2 }
function lcProcess(n) error("boom") end
