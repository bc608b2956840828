robo_forward()
robo_left()
robo_forward()
robo_use()
