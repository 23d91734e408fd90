-- Level 2, "Two Roads": a stem ends in a fork domino that starts two branches. The left branch runs
-- straight on; the right one swings out, turns back and crosses the left branch once (the dominoes
-- at the crossing are linked to their own branch, so either branch passes through the other).
-- Each branch misses one domino; two spares wait in the toy box.
level{
  name = "Two Roads",
  author = "Ostrane",
  comments = "The row splits in two and the roads cross. Both must reach their ends.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 1}, {45, 1}},
  scripts = {{name = "Music", text = "function OnBeginMusic(domino_set) return \"music03\" end"}},
}

sky{}
floor{name = "Table", at = {4, 0, 26}, size = {72, 80}, material = "wood_table"}
light{at = {0, 70, -10}}

-- The right branch, walked like a turtle (heading in degrees, 0 is +z, 90 is +x): a quarter bend
-- out, a short straight, a half bend back, then straight on across the left branch.
-- The gaps: one in the middle of each branch, before the crossing, with more room either side so
-- that a row cannot leap it: a toppled domino slides on along the table, and a falling row leaps a
-- hole of one missing domino at the plain spacing. The left gap holds from 5.0 either side to 5.8,
-- the right one, in the bend, from 5.6 to 6.4 (and not at 5.4); each is set in the middle.
local leftGap, rightGap = 4, 9
local gapSpacing, bendGapSpacing = 5.4, 6.0
local right = {}
local x, z, heading = 1.3, 17.5, 0
local function walk(count, turn, spacing)
  local step = turn / count
  for _ = 1, count do
    heading = heading + step / 2
    right[#right + 1] = {x = x, z = z, turn = heading}
    local r = math.rad(heading)
    local s = (#right == rightGap - 1 or #right == rightGap) and bendGapSpacing or spacing
    x, z = x + s * math.sin(r), z + s * math.cos(r)
    heading = heading + step / 2
  end
end
walk(1, 0, 3.5)
walk(4, 90, 3.5)
walk(2, 0, 3.5)
walk(7, -180, 3.5)
-- Now heading -x along z = crossingZ; the left branch's line is x = -1.3.
local crossingZ = z
local leftX = -1.3

-- The left branch: straight on from beside the fork, spaced so that two of its dominoes stand
-- 2.4 units either side of the crossing (the right branch's line); the two steps either side of
-- its gap are gapSpacing, the others share the rest of the run.
local crossA, crossB = 2.4, 2.5
local leftRun = crossingZ - crossA - 17.5
local k = math.floor((leftRun - 2 * gapSpacing) / 3.5 + 0.5) + 2
local leftSpacing = (leftRun - 2 * gapSpacing) / (k - 2)
local left = {}
local leftZ = 17.5
for i = 0, k do
  left[#left + 1] = {x = leftX, z = leftZ, turn = 0}
  leftZ = leftZ + ((i + 1 == leftGap - 1 or i + 1 == leftGap) and gapSpacing or leftSpacing)
end
local leftBefore = #left
for i = 0, 3 do
  left[#left + 1] = {x = leftX, z = crossingZ + crossA + 3.5 * i, turn = 0}
end
local leftAfter = leftBefore + 1

-- The right branch's straight run: dominoes 2.5 units either side of the left branch's line
-- (further apart, the one past it does not always fall), the run before them spaced to meet the
-- first.
local first = leftX + crossB
local n = math.floor((x - first) / 3.5 + 0.5)
local runSpacing = (x - first) / n
for i = 0, n do
  right[#right + 1] = {x = x - runSpacing * i, z = crossingZ, turn = -90}
end
local rightBefore = #right
right[#right + 1] = {x = leftX - crossB, z = crossingZ, turn = -90}
for i = 1, 3 do
  right[#right + 1] = {x = leftX - crossB - 3.5 * i, z = crossingZ, turn = -90}
end
local rightAfter = rightBefore + 1

local order = {}
for i = 1, 5 do
  order[#order + 1] = "Stem" .. i
end
local dominoes = {}
for i = 1, 5 do
  dominoes[#dominoes + 1] = {name = "Stem" .. i, spot = {x = 0, z = 3.5 * (i - 1), turn = 0}}
end
for i, spot in ipairs(left) do
  if i ~= leftGap then
    dominoes[#dominoes + 1] = {name = "Left" .. i, spot = spot}
  end
end
for i, spot in ipairs(right) do
  if i ~= rightGap then
    dominoes[#dominoes + 1] = {name = "Right" .. i, spot = spot}
  end
end

-- The links at the crossing: each domino there names the two beside it in its own branch.
local links = {
  ["Left" .. leftBefore] = {"Left" .. (leftBefore - 1), "Left" .. leftAfter},
  ["Left" .. leftAfter] = {"Left" .. leftBefore, "Left" .. (leftAfter + 1)},
  ["Right" .. rightBefore] = {"Right" .. (rightBefore - 1), "Right" .. rightAfter},
  ["Right" .. rightAfter] = {"Right" .. rightBefore, "Right" .. (rightAfter + 1)},
}
-- A spare snaps into its gap from the domino before it, at the gap's spacing; the domino after it
-- lends no snap (a snap from a domino of the bend would miss the gap's spot by the bend's turn).
local snaps = {
  ["Left" .. (leftGap - 1)] = {SmartSnappable = true, SmartSnapDistance = gapSpacing},
  ["Left" .. (leftGap + 1)] = {SmartSnappable = false},
  ["Right" .. (rightGap - 1)] = {SmartSnappable = true, SmartSnapDistance = bendGapSpacing},
  ["Right" .. (rightGap + 1)] = {SmartSnappable = false},
}
for _, d in ipairs(dominoes) do
  domino{name = d.name, at = {d.spot.x, 0, d.spot.z}, turn = d.spot.turn, neighbours = links[d.name],
         properties = snaps[d.name] or {SmartSnappable = true}}
end
for _, d in ipairs(dominoes) do
  if d.name:sub(1, 4) ~= "Stem" then
    order[#order + 1] = d.name
  end
end

-- One spare for each road. The toy box carries a toy to the cursor without turning it, so the
-- bend's spare comes out turned to its gap: its toy carries it from where its group holds it to
-- the origin, turned.
group{name = "Spare", properties = {SummaryInfo = "A spare domino for the straight road"}}
domino{name = "Spare", at = {0, 0, -10}, group = "Spare", properties = {SmartSnappable = true}}
toy{name = "Spare domino", group = "Spare", quantity = 1, at = {0, 0, 10},
    summary = "A spare domino for the straight road", keep_group = false}
local bendTurn = right[rightGap].turn
group{name = "Bend Spare", properties = {SummaryInfo = "A spare domino for the bend"}}
domino{name = "Bend Spare", at = {0, 0, -20}, group = "Bend Spare", properties = {SmartSnappable = true}}
toy{name = "Spare for the bend", group = "Bend Spare", quantity = 1,
    at = {20 * math.sin(math.rad(bendTurn)), 0, 20 * math.cos(math.rad(bendTurn))}, turn = bendTurn,
    summary = "A spare domino for the bend", keep_group = false}

parrot{name = "Pimento", at = {-22, 12, 10}, turn = 90}
perch{name = "Pimento Perch", material = "wood_plank", at = {-22, 0, 10}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {-28, 2, 60}}
emitter{name = "WinFirework2", at = {34, 2, 60}}

local lg, rg = left[leftGap], right[rightGap]
checkpoint{key = "A", eye = {4, 80, -24}, look = {4, 0, 28}}
checkpoint{key = "\255", eye = {0, 12, -16}, look = {0, 2, 8}}
checkpoint{key = "B", eye = {-20, 22, 10}, look = {-1.3, 0, 30}}
checkpoint{key = "C", eye = {30, 30, 10}, look = {14, 0, 30}}
checkpoint{key = "D", eye = {-1, 30, crossingZ - 22}, look = {-1.3, 0, crossingZ}}
flyby{eye = {-40, 50, 70}, look = {4, 0, 28}}
flyby{eye = {40, 40, 70}, look = {4, 0, 28}}
flyby{eye = {4, 80, -24}, look = {4, 0, 28}}

hint{name = "Two gaps",
     text = "Each road has one domino missing. Push once and watch where each road stops.",
     eye = {4, 60, -10}, look = {4, 0, 28}}
hint{name = "The left road", text = "The straight road misses a domino a few steps after the fork.",
     eye = {lg.x - 12, 14, lg.z - 6}, look = {lg.x, 0, lg.z}}
hint{name = "The right road", text = "The road that swings out misses a domino in its long bend back.",
     eye = {rg.x + 14, 16, rg.z - 4}, look = {rg.x, 0, rg.z}}

solution{
  settle = 0.5,
  limit = 40,
  pushes = 1,
  actions = {
    {action = "place", time = 0, item = "Spare domino", at = {lg.x, 0, lg.z}},
    {action = "place", time = 0.1, item = "Spare for the bend", at = {rg.x, 0, rg.z}},
    {action = "push", time = 0.25, object = "Stem1", direction = {0, 0, 1}},
  },
  order = order,
}
