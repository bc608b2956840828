# Fly ahead along the way the robot would walk, keeping the wall on the right, and tell it each
# move. I fly across the side we face and read the tile: over floor I tell the robot to step
# forward and we stand together again; over nothing I fly back, which leaves me facing the next
# side to the left, and tell the robot to turn left.
var done = 0
while done is 0
    probo_forward()
    var seen = probo_scan()
    if seen > 0
        transmit(1, 1)
        done = seen is 2
    else
        probo_left()
        probo_left()
        probo_forward()
        transmit(1, 2)
