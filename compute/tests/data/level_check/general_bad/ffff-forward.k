loop
    robo_forward()
