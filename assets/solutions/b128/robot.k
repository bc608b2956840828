# Keep the wall on my right, where a wall is anything I do not know to be floor, and remember
# what I learn: every place I stand on is floor, and a side once settled stays settled. Scans
# settle what they can read; the neighbour count settles the unreadable sides when it says all of
# them are floor or none is; a side still open I face with the three-tile detector: nought means
# nothing is there, three means the whole path is floor.
# Launchers I never linger on by chance, since a spring wound by my looking around throws me
# wherever it points. Once on one I look straight ahead only: floor there means the launcher is
# part of the way, and I walk on at once; nothing there means the way ends on it, so it must be
# the way across, and I wait until it throws me.
seq floors[]
seq gaps[]
seq launchers[]

# Whether a place is in a list.
fun knows(place, places[])
    for known in places[]
        if known is place
            return 1
    return 0

# What the side at `place` is, looking only when memory does not tell: 1 floor, -1 gap, 0 open.
fun side(place, floors[], gaps[], launchers[])
    if knows(place, floors[])
        return 1
    if knows(place, gaps[])
        return -1
    var seen = robo_scan()
    if seen > 2 and seen < 6
        add(launchers[], place)
    if seen > 0
        add(floors[], place)
        return 1
    if seen is -1
        add(gaps[], place)
        return -1
    return 0

# Stands still until the launcher underfoot has thrown me: my location changes when it does.
fun ride()
    var here = robo_location()
    var now = here
    while now is here
        now = robo_location()

# Settles the open sides when the neighbour count says all of them are floor or none is.
fun count_sides(places[], kinds[], floors[], gaps[])
    var floor = 0
    var open = 0
    for kind in kinds[]
        if kind is 1
            floor += 1
        else if kind is 0
            open += 1
    if open is 0
        return 0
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
        add(kinds[], side(place, floors[], gaps[], launchers[]))
    count_sides(places[], kinds[], floors[], gaps[])
    # Face each side still open with the three-tile detector, and come back to facing back.
    for i, turns in 1, 2
        if kinds[i] is 0
            for t in 1, 2, 3
                robo_left()
                if t is turns
                    var path = robo_detect_3()
                    if path is 0
                        kinds[i] = -1
                        add(gaps[], places[i])
                    else if path is 3
                        kinds[i] = 1
                        add(floors[], places[i])
            count_sides(places[], kinds[], floors[], gaps[])
    var way = -1
    if kinds[0] is 1
        robo_left()
        way = 0
    else if kinds[1] is 1
        robo_left()
        robo_left()
        way = 1
    else if kinds[2] is 1
        way = 2
    if way >= 0
        robo_forward()
        if knows(places[way], launchers[])
            if robo_scan() > 0
                robo_forward()
            else
                ride()
