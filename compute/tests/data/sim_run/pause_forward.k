pause()
robo_forward()
