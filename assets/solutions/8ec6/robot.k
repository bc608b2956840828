# I cannot see; the probe can, except where the ground is unreadable. Do what it says: 1 step
# forward, 2 turn left, 4 count the floor around me with the detector and send the count back.
# The probe's next order, waiting for it; a count passes the time while the probe flies.
fun order()
    var said = receive(1)
    while said is -20000
        robo_detect_adjacent()
        said = receive(1)
    return said

loop
    var said = order()
    if said is 1
        robo_forward()
    else if said is 2
        robo_left()
    else if said is 4
        transmit(2, robo_detect_adjacent())
