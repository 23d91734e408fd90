-- Level 6, "Seesaw": the first row falls onto the near end of a plank that rests on a post, with an
-- empty cup at its far end. The toy box holds a heavy ball: set in the cup, it is thrown when the
-- row strikes the plank, lands on an incline and rolls down into the second row. That row forks
-- into two roads that cross (the dominoes at the crossing know their own road's neighbours); the
-- straight road's last domino falls into the trigger by Biscuit's cage, which sets Biscuit free.
--
-- The throw is the level script's (a sphere does not yet roll true in the physics, and the plank's
-- hinge is not yet reliable): the plank and the ball are scenery. When the first row's last domino
-- falls, the script looks for a ball the player placed in the cup; it throws that ball over to the
-- incline and rolls it down onto the second row's first domino. Anywhere else, nothing is thrown.
local firstCount = 6
local cup = {x = 0, y = 3.6, z = 34}
local inclineTop, inclineEnd = 44, 54

local throwScript = string.format([[
BallStage = 0
PlacedBall = nil
FlightTime = 0
BiscuitFree = 0
BiscuitWait = 0

function OnWorldObjectAdded(domino_set, new_object)
  if new_object:IsDomino() == 0 then
    PlacedBall = new_object:GetName()
  end
end

function OnToppleStateChanged(domino_set, oldstate, newstate, domino, colliding_object)
  if BallStage == 0 and newstate == 1 and domino:GetID() == %d then
    BallStage = 1
    domino_set:SetExecuteActionLoopFlag(1)
  end
end

function OnAction(domino_set, dt)
  if BallStage == 1 then
    -- The row's last domino reaches the plank a moment after it starts to fall.
    FlightTime = FlightTime + dt
    if FlightTime < 0.4 then
      return
    end
    local ball = PlacedBall and domino_set:GetWorldObject(PlacedBall)
    local inCup = false
    if ball and ball ~= 0 then
      local m = ball:GetMatrix()
      inCup = math.abs(m[13] - %g) < 1.2 and math.abs(m[15] - %g) < 1.2 and math.abs(m[14] - %g) < 1.2
    end
    if not inCup then
      BallStage = 9
      domino_set:SetExecuteActionLoopFlag(0)
      return
    end
    BallStage = 2
    FlightTime = 0
    return
  end
  local ball = domino_set:GetWorldObject(PlacedBall)
  local m = ball:GetMatrix()
  local y, z = m[14], m[15]
  if BallStage == 2 then
    -- Thrown: up and over, landing at the incline's top after one second.
    FlightTime = FlightTime + dt
    local t = math.min(FlightTime, 1.0)
    local wantY = %g + 7 * t - 6.4 * t * t
    local wantZ = %g + %g * t
    ball:Translate(0, wantY - y, wantZ - z)
    if t >= 1.0 then
      BallStage = 3
    end
  elseif BallStage == 3 then
    -- Down the incline to the second row.
    ball:Translate(0, -0.3 * 8 * dt, 8 * dt)
    if z + 8 * dt >= %g then
      BallStage = 9
      domino_set:SetExecuteActionLoopFlag(0)
      domino_set:GetDomino(%d):FallForward(0, 0, 1)
    end
  end
end

-- The win waits for Biscuit (three seconds at most), so that the rescue is part of it.
function OnDominoesAtRest(domino_set)
  local fallen = domino_set:GetDominoInMotionCount() + domino_set:GetDominoAtRestCount()
  if BiscuitFree == 1 or BiscuitWait == 2 or fallen < domino_set:GetDominoCount() then
    return 0
  end
  if BiscuitWait == 0 then
    BiscuitWait = 1
    domino_set:SetTimer(77, 3000)
  end
  return 1
end

function OnTimer(domino_set, timer_id, excess_time)
  if timer_id == 77 and BiscuitWait == 1 then
    BiscuitWait = 2
    domino_set:EndGame(1)
  end
end

function OnBeginMusic(domino_set)
  return "music07"
end
]], firstCount, cup.x, cup.z, cup.y, cup.y + 0.6, cup.z, inclineTop + 1 - cup.z, inclineEnd + 3.5, firstCount + 1)

