# Keep the wall on the right: step onto anything solid ahead, otherwise turn.
loop
    var scan = robo_scan()
    if scan > 0
        robo_forward()
    else
        robo_left()
