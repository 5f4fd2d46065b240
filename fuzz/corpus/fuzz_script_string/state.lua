local s = gwl.serializePlugin()
gwl.deserializePlugin(s)
gwl.deserializePlugin(s:sub(1, math.floor(#s / 2)))
