-- One object of every kind the builders make, for the compiler's round trip.
level{name = "Every Kind", author = "Level compiler tests", comments = "One of each."}

floor{name = "Ground", size = {80, 80}, material = "stone_tile"}
block{name = "Plinth", at = {20, 0, 20}, size = {4, 3, 4}, material = "brick"}

for i = 1, 3 do
  domino{name = "K" .. i, at = {-20, 0, 3.5 * i}}
end

plane{name = "Panel", at = {0, 0.1, -20},
      properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 4, Length = 4}}
box{name = "Crate", at = {5, 1, -20},
    properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 2, Length = 2, Height = 2}}
chamfer_box{name = "Rounded", at = {10, 1, -20}}
incline{name = "Ramp", at = {15, 0, -20}}
cylinder{name = "Drum", at = {20, 0, -20}, properties = {Up = {0, 1, 0}, Radius = 1, Length = 2, Sides = 12}}
ellipse{name = "Disc", at = {25, 0, -20}}
sphere{name = "Ball", at = {30, 1, -20}, properties = {Radius = 1, Iterations = 12}}
sphere{name = "Solid Ball", at = {34, 1.5, -20}, inertia = "solid",
       properties = {Radius = 1.5, Iterations = 12, Mass = 0.02, Instance = "Interactive"}}
wedge{name = "Chock", at = {35, 0, -20}}
stairs{name = "Steps", at = {0, 0, 30}}
track_flat{name = "Flat", at = {5, 0, 30}}
track_straight{name = "Straight", at = {10, 0, 30}}
track_start{name = "Start", at = {15, 0, 30}}
track_curve{name = "Curve", at = {20, 0, 30}}
track_straight{name = "Long", at = {10, 0, 36}, properties = {Length = 14}}
pipe{name = "Pipe", at = {25, 0, 30}}
gear{name = "Cog", at = {-10, 2, 0}}
gear_socket{name = "Socket", at = {-10, 2, 5}}
laser{name = "Beam", at = {-15, 1, 0}, properties = {LaserBehavior = "Block"}}
trigger{name = "Tripwire", at = {-15, 1, 10},
        properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 2, Length = 2, Height = 2}}
emitter{name = "Sparks", at = {-15, 3, 15}}
cage{name = "Cage", at = {30, 0, 10}}
cage_door{name = "Door", at = {30, 0, 12}}
perch{name = "Perch", at = {30, 0, 20}}

rope_point{name = "Hook", at = {0, 10, 0}}
rope_point{name = "Weight", at = {0, 4, 0}, parent = "Crate"}
rope{name = "Line", from = "Hook", to = "Weight"}
wire_point{name = "Plus", at = {-5, 0, 0}, properties = {Terminal = true, CircuitPower = 1}}
wire_point{name = "Minus", at = {-5, 0, 4}}
wire{name = "Lead", from = "Plus", to = "Minus"}

joint{name = "Axle", kind = "hinge", parent = "Crate", child = "Drum", pivot = {5, 1, -20}, axis = {0, 0, 1}}
joint{name = "Knuckle", kind = "ball", parent = "Crate", child = "Ball", pivot = {6, 1, -20}}

checkpoint{key = "B", eye = {0, 40, -60}, look = {0, 0, 0}}
objective{name = "Goal", text = "Topple all three.", eye = {-20, 10, -10}, look = {-20, 0, 7}}
flyby{name = "Sweep", eye = {60, 30, 0}, look = {0, 0, 0}, properties = {ImmediateCameraJump = true}}
chase{name = "Follow", eye = {-25, 6, 0}, look = {-20, 0, 10}}
overhead{eye = {0, 90, 0}, look = {0, 0, 1}}
parrot{name = "Kestra", at = {30, 1, 10}, properties = {NeedsRescuing = 1}}
light{at = {10, 50, -10}}

group{name = "Spare", properties = {JournalName = "A spare crate"}}
unlock{name = "Golden Crate", group = "Spare", dominoes = 3, summary = "Topple three", source = "Every Kind"}
