# The robot's eyes. The robot and I stand on one tile facing one way, and I keep it so. At each
# tile I fly across each side in turn and read what lies there. Where a scan cannot read the
# ground, the robot's neighbour count can: the count less the floor I have seen is how many of
# the unreadable sides are floor, so all of them are when it equals their number and none is when
# it is nought. The side we came in by is floor. Then I pick the way with the wall on the right,
# tell the robot its turns and its step, and take them myself.
# Where a direction store lies on the way, its direction names the way outright, even where the
# count leaves two unreadable sides open. A store's up, right, down or left is drawn on the map,
# not seen by us, so I count our facing along: 0 north, then clockwise, one more for every step
# and four more for every left turn; on a tile pointing down we face north, south-east or
# south-west, on one pointing up north-east, south or north-west.
# A launcher on the way I ride with the robot: it steps on and waits to be thrown, two rows north
# or three tiles east or west and a row down as the launcher points, and I fly there ahead of it;
# where it lands on another launcher it is thrown again, and I follow the whole chain and tell it
# how many flights to wait for. Switches power the exits: one I fly over I use, and use again
# when its answer says that my use has just switched its exit off, so the exit ends up on.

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
    if seen is 10
        if probo_use() is 0
            probo_use()
    probo_left()
    probo_left()
    probo_forward()
    return seen

# Whether a tile read as `seen` can be walked on: floor, the exit or a direction store.
fun walkable(seen)
    return seen > 0 and seen < 10 or seen is 12

# Whether a side read as `seen` is floor, with `open` unreadable sides of which `open_floor` are
# floor.
fun is_floor(seen, open, open_floor)
    if walkable(seen)
        return 1
    return seen is -999 and open_floor is open

# Flies from the launcher I am on, read as `code`, to where it throws, keeping my facing: which
# way round depends on how the launcher points compared with that facing.
fun fly(code, facing)
    var turn = (facing - 1 - 2 * (code - 3) + 12) % 6 / 2
    if turn is 0
        probo_forward()
        probo_left()
        probo_forward()
        probo_left()
        probo_forward()
        probo_forward()
    else if turn is 1
        probo_left()
        probo_forward()
        probo_left()
        probo_forward()
        probo_left()
        probo_forward()
        probo_forward()
        probo_left()
        probo_left()
    else
        probo_forward()
        probo_forward()
        probo_forward()
        probo_left()
        probo_forward()
        probo_left()

# Whether a tile read as `seen` is a launcher I know how to follow.
fun is_launcher(seen)
    return seen > 2 and seen < 6

# The facing a store's direction names on a tile where we face `facing`.
fun facing_of(direction, facing)
    if direction is 1
        return 0
    if direction is 3
        return 3
    var pointing_down = facing % 2 is 0
    if direction is 2
        return 2 - (1 - pointing_down)
    return 4 + (1 - pointing_down)

var facing = 0
var came_in = 0
var on_store = 0
var done = 0
while done is 0
    if on_store is 1
        var direction = probo_use()
        if direction > 0
            var target = facing_of(direction, facing)
            while facing is not target
                transmit(1, 2)
                probo_left()
                facing = (facing + 4) % 6
            var seen = peek()
            probo_left()
            probo_left()
            transmit(1, 1)
            probo_forward()
            facing = (facing + 1) % 6
            on_store = seen is 12
            done = seen is 2
            continue
    # Ahead, left and back; three looks turn me once round.
    seq sides[]
    for side in 0, 1, 2
        add(sides[], peek())
    if came_in is 1
        sides[2] = 1
    var floor = 0
    var open = 0
    for seen in sides[]
        if walkable(seen)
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
        facing = (facing + 4 * way + 1) % 6
        if is_launcher(sides[way])
            transmit(1, 3)
            var code = sides[way]
            var flights = 0
            while is_launcher(code)
                fly(code, facing)
                flights += 1
                code = probo_scan()
            transmit(1, flights)
            came_in = 0
            on_store = code is 12
            done = code is 2
        else
            came_in = 1
            on_store = sides[way] is 12
            done = sides[way] is 2
