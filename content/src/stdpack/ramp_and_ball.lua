-- A ball waiting on top of a ramp, and three dominoes at its foot for it to knock over.
template{name = "Ramp and Ball", category = "Ramps and Balls",
         summary = "A steel ball on top of a ramp: let it roll and it knocks over the dominoes at the foot."}

block{name = "Ramp Base", at = {0, -0.2, 1}, size = {4, 0.2, 16}}
-- The back wall rises 6 at z = -6; the slope runs down to z = 6.
incline{name = "Ramp", at = {-2, 0, -6},
        properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 4, Length = 12, Height = 6}}
-- The ball is a moving body that rolls as a solid ball does.
sphere{name = "Ball", at = {0, 7, -5}, inertia = "solid",
       properties = {Radius = 1, Iterations = 12, Instance = "Interactive", Mass = 0.05}}
for i = 1, 3 do
  domino{name = "Foot Domino " .. i, at = {0, 0, 5 + 3 * i}}
end
