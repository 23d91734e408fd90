-- Two meshing gears on one stand, each turning on its own axle.
template{name = "Gear Pair", category = "Gears",
         summary = "Two meshing gears on one stand: turn the small one and the large one turns back."}

block{name = "Gear Stand", at = {1, 0, -1}, size = {8, 6, 1}}
gear{name = "Drive Gear", at = {-1, 4, 0}}
gear{name = "Driven Gear", at = {2.5, 4, 0}}
joint{name = "Drive Axle", kind = "hinge", parent = "Gear Stand", child = "Drive Gear", pivot = {-1, 4, 0},
      axis = {0, 0, 1}}
joint{name = "Driven Axle", kind = "hinge", parent = "Gear Stand", child = "Driven Gear", pivot = {2.5, 4, 0},
      axis = {0, 0, 1}}
