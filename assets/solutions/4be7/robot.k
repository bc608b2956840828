# Keep the wall on my right, where a wall is anything I do not know to be floor, and remember
# what I learn: every place I stand on is floor, and a side once settled by a scan or by the
# neighbour count stays settled. A side the scan cannot read is floor when the count less the
# floor I know of covers every unsettled side, and a gap when it covers none; what I remember
# from other tiles settles sides that this tile's count alone leaves open.
seq floors[]
seq gaps[]

# Whether a place is in a list.
fun knows(place, places[])
    for known in places[]
        if known is place
            return 1
    return 0

# What the side at `place` is, looking only when memory does not tell: 1 floor, -1 gap, 0 open.
fun side(place, floors[], gaps[])
    if knows(place, floors[])
        return 1
    if knows(place, gaps[])
        return -1
    var seen = robo_scan()
    if seen > 0
        add(floors[], place)
        return 1
    if seen is -1
        add(gaps[], place)
        return -1
    return 0

loop
    var here = robo_location()
    if not knows(here, floors[])
        add(floors[], here)
    # The sides ahead, left and back, in that order; I end up facing back.
    seq places[]
    seq kinds[]
    for turn in 0, 1, 2
        if turn > 0
            robo_left()
        var place = robo_forward_location()
        add(places[], place)
        add(kinds[], side(place, floors[], gaps[]))
    var floor = 0
    var open = 0
    for kind in kinds[]
        if kind is 1
            floor += 1
        else if kind is 0
            open += 1
    if open > 0
        var count = robo_detect_adjacent()
        var settled = 0
        if count - floor is open
            settled = 1
        else if count is floor
            settled = -1
        if settled is not 0
            for i, kind in kinds[]
                if kind is 0
                    kinds[i] = settled
                    if settled is 1
                        add(floors[], places[i])
                    else
                        add(gaps[], places[i])
    if kinds[0] is 1
        robo_left()
        robo_forward()
    else if kinds[1] is 1
        robo_left()
        robo_left()
        robo_forward()
    else if kinds[2] is 1
        robo_forward()
