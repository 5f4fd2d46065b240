gwl.setPersistData("k", {"a", 2, true})
local t = gwl.getPersistData("k")
for i, v in ipairs(t) do gwl.setPersistData(v, {i}) end
