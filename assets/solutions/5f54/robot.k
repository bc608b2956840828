# Head east. A tile with a neighbour on every side marks a turn: from a point-down tile the way
# goes up, from a point-up tile it goes down; the third neighbour is a dead end.
robo_left()
robo_left()
loop
    if robo_detect_adjacent() is 3
        robo_left()
        robo_forward()
        robo_forward()
    else
        robo_forward()
        if robo_detect_adjacent() is 3
            robo_forward()
            robo_left()
        else
            robo_left()
            robo_forward()
