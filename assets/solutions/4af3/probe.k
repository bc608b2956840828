# Fly ahead along the way the robot would walk, keeping the wall on the right, and tell it each
# move. I fly across the side we face and read the tile: over floor I tell the robot to step
# forward and we stand together again; over anything else I fly back, which leaves me facing the
# next side to the left, and tell the robot to turn left. The exits are switched off; a switch I
# fly over I use, which switches its exit on.
var done = 0
while done is 0
    probo_forward()
    var seen = probo_scan()
    if seen is 10
        probo_use()
    if seen > 0 and seen < 10
        transmit(1, 1)
        done = seen is 2
    else
        probo_left()
        probo_left()
        probo_forward()
        transmit(1, 2)
