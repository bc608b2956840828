loop
    var scan = robo_scan()
    if scan is 1
        robo_forward()
