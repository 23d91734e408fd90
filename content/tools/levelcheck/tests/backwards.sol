# A solution whose actions go back in time: refused before anything loads.
txsolution 1
level row.set
settle 0.5
limit 8
pushes 1
move 2 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 Ramp
push 1.5 1 0 0 -1
