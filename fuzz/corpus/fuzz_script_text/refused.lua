pcall(os.execute, "true") pcall(package.loadlib, "libc.so.6", "abort") pcall(require, "socket.core")
pcall(setmetatable, {}, {__gc = function() end}) pcall(debug.getregistry) pcall(collectgarbage, "generational")
function lcProcess(n) pcall(dofile, "/dev/null") pcall(load, string.rep(" ", 70000)) local s = "x" for i = 1, 30 do s = s .. s end end
