# The first turn of the way is the discovery: wherever the unseen floor forks later on,
# the real ground lies on the same side the first turn took. Remember it and trust it.
robo_forward()
var first_side = 1
if robo_scan() is -1
    first_side = 2

# Faces the side the way goes on from a fork, given what lies to the left.
fun face_way(left, remembered)
    if left is -1 or (left is -999 and remembered is 1)
        robo_left()
        robo_left()

loop
    var ahead = robo_scan()
    if ahead > 0
        robo_forward()
    else if ahead is -1
        robo_left()
        robo_forward()
    else
        robo_left()
        face_way(robo_scan(), first_side)
        robo_forward()
