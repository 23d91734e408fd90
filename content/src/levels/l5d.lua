-- Level 5, "Kestra's Stairs": a staircase of eight steps with a domino on each runs down to a fork
-- domino on the table, which starts two rows that swing apart and race to a gate of two triggers,
-- one at each row's end. When both rows have arrived the level script opens Kestra's cage and
-- topples the final row, which runs round the cage. One step's domino is missing, and so is one
-- domino in the right row; the toy box holds two spares.
--
-- The cascade down the stairs and along the rows is the physics' own: each step is 1.5 lower and
-- 3.5 further on, close enough for a falling domino to strike the next one's top. The gate is the
-- level script's rule: its two triggers, and the push that starts the final row.
local stepCount, stairGap = 8, 5
local rowCount, rightGap = 10, 6

local gateScript = [[
function OnCollide(trigger, other)
  local set = trigger:GetDominoSet()
  if other:IsDomino() == 0 or KestraFree == 1 then
    return 1
  end
  if trigger:GetName() == "Left Gate" then GateLeft = 1 else GateRight = 1 end
  if GateLeft ~= 1 or GateRight ~= 1 then
    return 1
  end
  KestraFree = 1
  set:GetWorldObject("Cage Door"):Translate(0, 9, 0)
  local kestra = set:GetParrot("Kestra")
  kestra:SetRescued()
  kestra:FlyToPerch("Kestra Perch", 1.0, -1, 0, 0)
  set:GetDomino(FinalFirst):FallForward(FinalDx, 0, FinalDz)
  return 1
end
]]

-- The final row: a half circle round the cage, walked from its left, first heading +z.
local final = {}

level{
  name = "Kestra's Stairs",
  author = "Ostrane",
  comments = "Down the stairs and along both rows: when both rows reach the gate, Kestra's cage opens.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 1}, {50, 1}},
  scripts = {{name = "Gate", text = "GateLeft = 0\nGateRight = 0\nKestraFree = 0\n" ..
                                    "function OnBeginMusic(domino_set) return \"music06\" end\n"}},
}

sky{material = "morning"}
floor{name = "Table", at = {0, 0, 40}, size = {70, 100}, material = "wood_table"}
light{at = {0, 80, 0}}

