# Do what the probe says: 1 forward, 2 turn left, 3 ride launchers (how many comes next).
fun order()
    var said = receive(1)
    while said is -20000
        said = receive(1)
    return said

fun ride(flights)
    var here = robo_location()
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
    else
        ride(order())
