var sent = 0
while sent < 20
    transmit(1, sent)
    sent += 1
