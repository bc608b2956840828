# Everything the facility has taught at once: the first turn shows the side of every unnamed
# fork in the dark, location stores name the rest of the hidden floor, and plain ground is
# simply seen.
robo_forward()
var first_side = 1
if robo_scan() is -1
    first_side = 2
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
    if kind is -1
        robo_left()
        kind = robo_scan()
    else if holds(kind, mapped[]) is 0
        robo_left()
        var left = robo_scan()
        if holds(left, mapped[]) is 0 and (left is -1 or first_side is 1)
            robo_left()
            robo_left()
        else
            kind = left
    robo_forward()
    if kind is 11
        mapped[].add(robo_use())
