local co = coroutine.create(function() return gwl.getVersionString() end)
local ok, e = coroutine.resume(co)
while true do end
