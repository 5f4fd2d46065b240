-- A spectrum logger: passes its input through and, every 1024 samples of the left input, logs the
-- frequency of the strongest bin of an FFT of them. The last frequency is kept in the plug-in's
-- saved data.
gpConfig = {
    type = "gwl_lua_plugin",
    name = "Lua spectrum logger",
    author = "Gridwell examples",
    info = "Logs the strongest frequency of every 1024 samples.",
    numInChannels = 2,
    numOutChannels = 2,
}

local size = 1024
local sampleRate = 44100
local re, im = {}, {}
local filled = 0
lastPeak = 0

function lcSetAudioConfig(blockSize, rate)
    if rate > 0 then sampleRate = rate end
end

function lcProcess(frames)
    local left = gwl.plug:getChannel(1)
    gwl.plug:setChannel(1, left)
    gwl.plug:setChannel(2, gwl.plug:getChannel(2))
    for k = 1, frames do
        filled = filled + 1
        re[filled] = left[k]
        im[filled] = 0
        if filled == size then
            local outRe, outIm = gwl.plug:fft(im, re)
            local best, bin = -1, 0
            for b = 2, size / 2 do
                local power = outRe[b] * outRe[b] + outIm[b] * outIm[b]
                if power > best then best, bin = power, b - 1 end
            end
            lastPeak = bin * sampleRate / size
            gwl.plug:log("peak", lastPeak, "Hz")
            filled = 0
        end
    end
end

function lcOnSave()
    gwl.plug:setPersistUserData("lastPeak", { lastPeak })
end

function lcOnLoad()
    lastPeak = tonumber(gwl.plug:getPersistUserData("lastPeak")[1]) or 0
end
