x = gwl.getVersionString() .. gwl.getBuildHash()
assert(gwl.getVersionInteger() == 154)
