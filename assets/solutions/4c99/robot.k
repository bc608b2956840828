# Never linger on a launcher unless I mean to fly: decide before I step onto it.
# Stand still on a launcher until it has thrown me: my location changes when I land.
fun ride()
    var here = robo_location()
    var now = here
    while now is here
        now = robo_location()

loop
    var seen = robo_scan()
    if seen > 2 and seen < 6
        if robo_detect_3() > 1
            robo_forward()
            robo_forward()
        else if robo_detect_3l() > 1
            robo_forward()
            robo_left()
            robo_forward()
        else
            robo_forward()
            ride()
    else if seen > 0
        robo_forward()
    else
        robo_left()
