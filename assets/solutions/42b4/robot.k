# No scanner, only the detector that counts the tiles along the path ahead: one step, a second
# step, then a turn to the left and a third step. Three means the whole path is floor, so I walk
# all of it; anything less and at least one of those tiles may be missing, so I try the next
# side instead.
loop
    if robo_detect_3() is 3
        robo_forward()
        robo_forward()
        robo_left()
        robo_forward()
    else
        robo_left()
