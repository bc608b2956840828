loop
    robo_left()
