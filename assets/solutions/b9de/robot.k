# Unreadable ground may be missing: step onto it only where a location store has named it, and
# keep the wall on my right over the floor I can see. A store names its tile before I get
# there, and sometimes a second store comes before the first one's tile: I keep the last two
# places named.
var named = 0
var named_before = 0

# Whether the side I face is floor: seen as floor, or unreadable but named by a store.
fun is_floor(seen, named, named_before)
    if seen > 0
        return 1
    if seen is -999
        var place = robo_forward_location()
        return place is named or place is named_before
    return 0

var came_in = 0
loop
    var seen = robo_scan()
    var go = is_floor(seen, named, named_before)
    if not go
        robo_left()
        seen = robo_scan()
        go = is_floor(seen, named, named_before)
        if not go
            # Back the way I came, which is floor once I have moved; a store there is read
            # again.
            robo_left()
            seen = robo_scan()
            go = came_in or is_floor(seen, named, named_before)
    if go
        robo_forward()
        came_in = 1
        if seen is 11
            named_before = named
            named = robo_use()
