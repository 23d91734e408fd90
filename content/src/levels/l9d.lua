-- Level 9, "Grand Machine": the first row knocks a marble down a marble run into a bucket that
-- hangs on a pulley rope; its weight lifts the gate bar on the rope's other end, which releases a
-- ball that rolls into a train of three gears on sockets. The last gear knocks the final row, whose
-- dominoes fall past a laser sensor that opens Juniper's cage.
--
-- What the player must mend, all in plain view: the marble run misses a straight piece, the middle
-- socket of the gear train is empty, and the final row misses two dominoes. The toy box holds one
-- gear, one straight track piece and two dominoes.
--
-- Every stage of the machine is the level script's (marble, bucket, bar, ball and gears are moved
-- by it); each stage looks for what the player placed before it starts the next. The final row
-- and its fall are the physics'; the beam's break is the sensor's "OnLaserContactChange", with the
-- domino past the beam starting to fall as its fallback, as in level 8.
local firstCount, finalCount = 5, 10
local finalGap = {3, 7} -- the final row's missing dominoes, each with its neighbours a little apart
local finalX, finalZ = 30, 44
-- The row past the second hole stands further on, so that the row's slide as it falls does not
-- carry it over the hole; the spare for that hole goes in the hole's middle.
local tailShift = 2
local function FinalZ(i)
  local z = finalZ + 3.5 * (i - 1)
  if i > finalGap[2] then
    z = z + tailShift
  elseif i == finalGap[2] then
    z = z + tailShift / 2
  end
  return z
end
local beamAfter = 9 -- the beam crosses before this domino of the final row
local beamZ = FinalZ(beamAfter) - 1.75
local trackSpot = {0, 2, 30}
local trackLength, trackTurn = 7, -90 -- the missing piece, from the green mark on towards the bucket
local socketSpot = {24, 3, 40}
local hidden = -60 -- where the toys' templates wait, under the table

local ids = {}
local nextId = 1
local function Id(name)
  ids[name] = nextId
  nextId = nextId + 1
end
for i = 1, firstCount do
  Id("First" .. i)
end
for i = 1, finalCount do
  if i ~= finalGap[1] and i ~= finalGap[2] then
    Id("Final" .. i)
  end
end

local openCage = [[
  if SensorLit == 1 and CageOpen == 0 then
    CageOpen = 1
    set:GetWorldObject("Cage Door"):Translate(0, 9, 0)
    local juniper = set:GetParrot("Juniper")
    if juniper ~= 0 then
      juniper:SetRescued()
      juniper:FlyToPerch("Juniper Perch", 1.0, -1, 0, 0)
    end
  end
]]

