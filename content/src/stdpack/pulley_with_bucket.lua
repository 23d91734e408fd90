-- A rope over a wheel on a frame: a bucket hangs from one end, a counterweight rests on the ground at
-- the other. Whatever makes the bucket heavier than the counterweight takes it down and lifts the
-- counterweight by as much, the rope never longer than it is.
template{name = "Pulley with Bucket", category = "Pulleys",
         summary = "A wheel on a frame with a bucket hanging from it: fill the bucket to pull."}

block{name = "Pulley Frame", at = {0, 0, -1.5}, size = {1, 10, 1}}
cylinder{name = "Pulley Wheel", at = {0, 9, 0},
         properties = {Radius = 2, Length = 0.5, Sides = 16, Up = {0, 0, 1}}}
-- The bucket and the counterweight are moving boxes (a box stands about its middle), the
-- counterweight the heavier, so that the empty bucket waits high.
box{name = "Bucket", at = {-2, 4, 0},
    properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 2.5, Length = 2.5, Height = 1,
                  Instance = "Interactive", Mass = 0.02}}
box{name = "Counterweight", at = {2, 0.75, 0},
    properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 1.5, Length = 1.5, Height = 1.5,
                  Instance = "Interactive", Mass = 0.03}}
-- The rope: from the bucket up over the wheel's two sides (points of the frame, which holds
-- still) and down to the counterweight.
rope_point{name = "Bucket Hook", at = {-2, 4.5, 0}, parent = "Bucket"}
rope_point{name = "Wheel Left", at = {-2, 9, 0}, parent = "Pulley Frame"}
rope_point{name = "Wheel Right", at = {2, 9, 0}, parent = "Pulley Frame"}
rope_point{name = "Weight Hook", at = {2, 1.5, 0}, parent = "Counterweight"}
rope{name = "Bucket Rope", from = "Bucket Hook", to = "Wheel Left"}
rope{name = "Wheel Rope", from = "Wheel Left", to = "Wheel Right"}
rope{name = "Weight Rope", from = "Wheel Right", to = "Weight Hook"}
