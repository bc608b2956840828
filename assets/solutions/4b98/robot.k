# The exit is hidden and gated: learn where it is from the data store, keep its switch on, and
# step onto it whenever it lies ahead.
var exit_location = 0
loop
    if robo_forward_location() is exit_location
        robo_forward()
    else
        var ahead = robo_scan()
        if ahead > 0
            robo_forward()
            if ahead is 11
                exit_location = robo_use()
            else if ahead is 10
                if robo_use() is 0
                    robo_use()
        else
            robo_left()
