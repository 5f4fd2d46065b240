-- Records what the plug-in hands the script, and lets tests drive the host functions.
gpConfig = {
    type = "gwl_lua_plugin",
    name = "",
    author = "probe maker",
    info = "records its callbacks",
    numInChannels = 2,
    numOutChannels = 2,
}
gpParameterSetup = { b = 1, a = 0.25 }
calls = {}
function lcSetAudioConfig(blockSize, sampleRate) audioConfig = { blockSize, sampleRate } end
function lcInit() initArgs = __args end
function lcProcess(n)
    frames = n
    if onProcess then onProcess(n) end
end
function lcProcessMidi(events, count)
    midiEvents, midiCount = events, count
end
function lcOnSave() if onSave then onSave() end end
function lcOnLoad() loaded = gwl.plug:getPersistUserData("k") end
