local t = {}
for i = 1, 1000 do t[i] = (i * 7919) % 1009 end
table.sort(t)
table.sort(t, function(a, b) return a > b end)
table.insert(t, 1, 0) table.remove(t, 1) table.insert(t, 5)
local u = table.concat(t, " ", 2, 10)
function lcProcess(n) table.sort(t, function(a, b) return a < b end) collectgarbage() collectgarbage("step", 100) end
