# Keeps the wall on the right: steps onto anything the scan shows solid, turns at everything
# else, unreadable ground included.
loop
    if robo_scan() > 0
        robo_forward()
    else
        robo_left()
