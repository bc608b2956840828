# Decide before I step onto a launcher. Once I stand on one I have time for one cheap call and a
# step, so I step on only when I know a way off it or where it throws me: a way off is one of the
# two sides I can leave it by (straight on, or after one left turn), a throw lands two rows up for
# a north launcher and three columns over and a row down for the others.
# I keep my own map: I count my place from where I start (x to the right, y up; a step moves me
# across the side I face) and my facing (0 north, then clockwise). A place is floor, a gap, or
# not yet settled; every place I stand on is floor. Scans settle what they read; each count (the
# neighbour count or either three-tile detector) says how many of its three places hold floor,
# and settles them all once the rest of them are known, now or later. I use the detectors, the
# right-bending one and the left-bending one, wherever their places hold a side of mine, a side of
# a launcher, or a launcher's landing that is still open.
# I keep the wall on my right over floor I have settled. A launcher is a wall until I know a way
# off it or its landing: then I step on and leave it straight on, or turn left and leave, or stand
# still until it has thrown me.
seq dxs[] = 0, 1, 1, 0, -1, -1
seq dys[] = 1, 0, 0, -1, 0, 0
var x = 0
var y = 0
var f = 0
seq floors[]
seq gaps[]
seq scanned[]
seq counted[]
seq counts[]
seq launchers[]
seq landings[]

fun place(px, py)
    return (px + 500) * 1000 + py + 500

fun place_x(p)
    return p / 1000 - 500

fun place_y(p)
    return p % 1000 - 500

# The place across side `facing` of place `p`.
fun across(p, facing)
    return place(place_x(p) + dxs[facing], place_y(p) + dys[facing])

fun has(p, places[])
    for q in places[]
        if q is p
            return 1
    return 0

# 1 floor, -1 gap, 0 not settled.
fun state(p)
    if has(p, floors[])
        return 1
    if has(p, gaps[])
        return -1
    return 0

fun learn(p, kind)
    if state(p) is 0
        if kind is 1
            add(floors[], p)
        else
            add(gaps[], p)
    return 0

# Settles what the counts force, over and over until nothing more follows.
fun settle()
    var changed = 1
    while changed
        changed = 0
        var i = 0
        while i < size(counts[])
            var floor = 0
            var open = 0
            for j in 0, 1, 2
                var s = state(counted[i * 3 + j])
                if s is 1
                    floor += 1
                else if s is 0
                    open += 1
            if open > 0 and (floor is counts[i] or floor + open is counts[i])
                var kind = 1
                if floor is counts[i]
                    kind = -1
                for j in 0, 1, 2
                    learn(counted[i * 3 + j], kind)
                changed = 1
            i += 1
    return 0

fun remember_count(a, b, c, n)
    add(counted[], a)
    add(counted[], b)
    add(counted[], c)
    add(counts[], n)
    settle()
    return 0

fun turn_left()
    robo_left()
    f = (f + 4) % 6
    return 0

fun face(facing)
    while f is not facing
        turn_left()
    return 0

# Looks at the side I face, once: a scan settles it, and a launcher is noted with where it throws.
fun look()
    var p = across(place(x, y), f)
    if has(p, scanned[])
        return 0
    add(scanned[], p)
    var seen = robo_scan()
    if seen is -1
        learn(p, -1)
    else if seen > 0
        learn(p, 1)
    if seen > 2 and seen < 6
        add(launchers[], p)
        if seen is 3
            add(landings[], place(place_x(p), place_y(p) + 2))
        else if seen is 4
            add(landings[], place(place_x(p) + 3, place_y(p) - 1))
        else
            add(landings[], place(place_x(p) - 3, place_y(p) - 1))
    return 0

# The three places a detector counts when I face `facing`: the right-bending one (`bend` 0) the
# place ahead, a second step, and a left turn and a third step; the left-bending one (`bend` 1)
# the place ahead, a left turn and a second step, and a third step.
seq path[]
fun detector_path(facing, bend)
    while size(path[]) > 0
        remove(path[], 0)
    var p = across(place(x, y), facing)
    add(path[], p)
    var g = (facing + 1) % 6
    if bend is 0
        p = across(p, g)
        add(path[], p)
        g = ((g + 1) % 6 + 4) % 6
    else
        g = (g + 4) % 6
        p = across(p, g)
        add(path[], p)
        g = (g + 1) % 6
    add(path[], across(p, g))
    return 0

fun is_side(p, of)
    for side in 0, 1, 2, 3, 4, 5
        if across(of, side) is p
            return 1
    return 0

# Whether a place is worth a detector: not settled, and a side of mine, a side of a launcher, or
# where a launcher throws.
fun wanted(p)
    if state(p) is not 0
        return 0
    if has(p, landings[]) or is_side(p, place(x, y))
        return 1
    for launcher in launchers[]
        if is_side(p, launcher)
            return 1
    return 0

fun landing_of(p)
    for i, launcher in launchers[]
        if launcher is p
            return landings[i]
    return 0

# How I would get on across the side I face now: 0 not at all, 1 a step onto floor, 2 a step
# onto a launcher and on straight, 3 a step onto a launcher, a left turn and on, 4 a step onto a
# launcher and its throw.
fun way()
    var p = across(place(x, y), f)
    if state(p) is not 1
        return 0
    var landing = landing_of(p)
    if not landing
        return 1
    var g = (f + 1) % 6
    if state(across(p, g)) is 1
        return 2
    if state(across(p, (g + 4) % 6)) is 1
        return 3
    if state(landing) is 1
        return 4
    return 0

fun step()
    var p = across(place(x, y), f)
    robo_forward()
    x = place_x(p)
    y = place_y(p)
    f = (f + 1) % 6
    return 0

# Stands still until the launcher underfoot has thrown me: my location changes when it does.
fun ride()
    var here = robo_location()
    var now = here
    while now is here
        now = robo_location()
    return 0

loop
    learn(place(x, y), 1)
    var arrived = f
    # Look at my three sides: ahead, left and back.
    look()
    turn_left()
    look()
    turn_left()
    look()
    var a = across(place(x, y), f)
    var b = across(place(x, y), (f + 4) % 6)
    var c = across(place(x, y), (f + 2) % 6)
    if state(a) is 0 or state(b) is 0 or state(c) is 0
        remember_count(a, b, c, robo_detect_adjacent())
    # Both detectors wherever their places hold something worth settling.
    for turn in 0, 1, 2
        var facing = (arrived + turn * 4) % 6
        for bend in 0, 1
            detector_path(facing, bend)
            if wanted(path[0]) or wanted(path[1]) or wanted(path[2])
                face(facing)
                var n = 0
                if bend is 0
                    n = robo_detect_3()
                else
                    n = robo_detect_3l()
                remember_count(path[0], path[1], path[2], n)
    # Keep the wall on my right: ahead if I can, else left, else back.
    var moved = 0
    for turn in 0, 1, 2
        if not moved
            face((arrived + turn * 4) % 6)
            var how = way()
            if how
                var launcher = across(place(x, y), f)
                step()
                if how is 2
                    step()
                else if how is 3
                    turn_left()
                    step()
                else if how is 4
                    var landing = landing_of(launcher)
                    ride()
                    x = place_x(landing)
                    y = place_y(landing)
                moved = 1
