-- A laser on its stand and a mirror that turns on its own stand to send the beam aside.
template{name = "Laser with Mirror", category = "Lasers",
         summary = "A laser and a mirror on a turning stand that sends its beam aside."}

block{name = "Laser Stand", at = {0, 0, -6}, size = {1.5, 1, 3}}
laser{name = "Laser", at = {0, 1.5, -6}}
block{name = "Mirror Stand", at = {0, 0, 4}, size = {1, 1.5, 1}}
block{name = "Mirror", at = {0, 1.5, 4}, turn = 45, size = {3, 2, 0.2}}
joint{name = "Mirror Swivel", kind = "hinge", parent = "Mirror Stand", child = "Mirror", pivot = {0, 1.5, 4},
      axis = {0, 1, 0}}
