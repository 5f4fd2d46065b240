function lcProcess(n) return string.find(string.rep("a", 24), string.rep("a*", 11) .. "b") end
