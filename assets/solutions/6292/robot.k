# Scans cannot tell unknown ground from a hole, but the neighbour count can: the way back is
# always ground, so when one side is a plain hole, the count says whether the unknown side is
# real. Keep the wall on the right and step only where the ground is seen or deduced.
loop
    var ahead = robo_scan()
    if ahead > 0
        robo_forward()
    else
        var neighbours = robo_detect_adjacent()
        robo_left()
        var left = robo_scan()
        if left > 0 or (left is -999 and ahead is -1 and neighbours > 1)
            robo_forward()
        else if ahead is -999 and neighbours > 1
            robo_left()
            robo_left()
            robo_forward()
        else
            robo_left()
