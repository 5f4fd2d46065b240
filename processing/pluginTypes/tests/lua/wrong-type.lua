gpConfig = { type = "vst", numInChannels = 2, numOutChannels = 2 }
