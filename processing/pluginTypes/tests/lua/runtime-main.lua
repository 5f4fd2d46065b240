error("broken at load")
