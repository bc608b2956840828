var data_store_scan = robo_scan()
var in_front_1 = robo_forward_location()

robo_forward()

var exit_location = robo_use()
var in_front_2 = robo_forward_location()

robo_forward()
