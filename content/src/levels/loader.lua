-- The loader's backdrop: a lit table-top spiral of sixty dominoes seen from one checkpoint. It is
-- read before any content pack is loaded, so it is compiled without a template set and carries
-- its own materials.
level{
  name = "Loader",
  author = "Ostrane",
  comments = "The spiral behind the loading screen.",
}

floor{name = "Table", at = {0, 0, 0}, size = {90, 90}, material = "wood_table"}
light{at = {20, 60, -30}}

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
  domino{name = "Spiral" .. i, at = {x, 0, z}, turn = math.deg(math.atan2(tx, tz))}
  angle = angle + spacing / math.sqrt(r * r + dr * dr)
end

checkpoint{key = "A", eye = {0, 70, -75}, look = {0, 0, 0}}
