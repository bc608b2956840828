var a = 0
5 / a
