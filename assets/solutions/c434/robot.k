# Step, then look: where the floor ends ahead, the corridor goes on to the left.
loop
    robo_forward()
    if robo_scan() is -1
        robo_left()
