-- The "Table Top" starting set (Data/Templates/Basic): a wooden table top over a tiled floor,
-- with a checkpoint and an overhead camera looking at the table.
level{name = "Table Top", author = "Tumblix Editor", comments = "A table top to build on."}

floor{name = "Floor", at = {0, -30, 0}, size = {160, 160}, material = "stone_tile"}
block{name = "Table", at = {0, -2, 0}, size = {80, 2, 50}, material = "wood_table"}
for i, corner in ipairs({{-36, -21}, {36, -21}, {-36, 21}, {36, 21}}) do
  block{name = "Table Leg " .. i, at = {corner[1], -30, corner[2]}, size = {3, 28, 3}, material = "wood_table"}
end

checkpoint{key = "A", eye = {0, 40, -70}, look = {0, 0, 0}}
overhead{eye = {0, 90, 0}, look = {0, 0, 1}}
