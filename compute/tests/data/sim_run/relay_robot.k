var got = 0
var sum = 0
while got < 20
    var value = receive(1)
    if value > -20000
        got += 1
        sum += value
robo_forward()
sum
