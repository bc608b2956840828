# Every location store names the place of one piece of unreadable floor, often long before I get
# there and with other stores in between: I keep every place named. Unreadable ground is floor
# only where a store named it; I keep the wall on my right over the floor I know.
seq named[]

# Whether a place is in a list.
fun knows(place, places[])
    for known in places[]
        if known is place
            return 1
    return 0

# Whether the side I face, seen as `seen`, is floor.
fun is_floor(seen, named[])
    if seen > 0
        return 1
    if seen is -999
        return knows(robo_forward_location(), named[])
    return 0

var came_in = 0
loop
    var seen = robo_scan()
    var go = is_floor(seen, named[])
    if not go
        robo_left()
        seen = robo_scan()
        go = is_floor(seen, named[])
        if not go
            # Back the way I came, which is floor once I have moved; a store there is read
            # again.
            robo_left()
            seen = robo_scan()
            go = came_in or is_floor(seen, named[])
    if go
        robo_forward()
        came_in = 1
        if seen is 11
            add(named[], robo_use())
