local s = "key = value; other = 12.5e3 (a(b)c) [x]"
local k, v = s:match("^(%w+)%s*=%s*(%w+)")
for word in s:gmatch("%f[%a]%a+") do k = k .. word end
local r, n = s:gsub("(%w+)", "<%1>")
r = s:gsub("%b()", function(x) return x:upper() end)
local a, b = s:find("=", 1, true)
function lcProcess(n) local t = {} for i = 1, n do t[i] = tostring(i) end return table.concat(t, ","):rep(2):reverse() end
