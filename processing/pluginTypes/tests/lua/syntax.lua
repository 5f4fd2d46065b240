gpConfig = {
