# Every location store names the place of one piece of the hidden floor. Collect the names on
# the way, then step into the unknown only where some store has named the place.
seq mapped[]

# Whether the place is one that a store has named.
fun on_map(place, places[])
    for named in places[]
        if named is place
            return 1
    return 0

# Whether the ground of the given kind, straight ahead, holds the robot.
fun holds(kind, places[])
    if kind is -999
        return on_map(robo_forward_location(), places[])
    if kind > 0
        return 1
    return 0

loop
    var kind = robo_scan()
    if holds(kind, mapped[]) is 0
        robo_left()
        kind = robo_scan()
    robo_forward()
    if kind is 11
        mapped[].add(robo_use())
