# Feel the way: the detector counts the floor on my three sides. Three means floor all round, so
# the side ahead is safe; fewer, and I stand at the end of a branch, so I turn round and walk
# back the way I came, which is floor. Walking this way round every branch reaches every tile,
# the exit among them. Where I start I have come from nowhere, so there I only ever step on
# when the count says three.
var came_in = 0
loop
    if robo_detect_adjacent() is 3
        robo_forward()
        came_in = 1
    else if came_in is 1
        robo_left()
        robo_left()
        robo_forward()
