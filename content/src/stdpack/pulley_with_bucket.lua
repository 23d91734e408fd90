-- A wheel on a frame with a bucket hanging from it.
template{name = "Pulley with Bucket", category = "Pulleys",
         summary = "A wheel on a frame with a bucket hanging from it: fill the bucket to pull."}

block{name = "Pulley Frame", at = {0, 0, -1}, size = {1, 10, 1}}
cylinder{name = "Pulley Wheel", at = {0, 9, 0},
         properties = {Radius = 1.5, Length = 0.5, Sides = 16, Up = {0, 0, 1}}}
block{name = "Bucket", at = {1.5, 3, 0}, size = {2, 2, 2}}
joint{name = "Wheel Axle", kind = "hinge", parent = "Pulley Frame", child = "Pulley Wheel", pivot = {0, 9, 0},
      axis = {0, 0, 1}}
joint{name = "Bucket Hook", kind = "ball", parent = "Pulley Wheel", child = "Bucket", pivot = {1.5, 7.5, 0}}
