# I cannot see; the probe can. Do what it says: 1 step forward, 2 turn left.
# The probe's next order, waiting for it; a look ahead passes the time while the probe flies.
fun order()
    var said = receive(1)
    while said is -20000
        robo_forward_location()
        said = receive(1)
    return said

loop
    if order() is 1
        robo_forward()
    else
        robo_left()
