# I cannot see; the probe can, except where the ground is unreadable. Do what it says: 1 step
# forward, 2 turn left, 4 count the floor around me with the detector and send the count back,
# 3 stand still on the launcher I have just stepped onto until it has thrown me as many
# times as the next order says.
# The probe's next order, waiting for it; a count passes the time while the probe flies.
fun order()
    var said = receive(1)
    while said is -20000
        robo_detect_adjacent()
        said = receive(1)
    return said

# Stands still until I have been thrown `flights` times since I stood at `here`: my location
# changes at every landing.
fun ride(here, flights)
    var landed = 0
    while landed < flights
        var now = robo_location()
        if now is not here
            landed += 1
            here = now

loop
    var said = order()
    if said is 1
        robo_forward()
    else if said is 2
        robo_left()
    else if said is 3
        # Where I stand before the spring can throw me: the flights count from here.
        var here = robo_location()
        ride(here, order())
    else if said is 4
        transmit(2, robo_detect_adjacent())
