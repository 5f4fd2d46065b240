-- Halves both channels and keeps a few texts in the saved state (the damaged-state tests change
-- the lengths and counts of its saved data).
gpConfig = { type = "gwl_lua_plugin", name = "keeps data", numInChannels = 2, numOutChannels = 2 }
gwl.plug:setPersistUserData("greeting", { "hello", "world" })
gwl.plug:setPersistUserData("numbers", { 1, 22, 333 })
local out = {}
function lcProcess(n)
    for c = 1, 2 do
        local x = gwl.plug:getChannel(c)
        for k = 1, n do out[k] = x[k] * 0.5 end
        gwl.plug:setChannel(c, out)
    end
end
