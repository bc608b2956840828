# Settle before I leap, and when nothing is left to settle, leap by elimination. I map the
# floor as I go: scans, the neighbour count and the three-tile detector settle places, and a
# launcher is a wall until the place it throws to is settled floor; then I step onto it and wait
# to be thrown. I keep the wall on my right over floor I have settled.
# When a whole lap teaches me nothing new, my map has no way on, and the level must have one: so
# it is one of the launchers I have not ruled out. I rule out those whose landing I have settled
# as a gap, and ride the next launcher I pass that is left.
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
# The move that began the current lap, and how much I knew then; stuck once a lap has taught
# me nothing.
var lap_place = 0
var lap_facing = 0
var lap_known = -1
var stuck = 0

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

# The three places the three-tile detector counts when I face `facing`: ahead, a second step,
# and a left turn and a third step.
seq path[]
fun detector_path(facing)
    while size(path[]) > 0
        remove(path[], 0)
    var p = across(place(x, y), facing)
    add(path[], p)
    var g = (facing + 1) % 6
    p = across(p, g)
    add(path[], p)
    g = ((g + 1) % 6 + 4) % 6
    add(path[], across(p, g))
    return 0

# Whether a place is worth a detector: not settled and a side of mine or where a launcher throws.
fun wanted(p)
    if state(p) is not 0
        return 0
    if has(p, landings[])
        return 1
    for side in 0, 1, 2, 3, 4, 5
        if across(place(x, y), side) is p
            return 1
    return 0

# Whether I may step across the side I face now: onto floor that is no launcher, or onto a
# launcher whose throw lands on floor.
fun passable()
    var p = across(place(x, y), f)
    if state(p) is not 1
        return 0
    for i, launcher in launchers[]
        if launcher is p
            if stuck
                return state(landings[i]) is not -1
            return state(landings[i]) is 1
    return 1

fun landing_of(p)
    for i, launcher in launchers[]
        if launcher is p
            return landings[i]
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
    # The three-tile detector wherever its places hold something worth settling.
    for turn in 0, 1, 2
        var facing = (arrived + turn * 4) % 6
        detector_path(facing)
        if wanted(path[0]) or wanted(path[1]) or wanted(path[2])
            face(facing)
            remember_count(path[0], path[1], path[2], robo_detect_3())
    # Keep the wall on my right: ahead if I can, else left, else back.
    var moved = 0
    for turn in 0, 1, 2
        if not moved
            face((arrived + turn * 4) % 6)
            if passable()
                var known = size(floors[]) + size(gaps[])
                if known is not lap_known
                    lap_place = place(x, y)
                    lap_facing = f
                    lap_known = known
                else if lap_place is place(x, y) and lap_facing is f
                    stuck = 1
                var p = across(place(x, y), f)
                robo_forward()
                x = place_x(p)
                y = place_y(p)
                f = (f + 1) % 6
                var landing = landing_of(p)
                if landing
                    ride()
                    stuck = 0
                    x = place_x(landing)
                    y = place_y(landing)
                moved = 1
