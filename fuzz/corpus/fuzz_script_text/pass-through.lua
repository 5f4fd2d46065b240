-- Copies both inputs to both outputs through the host functions: the least a script's lcProcess
-- does with audio.
gpConfig = { type = "gwl_lua_plugin", name = "pass-through", numInChannels = 2, numOutChannels = 2 }
function lcProcess(n)
    gwl.plug:setChannel(1, gwl.plug:getChannel(1))
    gwl.plug:setChannel(2, gwl.plug:getChannel(2))
end
