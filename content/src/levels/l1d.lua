-- Level 1, "First Push": an S of dominoes on a table with one domino missing in the middle of its
-- second bend, and one spare domino in the toy box. Pushed alone, the row runs round the first
-- bend and stops at the hole; the spare set into the hole carries it to the end.
level{
  name = "First Push",
  author = "Ostrane",
  comments = "One domino is missing from the row. Find the gap, put the spare domino in it and push the first domino.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 1}, {40, 1}},
  scripts = {{name = "Music", text = "function OnBeginMusic(domino_set) return \"music02\" end"}},
}

sky{}
floor{name = "Table", at = {0, 0, 28}, size = {64, 84}, material = "wood_table"}
light{at = {10, 70, -20}}

-- The S, walked like a turtle: a domino every 3.5 units, heading in degrees (0 is +z, 90 is +x);
-- a bend turns the heading by `turn` degrees over `count` dominoes.
local pieces = {
  {count = 6, turn = 0},
  {count = 9, turn = 180},
  {count = 3, turn = 0},
  {count = 9, turn = -180},
  {count = 5, turn = 0},
}
-- The hole: the middle of the second bend, with more room on either side of it than elsewhere so
-- that the row cannot leap it however the game's frames fall (the row's last domino is thrown
-- forward by its fall and came within reach of the far side with 4.6 at some frame lengths); the
-- spare set there still reaches both neighbours with room to spare.
local hole = 6 + 9 + 3 + 5
local x, z, heading = -10, 0, 0
local row = {}
for _, piece in ipairs(pieces) do
  local step = piece.turn / piece.count
  for _ = 1, piece.count do
    heading = heading + step / 2
    row[#row + 1] = {x = x, z = z, turn = heading}
    local r = math.rad(heading)
    local spacing = (#row == hole - 1 or #row == hole) and 5.6 or 3.5
    x, z = x + spacing * math.sin(r), z + spacing * math.cos(r)
    heading = heading + step / 2
  end
end
-- The spare snaps into the gap from the domino before it, at the gap's spacing; the domino after
-- it lends no snap (a snap from a domino of a bend would miss the gap's spot by the bend's turn).
local function GapSnap(i, gapIndex, spacing)
  return {SmartSnappable = i ~= gapIndex + 1, SmartSnapDistance = i == gapIndex - 1 and spacing or nil}
end

local names = {}
for i, spot in ipairs(row) do
  if i ~= hole then
    local name = "Row" .. i
    names[#names + 1] = name
    domino{name = name, at = {spot.x, 0, spot.z}, turn = spot.turn, properties = GapSnap(i, hole, 5.6)}
  end
end

-- The spare: a domino that shapes the toy and leaves the level. A toy is placed as it comes out
-- of the box (the player moves it but cannot turn it), so the spare comes turned to the hole's
-- heading.
group{name = "Spare", properties = {SummaryInfo = "A spare domino"}}
domino{name = "Spare", at = {0, 0, 0}, turn = row[hole].turn, group = "Spare", properties = {SmartSnappable = true}}
toy{name = "A spare domino", group = "Spare", quantity = 1, summary = "A spare domino", keep_group = false}

parrot{name = "Pimento", at = {-24, 12, 40}, turn = 90}
perch{name = "Pimento Perch", at = {-24, 0, 40}, material = "wood_plank",
      properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {-24, 2, 60}}
emitter{name = "WinFirework2", at = {24, 2, 60}}

checkpoint{key = "A", eye = {0, 75, -30}, look = {0, 0, 30}}
checkpoint{key = "\255", eye = {-10, 14, -16}, look = {-10, 2, 6}}
checkpoint{key = "B", eye = {10, 28, 12}, look = {10, 0, 42}}
checkpoint{key = "C", eye = {30, 30, 30}, look = {0, 0, 50}}
flyby{eye = {-40, 50, 80}, look = {0, 0, 30}}
flyby{eye = {40, 40, 70}, look = {0, 0, 30}}
flyby{eye = {0, 75, -30}, look = {0, 0, 30}}

local h = row[hole]
hint{name = "Count the bends",
     text = "The row stops somewhere. Push it once and look where the last domino fell.",
     eye = {-25, 30, 0}, look = {0, 0, 30}}
hint{name = "The second bend",
     text = "There is a gap in the middle of the second bend. The spare domino fits there.",
     eye = {h.x + 8, 16, h.z - 14}, look = {h.x, 0, h.z}}

solution{
  settle = 0.5,
  limit = 40,
  pushes = 1,
  actions = {
    {action = "place", time = 0, item = "A spare domino", at = {h.x, 0, h.z}},
    {action = "push", time = 0.25, object = "Row1", direction = {0, 0, 1}},
  },
  order = names,
}
