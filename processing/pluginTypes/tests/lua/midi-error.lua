gpConfig = { type = "gwl_lua_plugin", numInChannels = 0, numOutChannels = 0 }
function lcProcessMidi(events, count) error("bad midi") end
