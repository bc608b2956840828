# The robot's eyes. The robot and I stand on one tile facing one way, and I keep it so. At each
# tile I fly across each side in turn and read what lies there. Where a scan cannot read the
# ground, the robot's neighbour count can: the count less the floor I have seen is how many of
# the unreadable sides are floor, so all of them are when it equals their number and none is when
# it is nought. The side we came in by is floor. Then I pick the way with the wall on the right,
# tell the robot its turns and its step, and take them myself.

# The next value the robot sends under `subject`, waiting for it.
fun heard(subject)
    var said = receive(subject)
    while said is -20000
        said = receive(subject)
    return said

# Flies across the side I face, reads the tile there and flies back; I end up facing the next
# side to the left.
fun peek()
    probo_forward()
    var seen = probo_scan()
    probo_left()
    probo_left()
    probo_forward()
    return seen

# Whether a side read as `seen` is floor, with `open` unreadable sides of which `open_floor` are
# floor.
fun is_floor(seen, open, open_floor)
    if seen > 0 and seen < 10
        return 1
    return seen is -999 and open_floor is open

var came_in = 0
var done = 0
while done is 0
    # Ahead, left and back; three looks turn me once round.
    seq sides[]
    for side in 0, 1, 2
        add(sides[], peek())
    if came_in is 1
        sides[2] = 1
    var floor = 0
    var open = 0
    for seen in sides[]
        if seen > 0 and seen < 10
            floor += 1
        else if seen is -999
            open += 1
    var open_floor = 0
    if open > 0
        transmit(1, 4)
        open_floor = heard(2) - floor
    var way = -1
    for side, seen in sides[]
        if way < 0 and is_floor(seen, open, open_floor)
            way = side
    if way >= 0
        var turns = 0
        while turns < way
            transmit(1, 2)
            probo_left()
            turns += 1
        transmit(1, 1)
        probo_forward()
        came_in = 1
        done = sides[way] is 2
