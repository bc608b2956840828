if robo_scan() > 0
    robo_forward()
    if robo_scan() > 0
        robo_forward()
