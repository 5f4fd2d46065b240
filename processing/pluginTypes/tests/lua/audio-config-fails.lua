gpConfig = { type = "gwl_lua_plugin", numInChannels = 2, numOutChannels = 2 }
function lcSetAudioConfig(blockSize, sampleRate) error("no such rate") end
