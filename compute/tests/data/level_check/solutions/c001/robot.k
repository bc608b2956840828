robo_forward()
