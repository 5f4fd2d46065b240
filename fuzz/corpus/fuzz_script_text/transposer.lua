-- A MIDI transposer: note-on and note-off messages are moved by "semitones" (rounded); notes that
-- would leave the range 0 to 127 are dropped, every other message passes unchanged. The number of
-- notes it moved is kept in the plug-in's saved data.
gpConfig = {
    type = "gwl_lua_plugin",
    name = "Lua transposer",
    author = "Gridwell examples",
    info = "Transposes notes by the parameter semitones.",
    numInChannels = 0,
    numOutChannels = 0,
}

gpParameterSetup = { semitones = 12 }

local moved = 0

function lcProcessMidi(events, count)
    local shift = math.floor(gpParameterSetup.semitones + 0.5)
    local out = {}
    for i = 1, count do
        local event = events[i]
        local data = event.data
        local status = data[1] or 0
        local kind = status - status % 16
        if (kind == 0x80 or kind == 0x90) and data[2] then
            local note = data[2] + shift
            if note >= 0 and note <= 127 then
                out[#out + 1] = { deltaFrames = event.deltaFrames, data = { status, note, data[3] or 0 } }
                moved = moved + 1
            end
        else
            out[#out + 1] = event
        end
    end
    gwl.plug:sendMidi(out)
end

function lcOnSave()
    gwl.plug:setPersistUserData("moved", { moved })
end

function lcOnLoad()
    moved = tonumber(gwl.plug:getPersistUserData("moved")[1]) or 0
end
