-- The loader's backdrop: a lit spiral of sixty dominoes standing on a table top, seen from its one
-- checkpoint while a level loads. It is read before any content pack is loaded, so it is compiled
-- without a template set and carries its own materials.
level{
  name = "Loader",
  author = "Ostrane",
  comments = "The spiral behind the loading screen.",
}

-- The room's floor, and a table whose top surface is at `top`.
local top = 30
floor{name = "Room floor", at = {0, 0, 0}, size = {240, 240}, material = "wood_floor"}
block{name = "Table top", at = {0, top - 2, 0}, size = {70, 2, 70}, material = "wood_table"}
for _, corner in ipairs({{"Leg NE", 31, 31}, {"Leg NW", -31, 31}, {"Leg SE", 31, -31}, {"Leg SW", -31, -31}}) do
  block{name = corner[1], at = {corner[2], 0, corner[3]}, size = {3, top - 2, 3}, material = "wood_plank"}
end

-- One light above the table, towards the camera's side.
light{at = {20, top + 60, -30}}

-- An Archimedean spiral r = inner + pitch * angle / (2 pi), one domino every `spacing` along it,
-- each turned so that it falls along the curve.
local inner, pitch, spacing, count = 8, 6, 3.5, 60
local angle = 0
for i = 1, count do
  local r = inner + pitch * angle / (2 * math.pi)
  local x, z = r * math.cos(angle), r * math.sin(angle)
  -- The curve's direction: d/d(angle) of (r cos, r sin).
  local dr = pitch / (2 * math.pi)
  local tx = dr * math.cos(angle) - r * math.sin(angle)
  local tz = dr * math.sin(angle) + r * math.cos(angle)
  domino{name = "Spiral" .. i, at = {x, top, z}, turn = math.deg(math.atan2(tx, tz))}
  angle = angle + spacing / math.sqrt(r * r + dr * dr)
end

-- The loader's view: from above the table's near edge, down onto the spiral's middle.
checkpoint{key = "A", eye = {0, top + 60, -70}, look = {0, top, 0}}
