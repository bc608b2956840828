# Follow the corridor; on a switch make sure it ends up powering its exit: a use that answers 0
# has just switched the exit off, so switch it back on.
loop
    var ahead = robo_scan()
    if ahead > 0
        robo_forward()
        if ahead is 10
            var status = robo_use()
            if status is 0
                robo_use()
    else
        robo_left()
