# Follow the corridor until a data store tells where the hidden exit is, then step onto it as
# soon as it lies ahead.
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
        else
            robo_left()
