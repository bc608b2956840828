# Without scans, the detector tells whether anything lies ahead of me.
loop
    if robo_detect_3() > 0
        robo_forward()
    else
        robo_left()
