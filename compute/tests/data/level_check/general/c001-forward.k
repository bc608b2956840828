# Steps on for ever without looking.
loop
    robo_forward()
