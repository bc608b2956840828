# Explores by scan and neighbour count without remembering anything, and settles open pairs by
# habit: where the count says some but not all unreadable sides are floor, it takes the first of
# them, looking ahead, then left, then back. The side it came in by is floor.
var came_in = 0
loop
    var ahead = robo_scan()
    if ahead > 0
        robo_forward()
        came_in = 1
    else
        var count = robo_detect_adjacent()
        robo_left()
        var left = robo_scan()
        robo_left()
        var back = 1
        if came_in is 0
            back = robo_scan()
        var floor = (ahead > 0) + (left > 0) + (back > 0)
        var some = count > floor
        if ahead > 0 or (ahead is -999 and some)
            robo_left()
            robo_forward()
            came_in = 1
        else if left > 0 or (left is -999 and some)
            robo_left()
            robo_left()
            robo_forward()
            came_in = 1
        else if back > 0 or (back is -999 and some)
            robo_forward()
            came_in = 1
