# Every stage is the same climb, only longer: two steps up and round, then face north again.
loop
    robo_forward()
    robo_forward()
    robo_left()
