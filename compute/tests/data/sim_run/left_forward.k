robo_left()
robo_forward()
