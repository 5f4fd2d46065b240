gwl.exec("y = 1")
local ok, e = pcall(gwl.exec, "error({})")
ok, e = pcall(gwl.exec, "z = ")
gwl.exec("gwl.exec(\"w = y\")")
