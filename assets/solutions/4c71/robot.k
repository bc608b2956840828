# Keep the wall on the right. Back home after a lap, turn about: walked the other way round,
# the passages the first lap passed on the left come up on the right.
var home = robo_location()
var steps = 0
loop
    var ahead = robo_scan()
    if ahead > 0
        robo_forward()
        steps += 1
        if steps > 2 and robo_location() is home
            robo_left()
            robo_left()
    else
        robo_left()
