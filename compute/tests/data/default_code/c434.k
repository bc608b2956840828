robo_forward()
if robo_scan() is -1
    # todo
    robo_forward()
