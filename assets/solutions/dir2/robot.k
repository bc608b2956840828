# Each direction store holds a whole leg of the route: read it to the end, walk it, and read the
# store that waits where the leg ends. The facing is counted along: 0 north, then clockwise;
# even facings lie on point-down tiles.
var facing = 0
var ahead = robo_scan()
while ahead is not 12
    if ahead > 0
        robo_forward()
        facing = (facing + 1) % 6
    else
        robo_left()
        facing = (facing + 4) % 6
    ahead = robo_scan()
robo_forward()
facing = (facing + 1) % 6
loop
    seq leg[]
    var direction = robo_use()
    while direction > 0
        add(leg[], direction)
        direction = robo_use()
    for step in leg[]
        var side = 0
        if step is 3
            side = 3
        else if step is 2
            side = 2 - facing % 2
        else if step is 4
            side = 4 + facing % 2
        while facing is not side
            robo_left()
            facing = (facing + 4) % 6
        robo_forward()
        facing = (facing + 1) % 6