local cageScript = [[
function OnCollide(trigger, other)
  local set = trigger:GetDominoSet()
  local biscuit = set:GetParrot("Biscuit")
  if other:IsDomino() == 0 or biscuit == 0 or BiscuitFree == 1 then
    return 1
  end
  BiscuitFree = 1
  set:GetWorldObject("Cage Door"):Translate(0, 9, 0)
  biscuit:SetRescued()
  biscuit:FlyToPerch("Biscuit Perch", 1.0, -1, 0, 0)
  if BiscuitWait == 1 then
    BiscuitWait = 2
    set:EndGame(1)
  end
  return 1
end
]]

level{
  name = "Seesaw",
  author = "Ostrane",
  comments = "The row strikes a seesaw with an empty cup. Give it something heavy to throw.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 1}, {50, 1}},
  scripts = {{name = "Throw", text = throwScript}},
}

sky{}
floor{name = "Table", at = {4, 0, 64}, size = {76, 144}, material = "wood_table"}
light{at = {0, 80, 20}}

local order = {}
for i = 1, firstCount do
  domino{name = "First" .. i, at = {0, 0, 3.5 * (i - 1)}}
  order[#order + 1] = "First" .. i
end

-- The seesaw: a plank over a post, the cup at its far end; the incline beyond it.
block{name = "Post", at = {0, 0, 28}, size = {2, 3, 2}, material = "wood_plank",
      properties = {SummaryInfo = "The seesaw's post"}}
box{name = "Plank", material = "wood_plank", at = {0, 3, 28},
    properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 3, Length = 16, Height = 0.5,
                  ViewOnly = true, SummaryInfo = "A seesaw: what falls on one end throws what sits on the other"}}
block{name = "Cup", at = {cup.x, 3.5, cup.z}, size = {2.6, 0.8, 2.6}, material = "metal_copper",
      properties = {SummaryInfo = "An empty cup on the seesaw's far end"}}
incline{name = "Incline", material = "wood_table", at = {0, 0, inclineTop},
        properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 6, Length = inclineEnd - inclineTop,
                      Height = 3, SummaryInfo = "An incline down to the second row"}}

-- The heavy ball: the group that shapes the toy lies out of sight under the table.
group{name = "Heavy Ball", properties = {SummaryInfo = "A heavy ball"}}
sphere{name = "Ball", material = "metal_brushed", at = {0, -40, 0}, group = "Heavy Ball",
       properties = {Radius = 1, Iterations = 12, Instance = "Scenic", ViewOnly = true, MotionSound = "MarbleRoll"}}
toy{name = "Heavy ball", group = "Heavy Ball", quantity = 1, at = {0, 40, 0},
    summary = "A heavy ball. Something could throw it."}

-- The second road: a stem from the incline's foot, then a fork into two roads that cross, walked
-- like a turtle (heading in degrees, 0 is +z, 90 is +x).
local stemZ = inclineEnd + 5 -- the ball rolls on off the incline's foot to the stem's first domino
local stem = {}
for i = 1, 4 do
  stem[i] = {x = 0, z = stemZ + 3.5 * (i - 1), turn = 0}
