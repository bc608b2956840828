robo_left()
