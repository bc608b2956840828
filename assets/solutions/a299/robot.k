# Walls lead in circles here, so I keep a map instead: every place I have stood on, and for each
# the place I first came to it from. From each tile I take a side I have not stood on that shows
# floor, looking ahead first, then left, then back; when none is left I walk back to the place I
# came from and look again there. Every corridor gets walked, the exit's among them.
seq places[]
seq parents[]

# The position of a place in a list, -1 when it is not there.
fun find(place, list[])
    for i, known in list[]
        if known is place
            return i
    return -1

add(places[], robo_location())
add(parents[], 0)
loop
    var here = robo_location()
    var moved = 0
    var turn = 0
    while moved is 0 and turn < 3
        if turn > 0
            robo_left()
        if find(robo_forward_location(), places[]) < 0 and robo_scan() > 0
            robo_forward()
            add(places[], robo_location())
            add(parents[], here)
            moved = 1
        turn += 1
    if moved is 0
        var parent = parents[find(here, places[])]
        while robo_forward_location() is not parent
            robo_left()
        robo_forward()
