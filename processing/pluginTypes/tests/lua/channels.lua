gpConfig = { type = "gwl_lua_plugin", numInChannels = 65 }