local order = {}
local function add(name, spot, groupName)
  domino{name = name, at = {spot.x, spot.y or 0, spot.z}, turn = spot.turn or 0, group = groupName}
  order[#order + 1] = name
end

-- The stairs: dominoes 3.5 apart, each step 1.5 below the one before. The empty step is deeper
-- (4.6 from the domino before it, 5.4 to the one after) and drops less (1.0, then 0.5), so that a
-- falling domino comes to rest on it instead of tumbling on down, while a domino set on it still
-- strikes the next one's face. The last step is 1.5 high.
group{name = "Stair Dominoes", properties = {JournalName = "Stairs", SummaryInfo = "The staircase"}}
local spacing, drop = {}, {}
for i = 1, stepCount do
  spacing[i], drop[i] = 3.5, 1.5
  if i == stairGap - 1 then
    spacing[i], drop[i] = 4.6, 1.0
  elseif i == stairGap then
    spacing[i], drop[i] = 5.4, 0.5
  end
end
local heights = {[stepCount] = 1.5}
for i = stepCount - 1, 1, -1 do
  heights[i] = heights[i + 1] + drop[i]
end
local stairSpots = {}
local z = 1.75
for i = 1, stepCount do
  local back = i == 1 and 1.75 or spacing[i - 1] / 2
  local front = spacing[i] / 2
  block{name = "Step" .. i, at = {0, 0, z + (front - back) / 2}, size = {6, heights[i], back + front},
        material = "wood_plank",
        properties = {SummaryInfo = i == stairGap and "A step without its domino" or "A step"}}
  stairSpots[i] = {x = 0, y = heights[i], z = z}
  if i ~= stairGap then
    add("Step Domino" .. i, stairSpots[i], "Stair Dominoes")
  end
  z = z + spacing[i]
end
local forkZ = stairSpots[stepCount].z + 3.5
add("Fork", {x = 0, z = forkZ}, "Stair Dominoes")

-- The two rows, walked like a turtle from beside the fork: one straight, a bend apart, then straight.
local function walkRow(x0, sign, gap)
  local spots = {}
  local x, z, heading = x0, forkZ + 3.5, 0
  local bends = {{count = 1, turn = 0}, {count = 3, turn = 40 * sign}, {count = rowCount - 4, turn = 0}}
  for _, piece in ipairs(bends) do
    local step = piece.turn / piece.count
    for _ = 1, piece.count do
      heading = heading + step / 2
      spots[#spots + 1] = {x = x, z = z, turn = heading}
      local r = math.rad(heading)
      local spacing = (gap ~= nil and (#spots == gap - 1 or #spots == gap)) and 4.6 or 3.5
      x, z = x + spacing * math.sin(r), z + spacing * math.cos(r)
      heading = heading + step / 2
    end
  end
  return spots
end
local left = walkRow(-1.3, -1, nil)
local right = walkRow(1.3, 1, rightGap)
group{name = "Left Row", properties = {JournalName = "Left row", SummaryInfo = "The left row"}}
group{name = "Right Row", properties = {JournalName = "Right row", SummaryInfo = "The right row"}}
for i, spot in ipairs(left) do
  add("Left" .. i, spot, "Left Row")
end
for i, spot in ipairs(right) do
  if i ~= rightGap then
    add("Right" .. i, spot, "Right Row")
  end
end

-- The gate: a trigger just past each row's last domino.
local function gate(name, spot)
  local r = math.rad(spot.turn)
  trigger{name = name, at = {spot.x + 4 * math.sin(r), 1.5, spot.z + 4 * math.cos(r)}, turn = spot.turn,
          scripts = {{name = "Gate", text = gateScript}},
          properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 2, Length = 4, Height = 2}}
end
gate("Left Gate", left[#left])
gate("Right Gate", right[#right])

-- Kestra's cage between the two gates, a little further on; the final row round it.
local cageZ = left[#left].z + 12
cage{name = "Cage", at = {0, 0, cageZ}}
cage_door{name = "Cage Door", at = {0, 0, cageZ}}
parrot{name = "Kestra", at = {0, 1, cageZ}, turn = 180, properties = {NeedsRescuing = 1}}
perch{name = "Kestra Perch", material = "wood_plank", at = {24, 0, cageZ + 10}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
group{name = "Final Row", properties = {JournalName = "Round the cage", SummaryInfo = "The row round the cage"}}
do
  local count = 9
  local x, z, heading = -8, cageZ - 2, 0
  local step = 180 / count
  for _ = 1, count do
    heading = heading + step / 2
    final[#final + 1] = {x = x, z = z, turn = heading}
    local r = math.rad(heading)
    x, z = x + 3.2 * math.sin(r), z + 3.2 * math.cos(r)
    heading = heading + step / 2
  end
end
local finalFirst = #order + 1
for i, spot in ipairs(final) do
  add("Final" .. i, spot, "Final Row")
end
local fr = math.rad(final[1].turn)
script{name = "Final Row Start", text = string.format("FinalFirst = %d\nFinalDx = %.6f\nFinalDz = %.6f\n", finalFirst,
       math.sin(fr), math.cos(fr))}

-- One spare for the stairs and one for the right row. The toy box carries a toy to the cursor
-- without turning it, so the row's spare comes out turned to its gap: its toy carries it from
-- where its group holds it to the origin, turned.
group{name = "Spare", properties = {SummaryInfo = "A spare domino for the stairs"}}
domino{name = "Spare", at = {0, 0, -10}, group = "Spare"}
toy{name = "Spare domino", group = "Spare", quantity = 1, at = {0, 0, 10}, summary = "A spare domino for the stairs",
    keep_group = false}
local rowTurn = right[rightGap].turn
group{name = "Row Spare", properties = {SummaryInfo = "A spare domino for the right row"}}
domino{name = "Row Spare", at = {0, 0, -20}, group = "Row Spare"}
toy{name = "Spare for the row", group = "Row Spare", quantity = 1,
    at = {20 * math.sin(math.rad(rowTurn)), 0, 20 * math.cos(math.rad(rowTurn))}, turn = rowTurn,
    summary = "A spare domino for the right row", keep_group = false}

parrot{name = "Pimento", at = {-24, 12, 10}, turn = 90}
perch{name = "Pimento Perch", material = "wood_plank", at = {-24, 0, 10}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {-26, 2, cageZ + 12}}
emitter{name = "WinFirework2", at = {26, 2, cageZ + 12}}

local sg, rg = stairSpots[stairGap], right[rightGap]
checkpoint{key = "A", eye = {-40, 70, -10}, look = {0, 0, 40}}
checkpoint{key = "\255", eye = {-12, 24, -12}, look = {0, 10, 6}}
checkpoint{key = "B", eye = {-20, 16, 14}, look = {0, 6, 16}}
checkpoint{key = "C", eye = {0, 34, 24}, look = {0, 0, 50}}
checkpoint{key = "R", eye = {0, 12, cageZ - 20}, look = {0, 2, cageZ}, properties = {RescueCam = 1}}
flyby{eye = {-50, 50, 0}, look = {0, 0, 40}}
flyby{eye = {50, 40, 60}, look = {0, 0, 40}}
flyby{eye = {-40, 70, -10}, look = {0, 0, 40}}

hint{name = "The stairs", text = "One step of the staircase has no domino. The row cannot jump a whole step.",
     eye = {-14, sg.y + 8, sg.z - 4}, look = {0, sg.y, sg.z}}
hint{name = "The race", text = "Both rows must reach the gate before Kestra's cage opens. Is the right row whole?",
     eye = {rg.x + 14, 14, rg.z - 6}, look = {rg.x, 0, rg.z}}

solution{
  settle = 1,
  limit = 45,
  pushes = 1,
  actions = {
    {action = "place", time = 0, item = "Spare domino", at = {sg.x, sg.y, sg.z}},
    {action = "place", time = 0.1, item = "Spare for the row", at = {rg.x, 0, rg.z}},
    {action = "push", time = 0.5, object = "Step Domino1", direction = {0, 0, 1}},
  },
  order = order,
  rescue = "Kestra",
}
