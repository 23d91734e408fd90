-- Two meshing gears on one stand, each turning on its own axle.
template{name = "Gear Pair", category = "Gears",
         summary = "Two meshing gears on one stand: turn the small one and the large one turns back."}

block{name = "Gear Stand", at = {1, 0, -1}, size = {8, 6, 1}}
-- Tooth counts in the ratio of the radii, so the teeth mesh; each tooth spans half its pitch
-- (ToothArc in radians: pi / 12 and pi / 16).
gear{name = "Drive Gear", at = {-1, 4, 0},
     properties = {ToothCount = 12, ToothArc = 0.2618, InnerRadius = 1.2, OuterRadius = 1.5, HoleRadius = 0.2, Width = 0.6}}
gear{name = "Driven Gear", at = {2.5, 4, 0},
     properties = {ToothCount = 16, ToothArc = 0.1963, InnerRadius = 1.7, OuterRadius = 2.0, HoleRadius = 0.2, Width = 0.6}}
joint{name = "Drive Axle", kind = "hinge", parent = "Gear Stand", child = "Drive Gear", pivot = {-1, 4, 0},
      axis = {0, 0, 1}}
joint{name = "Driven Axle", kind = "hinge", parent = "Gear Stand", child = "Driven Gear", pivot = {2.5, 4, 0},
      axis = {0, 0, 1}}
