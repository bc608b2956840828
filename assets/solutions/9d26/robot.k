# In the dark: the detectors find the floor, and a lone tile is a launcher.
# Stand still on a launcher until it has thrown me: my location changes when I land.
fun ride()
    var here = robo_location()
    var now = here
    while now is here
        now = robo_location()

loop
    var count = robo_detect_3()
    if count is 0
        robo_left()
    else if count is 1 and robo_detect_3l() is 1
        robo_forward()
        ride()
    else
        robo_forward()
