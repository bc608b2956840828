var zero = 0
robo_left()
7 / zero
