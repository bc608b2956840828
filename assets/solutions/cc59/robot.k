# Scan first; where the scan cannot tell, ask the detector.
fun way_ahead()
    var seen = robo_scan()
    if seen is -999
        seen = robo_detect_3()
    return seen > 0

loop
    if way_ahead()
        robo_forward()
    else
        robo_left()
