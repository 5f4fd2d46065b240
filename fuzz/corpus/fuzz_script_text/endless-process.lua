gpConfig = { type = "gwl_lua_plugin", numInChannels = 2, numOutChannels = 2 }
function lcProcess(n) while true do pcall(function() while true do end end) end end
