local ok, e = pcall(gwl.queryDB, "SELECT 1")
ok, e = pcall(gwl.getGraphDelay)
ok, e = pcall(gwl.wait, "x")
for i = 1, 300 do pcall(gwl.exec) end
