# The primer's scan-turn loop: turn where the floor ahead ends, step on anything else, unreadable
# ground included.
loop
    var ahead = robo_scan()
    if ahead is -1
        robo_left()
    else
        robo_forward()
