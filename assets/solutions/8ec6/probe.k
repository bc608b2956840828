# Fly ahead along the way the robot would walk and tell it each step. Switches beside the way
# get flipped; launchers are followed to where they throw.
var facing = 0

# From a launcher to its landing tile, keeping the facing; which way round depends on how the
# launcher points compared with my facing.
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

var done = 0
while done is 0
    probo_forward()
    var seen = probo_scan()
    if seen is 10
        probo_use()
    if seen > 0 and seen < 10
        facing = (facing + 1) % 6
        var flights = 0
        while seen > 2 and seen < 6
            fly(seen, facing)
            flights += 1
            seen = probo_scan()
        transmit(1, 1)
        if flights > 0
            transmit(1, 3)
            transmit(1, flights)
        if seen is 2
            done = 1
    else
        probo_left()
        probo_left()
        probo_forward()
        facing = (facing + 4) % 6
        transmit(1, 2)
