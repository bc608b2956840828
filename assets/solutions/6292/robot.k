# Keep the wall on my right, where a wall is anything I do not know to be floor. Scans show floor
# and gaps; a side the scan cannot read is settled by the neighbour count: the count less the
# floor I can see is how many unreadable sides are floor, so all of them are floor when it equals
# their number and all are gaps when it is nought. The side I came in by is floor.

# Whether a side that scanned as `seen` is floor, with `unreadable` sides in all and the count
# saying `unreadable_floor` of them are floor.
fun is_floor(seen, unreadable, unreadable_floor)
    if seen > 0
        return 1
    return seen is -999 and unreadable_floor is unreadable

var came_in = 0
loop
    var ahead = robo_scan()
    if ahead > 0
        robo_forward()
        came_in = 1
    else
        # The dance: look left and back, then count.
        var count = robo_detect_adjacent()
        robo_left()
        var left = robo_scan()
        robo_left()
        var back = 1
        if came_in is 0
            back = robo_scan()
        var floor = (ahead > 0) + (left > 0) + (back > 0)
        var unreadable = (ahead is -999) + (left is -999) + (back is -999)
        var unreadable_floor = count - floor
        if is_floor(ahead, unreadable, unreadable_floor)
            robo_left()
            robo_forward()
            came_in = 1
        else if is_floor(left, unreadable, unreadable_floor)
            robo_left()
            robo_left()
            robo_forward()
            came_in = 1
        else if is_floor(back, unreadable, unreadable_floor)
            robo_forward()
            came_in = 1
