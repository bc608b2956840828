# An unknown tile with nothing beyond it can only be a launcher: ride it.
# Stand still on a launcher until it has thrown me: my location changes when I land.
fun ride()
    var here = robo_location()
    var now = here
    while now is here
        now = robo_location()

loop
    var seen = robo_scan()
    if seen is -999
        var count = robo_detect_3()
        if count is 1
            seen = 3
        else if count > 1
            seen = 1
    if seen > 0
        robo_forward()
        if seen > 2 and seen < 6
            ride()
    else
        robo_left()
