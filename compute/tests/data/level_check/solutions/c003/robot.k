# Steps twice without looking: the answers never prove the floor it steps onto.
robo_forward()
robo_forward()
