-- The first-run sample, Extras/"Your First Domino Set.set": a floor, ten dominoes in a row,
-- checkpoint 'A' beside them and an overhead camera. The level's comments walk a new author
-- through the toolbars; the editor opens it as an untitled set.
level{
  name = "Your First Domino Set",
  author = "Tumblix Editor",
  comments = table.concat({
    "Welcome to your first domino set!",
    "1. The Dominoes toolbar adds single dominoes, straight rows, curved rows and domino pictures.",
    "   Pick 'Domino Row' and drag across the floor to lay a row after the ten here.",
    "2. The Shapes toolbar adds boxes, spheres, cylinders, inclines, stairs and pipes.",
    "3. The Widgets toolbar adds lasers, pulleys, wires, gears, lights, particles and triggers.",
    "4. The Cameras toolbar sets checkpoints (this set has 'A') and the overhead view.",
    "5. Press Play on the Test toolbar and click the first domino to watch the row fall.",
  }, "\r\n"),
}

floor{name = "Floor", size = {60, 60}, material = "wood_floor"}

for i = 1, 10 do
  domino{name = "Domino " .. i, at = {0, 0, -16 + 3.5 * (i - 1)}}
end

checkpoint{key = "A", eye = {-24, 14, -24}, look = {0, 0, 0}}
overhead{eye = {0, 70, 0}, look = {0, 0, 1}}