local machineScript = string.format([[
Stage = 0
StageTime = 0
SensorLit = 0
CageOpen = 0
Placed = {}

-- What the player places, remembered for the stages that look for it.
function OnWorldObjectAdded(domino_set, new_object)
  if new_object ~= 0 and new_object:IsDomino() == 0 then
    Placed[#Placed + 1] = new_object
  end
end

function OnToppleStateChanged(domino_set, oldstate, newstate, domino, colliding_object)
  if newstate ~= 1 then
    return
  end
  if Stage == 0 and domino:GetID() == %d then
    Stage = 1
    StageTime = 0
    domino_set:SetExecuteActionLoopFlag(1)
  elseif domino:GetID() == %d then
    local set = domino_set
%s
  end
end

function OnAction(domino_set, dt)
  StageTime = StageTime + dt
  local marble = domino_set:GetWorldObject("Marble")
  local mm = marble:GetMatrix()
  if Stage == 1 then
    -- Down the run to the gap, where the first run ends.
    marble:Translate(0, -0.1 * 8 * dt, 8 * dt)
    if mm[15] >= %g then
      Stage = 9
      for _, object in ipairs(Placed) do
        local m = object:GetMatrix()
        if string.find(object:GetName(), "Track") and math.abs(m[13] - %g) < 1.5 and math.abs(m[15] - %g) < 1.5 then
          Stage = 2
        end
      end
      StageTime = 0
    end
  elseif Stage == 2 then
    -- Over the placed piece and on to the bucket.
    marble:Translate(0, -0.1 * 8 * dt, 8 * dt)
    if mm[15] >= 43.5 then
      Stage = 3
      StageTime = 0
    end
  elseif Stage == 3 then
    -- The marble's weight takes the bucket down and the gate bar up.
    local d = 3 * dt
    marble:Translate(0, -d, 0)
    domino_set:GetWorldObject("Bucket"):Translate(0, -d, 0)
    domino_set:GetWorldObject("Gate Bar"):Translate(0, d, 0)
    if StageTime >= 1 then
      Stage = 4
      StageTime = 0
    end
  elseif Stage == 4 then
    -- The ball rolls out under the raised bar to the first gear.
    local ball = domino_set:GetWorldObject("Ball")
    ball:Translate(8 * dt, 0, 0)
    if ball:GetMatrix()[13] >= 17.5 then
      Stage = 8
      for _, object in ipairs(Placed) do
        local m = object:GetMatrix()
        if string.find(object:GetName(), "Gear") and math.abs(m[13] - %g) < 1.5 and math.abs(m[15] - %g) < 1.5 then
          Stage = 5
        end
      end
      StageTime = 0
    end
  elseif Stage == 5 then
    -- The train turns; the last gear's tooth knocks the final row.
    domino_set:GetWorldObject("Gear 1"):Rotate(180 * dt, 0, 0, 1)
    domino_set:GetWorldObject("Gear 3"):Rotate(180 * dt, 0, 0, 1)
    if StageTime >= 0.5 then
      Stage = 6
      domino_set:SetExecuteActionLoopFlag(0)
      domino_set:GetDomino(%d):FallForward(0, 0, 1)
    end
  elseif Stage == 8 then
    -- Without the middle gear only the first one turns, and nothing reaches the row.
    domino_set:GetWorldObject("Gear 1"):Rotate(180 * dt, 0, 0, 1)
    if StageTime >= 0.5 then
      Stage = 6
      domino_set:SetExecuteActionLoopFlag(0)
    end
  elseif Stage == 9 then
    -- No piece: the marble drops through the gap.
    marble:Translate(0, -12 * dt, 0)
    if mm[14] < -6 then
      Stage = 6
      domino_set:SetExecuteActionLoopFlag(0)
    end
  end
end

function OnBeginMusic(domino_set)
  return "music10"
end
]], ids["First" .. firstCount], ids["Final" .. beamAfter], openCage, trackSpot[3], trackSpot[1], trackSpot[3],
  socketSpot[1], socketSpot[3], ids.Final1)

local sensorScript = string.format([[
function OnLaserContactChange(world_object, in_contact)
  if in_contact == 1 then
    SensorLit = 1
  else
    local set = world_object:GetDominoSet()
%s
  end
end
]], openCage)

level{
  name = "Grand Machine",
  author = "Ostrane",
  comments = "Marble, pulley, gears and a laser: mend the machine, then push once.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 2}, {60, 1}},
  scripts = {{name = "Machine", text = machineScript}},
}

sky{}
floor{name = "Table", at = {18, 0, 40}, size = {80, 90}, material = "wood_table"}
light{at = {10, 70, 20}}

local order = {}
for i = 1, firstCount do
  domino{name = "First" .. i, at = {0, 0, 3.5 * (i - 1)}}
  order[#order + 1] = "First" .. i
end

local function Box(w, h, l)
  return {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = w, Height = h, Length = l}
end

-- The marble run: two straight pieces with a piece's gap between them, then on to the bucket. A
-- piece runs along its local x from where it stands, so the turn lays it along the marble's z.
sphere{name = "Marble", material = "marble_white", at = {0, 4, 19}, properties = {Radius = 0.8, Iterations = 12, Instance = "Scenic", ViewOnly = true}}
track_straight{name = "Run 1", at = {0, 2.5, 23}, turn = trackTurn,
               properties = {Length = trackSpot[3] - 23, ViewOnly = true}}
track_straight{name = "Run 2", at = {0, 1.5, trackSpot[3] + trackLength}, turn = trackTurn,
               properties = {Length = 5, ViewOnly = true}}
floor{name = "Track Spot", at = {trackSpot[1], 0.02, trackSpot[3]}, size = {3, 5}, material = "felt_green",
      properties = {SummaryInfo = "A piece of the marble run is missing here"}}

-- The bucket and the gate bar on the two ends of a rope over a pulley.
cylinder{name = "Bucket", material = "metal_brushed", at = {0, 2, 44}, properties = {Up = {0, 1, 0}, Radius = 1.5, Length = 2, Sides = 12, ViewOnly = true,
                                                          SummaryInfo = "A bucket on a pulley rope"}}
cylinder{name = "Pulley", material = "metal_brushed", at = {4, 10, 44}, properties = {Up = {0, 1, 0}, Radius = 1, Length = 0.5, Sides = 16, ViewOnly = true}}
box{name = "Gate Bar", material = "wood_plank", at = {8, 1, 44}, properties = Box(1, 2, 3)}
rope_point{name = "Bucket Hook", at = {0, 4, 44}, parent = "Bucket"}
rope_point{name = "Pulley Top", at = {4, 11, 44}}
rope_point{name = "Bar Hook", at = {8, 2, 44}, parent = "Gate Bar"}
rope{name = "Rope 1", from = "Bucket Hook", to = "Pulley Top"}
rope{name = "Rope 2", from = "Pulley Top", to = "Bar Hook"}
sphere{name = "Ball", material = "rubber_red", at = {6, 1, 40}, properties = {Radius = 1, Iterations = 12, Instance = "Scenic", ViewOnly = true}}

-- The gear train: three sockets, the middle one empty.
gear_socket{name = "Socket 1", at = {20, 3, 40}}
gear_socket{name = "Socket 2", at = socketSpot}
gear_socket{name = "Socket 3", at = {28, 3, 40}}
gear{name = "Gear 1", at = {20, 3, 40}, properties = {ViewOnly = true}}
gear{name = "Gear 3", at = {28, 3, 40}, properties = {ViewOnly = true}}

-- The final row past the last gear, missing two dominoes; the row cannot leap either hole.
for i = 1, finalCount do
  if i ~= finalGap[1] and i ~= finalGap[2] then
    local z = FinalZ(i)
    for _, gap in ipairs(finalGap) do
      if i == gap - 1 then z = z - 0.9 elseif i == gap + 1 then z = z + 0.9 end
    end
    domino{name = "Final" .. i, at = {finalX, 0, z}}
    order[#order + 1] = "Final" .. i
  end
end

-- Juniper's laser gate across the final row near its end, lit from the start.
laser{name = "Laser", at = {finalX - 8, 1.5, beamZ}, properties = {Active = true, MaxReflections = 3,
                                                                   DominoCollisions = true}}
box{name = "Sensor", material = "metal_brushed", at = {finalX + 8, 1.5, beamZ}, properties = Box(1.5, 3, 3),
    scripts = {{name = "Sensor", text = sensorScript}}}
cage{name = "Cage", at = {finalX + 16, 0, beamZ}}
cage_door{name = "Cage Door", at = {finalX + 16, 0, beamZ}}
parrot{name = "Juniper", at = {finalX + 16, 1, beamZ}, turn = -90, properties = {NeedsRescuing = 1}}
perch{name = "Juniper Perch", material = "wood_plank", at = {finalX + 16, 0, beamZ + 14},
      properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}

-- The toy box: the templates wait under the table. A toy's place is the opposite of its
-- template's, so that a placed copy stands where it is put (as the spare dominoes of level 2).
group{name = "Gear Toy", properties = {SummaryInfo = "A gear for an empty socket"}}
gear{name = "Spare Gear", at = {0, hidden, 0}, group = "Gear Toy", properties = {ViewOnly = true}}
toy{name = "Gear", group = "Gear Toy", quantity = 1, at = {0, -hidden, 0}, summary = "A gear for an empty socket"}
group{name = "Track Toy", properties = {SummaryInfo = "A straight piece of marble run"}}
track_straight{name = "Spare Track", at = {0, hidden, 10}, turn = trackTurn, group = "Track Toy",
               properties = {Length = trackLength, ViewOnly = true}}
toy{name = "Straight track", group = "Track Toy", quantity = 1, at = {0, -hidden, -10}, summary = "A straight piece of marble run"}
group{name = "Spare", properties = {SummaryInfo = "Two spare dominoes"}}
domino{name = "Spare", at = {0, 0, -10}, group = "Spare"}
toy{name = "Spare dominoes", group = "Spare", quantity = 2, at = {0, 0, 10}, summary = "Two spare dominoes",
    keep_group = false}

parrot{name = "Pimento", at = {-16, 12, 40}, turn = 90}
perch{name = "Pimento Perch", material = "wood_plank", at = {-16, 0, 40}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {-14, 2, 80}}
emitter{name = "WinFirework2", at = {50, 2, 80}}

checkpoint{key = "A", eye = {18, 90, -20}, look = {18, 0, 40}}
checkpoint{key = "\255", eye = {-10, 14, -12}, look = {0, 3, 6}}
checkpoint{key = "B", eye = {-14, 16, 22}, look = {0, 2, 32}}
checkpoint{key = "C", eye = {14, 18, 24}, look = {20, 2, 42}}
checkpoint{key = "D", eye = {finalX - 14, 16, finalZ + 6}, look = {finalX, 0, finalZ + 16}}
checkpoint{key = "R", eye = {finalX + 16, 10, beamZ - 18}, look = {finalX + 16, 2, beamZ},
           properties = {RescueCam = 1}}
flyby{eye = {-40, 50, -10}, look = {18, 0, 40}}
flyby{eye = {70, 40, 40}, look = {18, 0, 40}}
flyby{eye = {18, 90, -20}, look = {18, 0, 40}}

hint{name = "The run", text = "The marble run misses a straight piece: a piece from the toy box belongs on the green mark.",
     eye = {-12, 14, 22}, look = {0, 1, 30}}
hint{name = "The gears", text = "The gear train has an empty socket in the middle. Put the gear on it.",
     eye = {24, 16, 26}, look = {24, 3, 40}}
hint{name = "The last row", text = "The last row misses two dominoes. Without them it never reaches the laser.",
     eye = {finalX - 14, 12, finalZ + 4}, look = {finalX, 0, finalZ + 12}}

local function FinalSpot(i)
  return {finalX, 0, FinalZ(i)}
end

solution{
  settle = 1,
  limit = 40,
  pushes = 1,
  actions = {
    {action = "place", time = 0, item = "Straight track", at = trackSpot},
    {action = "place", time = 0.1, item = "Gear", at = socketSpot},
    {action = "place", time = 0.2, item = "Spare dominoes", at = FinalSpot(finalGap[1])},
    {action = "place", time = 0.3, item = "Spare dominoes", at = FinalSpot(finalGap[2])},
    {action = "push", time = 0.5, object = "First1", direction = {0, 0, 1}},
  },
  order = order,
  rescue = "Juniper",
}
