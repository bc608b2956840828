# Keep the wall on one side: every dead end turns me round, and the exit comes at last.
loop
    if robo_scan() > 0
        robo_forward()
    else
        robo_left()
