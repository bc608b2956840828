# Feels the way by the neighbour count alone and guesses where it cannot tell: three sides of
# floor means the side ahead is safe; two, counting the side it came in by, means one of the
# other two is floor, and it takes the one ahead by habit; fewer, and it walks back.
var came_in = 0
loop
    var count = robo_detect_adjacent()
    if count is 3 or (count is 2 and came_in is 1)
        robo_forward()
        came_in = 1
    else if came_in is 1
        robo_left()
        robo_left()
        robo_forward()
