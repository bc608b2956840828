# Follow the floor. A launcher ahead is a way across the gap: step on and let it throw me.
# Stand still on a launcher until it has thrown me: my location changes when I land.
fun ride()
    var here = robo_location()
    var now = here
    while now is here
        now = robo_location()

loop
    var ahead = robo_scan()
    if ahead > 0
        robo_forward()
        if ahead > 2 and ahead < 6
            ride()
    else
        robo_left()
