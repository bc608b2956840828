# Two detectors map the dark three tiles at a time: one along a path that bends right at its
# second step, the other along one that bends left at its first. A count of three means the whole
# path is floor, so I walk all of it; anything less and some tile on it may be missing, so I try
# the other detector, then the next side.
loop
    if robo_detect_3() is 3
        robo_forward()
        robo_forward()
        robo_left()
        robo_forward()
    else if robo_detect_3l() is 3
        robo_forward()
        robo_left()
        robo_forward()
        robo_forward()
    else
        robo_left()
