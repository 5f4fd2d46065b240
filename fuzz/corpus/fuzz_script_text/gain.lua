-- A stereo gain with one parameter: both channels are multiplied by "gain". The gain is also kept
-- in the plug-in's saved data, so a restored project starts with the gain it was saved with.
gpConfig = {
    type = "gwl_lua_plugin",
    name = "Lua gain",
    author = "Gridwell examples",
    info = "Multiplies both channels by the parameter gain.",
    numInChannels = 2,
    numOutChannels = 2,
}

gpParameterSetup = { gain = 0.5 }

local out = {}

function lcProcess(frames)
    local gain = gpParameterSetup.gain
    for k = frames + 1, #out do out[k] = nil end
    for channel = 1, 2 do
        local input = gwl.plug:getChannel(channel)
        for k = 1, frames do out[k] = input[k] * gain end
        gwl.plug:setChannel(channel, out)
    end
end

function lcOnSave()
    gwl.plug:setPersistUserData("gain", { gpParameterSetup.gain })
end

function lcOnLoad()
    local saved = gwl.plug:getPersistUserData("gain")
    if saved[1] then gwl.plug:setParameterValue("gain", tonumber(saved[1])) end
end
