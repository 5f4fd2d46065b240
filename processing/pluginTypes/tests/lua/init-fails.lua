gpConfig = { type = "gwl_lua_plugin", numInChannels = 2, numOutChannels = 2 }
function lcInit() error("init broke") end
function lcProcess(n) end
