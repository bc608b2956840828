# Unknown ground may be missing: step onto it only where a location store vouches for it, and
# keep to the ground a scan shows everywhere else.
var safe = 0
loop
    if robo_forward_location() is safe
        robo_forward()
    else
        var ahead = robo_scan()
        if ahead > 0
            robo_forward()
            if ahead is 11
                safe = robo_use()
        else
            robo_left()