end
local forkZ = stem[#stem].z + 3.5
local right = {}
local x, z, heading = 1.3, forkZ, 0
local function walk(count, turn)
  local step = turn / count
  for _ = 1, count do
    heading = heading + step / 2
    right[#right + 1] = {x = x, z = z, turn = heading}
    local r = math.rad(heading)
    x, z = x + 3.5 * math.sin(r), z + 3.5 * math.cos(r)
    heading = heading + step / 2
  end
end
walk(1, 0)
walk(4, 90)
walk(2, 0)
walk(7, -180)
local crossingZ = z
local leftX = -1.3
-- The straight road: two of its dominoes 2.4 either side of the crossing.
local crossA, crossB = 2.4, 2.9
local k = math.floor((crossingZ - crossA - forkZ) / 3.5 + 0.5)
local leftSpacing = (crossingZ - crossA - forkZ) / k
local left = {}
for i = 0, k do
  left[#left + 1] = {x = leftX, z = forkZ + leftSpacing * i, turn = 0}
end
local leftBefore = #left
for i = 0, 3 do
  left[#left + 1] = {x = leftX, z = crossingZ + crossA + 3.5 * i, turn = 0}
end
local leftAfter = leftBefore + 1
-- The swinging road's run across: 2.9 either side of the straight road's line.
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

local links = {
  ["Left" .. leftBefore] = {"Left" .. (leftBefore - 1), "Left" .. leftAfter},
  ["Left" .. leftAfter] = {"Left" .. leftBefore, "Left" .. (leftAfter + 1)},
  ["Right" .. rightBefore] = {"Right" .. (rightBefore - 1), "Right" .. rightAfter},
  ["Right" .. rightAfter] = {"Right" .. rightBefore, "Right" .. (rightAfter + 1)},
}
local function place(name, spot)
  domino{name = name, at = {spot.x, 0, spot.z}, turn = spot.turn, neighbours = links[name]}
  order[#order + 1] = name
end
for i, spot in ipairs(stem) do
  place("Second" .. i, spot)
end
for i, spot in ipairs(left) do
  place("Left" .. i, spot)
end
for i, spot in ipairs(right) do
  place("Right" .. i, spot)
end
local last = left[#left]

-- Biscuit's cage past the straight road's end, and the trigger its last domino falls into.
local cageZ = last.z + 9
cage{name = "Cage", at = {leftX, 0, cageZ}}
cage_door{name = "Cage Door", at = {leftX, 0, cageZ}}
parrot{name = "Biscuit", at = {leftX, 1, cageZ}, turn = 180, properties = {NeedsRescuing = 1}}
perch{name = "Biscuit Perch", material = "wood_plank", at = {leftX + 20, 0, cageZ}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
trigger{name = "Cage Trigger", at = {leftX, 1.5, last.z + 4}, scripts = {{name = "Open", text = cageScript}},
        properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 2, Length = 4, Height = 2}}

unlock{name = "Seesaw", template = "Seesaw", checksum = 0x9C3E23C0,
       summary = "A plank on a pivot: weight on one end lifts the other and tips the domino beside it."}

parrot{name = "Pimento", at = {-22, 12, 20}, turn = 90}
perch{name = "Pimento Perch", material = "wood_plank", at = {-22, 0, 20}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {-28, 2, cageZ}}
emitter{name = "WinFirework2", at = {30, 2, cageZ}}

checkpoint{key = "A", eye = {-50, 90, 0}, look = {4, 0, 56}}
checkpoint{key = "\255", eye = {-10, 14, -12}, look = {0, 3, 8}}
checkpoint{key = "B", eye = {-16, 14, 24}, look = {0, 3, 32}}
checkpoint{key = "C", eye = {24, 30, crossingZ - 20}, look = {0, 0, crossingZ}}
checkpoint{key = "R", eye = {leftX, 12, cageZ - 20}, look = {leftX, 2, cageZ}, properties = {RescueCam = 1}}
flyby{eye = {-50, 60, 0}, look = {4, 0, 56}}
flyby{eye = {50, 50, 110}, look = {4, 0, 56}}
flyby{eye = {-50, 90, 0}, look = {4, 0, 56}}

hint{name = "The cup", text = "The seesaw's cup is empty. What would the plank throw if something sat in it?",
     eye = {-12, 12, 28}, look = {0, 3, 34}}
hint{name = "The ball", text = "The heavy ball in the toy box belongs in the cup. Watch where it lands.",
     eye = {-14, 16, 38}, look = {0, 2, 48}}

solution{
  settle = 1,
  limit = 45,
  pushes = 1,
  actions = {
    {action = "place", time = 0, item = "Heavy ball", at = {cup.x, cup.y, cup.z}},
    {action = "push", time = 0.5, object = "First1", direction = {0, 0, 1}},
  },
  order = order,
  rescue = "Biscuit",
}
