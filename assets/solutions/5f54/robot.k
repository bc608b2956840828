# Feel the way: the detector counts the floor on my three sides. Three means floor all round, so
# the side ahead is safe; fewer, and I stand at the end of a branch, so I turn round and walk
# back the way I came, which is floor. Every stage starts on a tile with floor all round, and
# walking this way round every branch reaches every tile, the exit among them.
loop
    if robo_detect_adjacent() is 3
        robo_forward()
    else
        robo_left()
        robo_left()
        robo_forward()
