-- A plank on a pivot: weight on one end lifts the other, which tips the domino beside it.
template{name = "Seesaw", category = "Levers",
         summary = "A plank on a pivot: weight on one end lifts the other and tips the domino beside it."}

block{name = "Fulcrum", at = {0, 0, 0}, size = {2, 2, 2}}
-- The plank is a moving box on a hinge through its middle over the fulcrum, with a plank's moments (in the
-- engine's mass, 100 times "Mass"); a box stands about its middle, so the lever's middle is its place.
box{name = "Lever", at = {0, 2.2, 0},
    properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 2.5, Height = 0.4, Length = 14,
                  Instance = "Interactive", Mass = 0.02, Ixx = 32.7, Iyy = 33.7, Izz = 1.07}}
joint{name = "Lever Pivot", kind = "hinge", parent = "Fulcrum", child = "Lever", pivot = {0, 2.2, 0}, axis = {1, 0, 0}}
domino{name = "Tip Domino", at = {0, 0, 9}}
