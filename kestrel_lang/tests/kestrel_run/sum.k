var a = 3
a + 4
