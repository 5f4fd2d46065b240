gpConfig = { type = "gwl_lua_plugin", numInChannels = "2x", numOutChannels = 100 }
