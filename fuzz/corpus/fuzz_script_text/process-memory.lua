gpConfig = { type = "gwl_lua_plugin", numInChannels = 2, numOutChannels = 2 }
function lcProcess(n) local s = string.rep("x", 2 ^ 30) end
