# Follow the corridor to the first direction store, then let the stores name the way. A store
# answers a direction when used; to be sure I miss nothing I read each store until it answers
# nought, and walk every direction it gave, in order. The facing is counted along: 0 north, then
# clockwise; even facings lie on point-down tiles.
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

fun face(direction)
    var side = 0
    if direction is 3
        side = 3
    else if direction is 2
        side = 2 - facing % 2
    else if direction is 4
        side = 4 + facing % 2
    while facing is not side
        robo_left()
        facing = (facing + 4) % 6
    return 0

loop
    seq read[]
    var direction = robo_use()
    while direction > 0
        add(read[], direction)
        direction = robo_use()
    for each in read[]
        face(each)
        robo_forward()
        facing = (facing + 1) % 6
