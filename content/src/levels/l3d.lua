-- Level 3, "Rolling Start": a row on a long shelf ends by knocking a ball off the shelf's end,
-- over a gap between two tables. The ramp the player may move and turn starts on the far table
-- pointing at a wall; turned round and set on the marked spot, it bridges the gap from the shelf's
-- end and rolls the ball into the second row. That row's last domino falls into a trigger by
-- Rufio's cage, which opens the cage and lets Rufio fly out.
--
-- The ball's roll is the level script's: a sphere does not yet roll true in the physics, so the
-- ball is scenery the script moves once the first row's last domino falls. At the shelf's end it
-- looks at the ramp: on the marked spot and sloping away from the shelf, the ramp takes the ball
-- down to the second row, whose first domino it starts; anywhere else, the ball drops into the gap.
local firstCount, secondFirst = 7, 8
local rollScript = string.format([[
BallStage = 0
RufioFree = 0

function OnToppleStateChanged(domino_set, oldstate, newstate, domino, colliding_object)
  if BallStage == 0 and newstate == 1 and domino:GetID() == %d then
    BallStage = 1
    domino_set:SetExecuteActionLoopFlag(1)
  end
end

function OnAction(domino_set, dt)
  local ball = domino_set:GetWorldObject("Ball")
  local m = ball:GetMatrix()
  local y, z = m[14], m[15]
  if BallStage == 1 then
    ball:Translate(0, 0, 6 * dt)
    if z + 6 * dt >= 26 then
      local ramp = domino_set:GetWorldObject("Ramp")
      local r = ramp:GetMatrix()
      local cx, cy, cz = ramp:GetCenter()
      local onSpot = math.abs(cx) < 1.5 and math.abs(cz - 31) < 1.5 and r[11] > 0.94
      if onSpot then BallStage = 2 else BallStage = 4 end
    end
  elseif BallStage == 2 then
    ball:Translate(0, -0.3 * 9 * dt, 9 * dt)
    if z + 9 * dt >= 36 then BallStage = 3 end
  elseif BallStage == 3 then
    ball:Translate(0, 0, 9 * dt)
    if z + 9 * dt >= 37 then
      BallStage = 5
      domino_set:SetExecuteActionLoopFlag(0)
      domino_set:GetDomino(%d):FallForward(0, 0, 1)
    end
  elseif BallStage == 4 then
    ball:Translate(0, -12 * dt, 2 * dt)
    if y < -6 then
      BallStage = 5
      domino_set:SetExecuteActionLoopFlag(0)
    end
  end
end

-- The last domino starts to fall a moment before it reaches the cage's trigger: the win waits
-- for Rufio (three seconds at most), so that the rescue is part of it.
RufioWait = 0

function OnDominoesAtRest(domino_set)
  local fallen = domino_set:GetDominoInMotionCount() + domino_set:GetDominoAtRestCount()
  if RufioFree == 1 or RufioWait == 2 or fallen < domino_set:GetDominoCount() then
    return 0
  end
  if RufioWait == 0 then
    RufioWait = 1
    domino_set:SetTimer(77, 3000)
  end
  return 1
end

function OnTimer(domino_set, timer_id, excess_time)
  if timer_id == 77 and RufioWait == 1 then
    RufioWait = 2
    domino_set:EndGame(1)
  end
end

function OnBeginMusic(domino_set)
  return "music04"
end
]], firstCount, secondFirst)

-- The trigger by the cage: the first domino that falls into it opens the cage door, and Rufio is
-- rescued and flies out to his perch.
local cageScript = [[
function OnCollide(trigger, other)
  local set = trigger:GetDominoSet()
  local rufio = set:GetParrot("Rufio")
  if other:IsDomino() == 0 or rufio == 0 or RufioFree == 1 then
    return 1
  end
  RufioFree = 1
  set:GetWorldObject("Cage Door"):Translate(0, 9, 0)
  rufio:SetRescued()
  rufio:FlyToPerch("Rufio Perch", 1.0, -1, 0, 0)
  if RufioWait == 1 then
    RufioWait = 2
    set:EndGame(1)
  end
  return 1
end
]]

level{
  name = "Rolling Start",
  author = "Ostrane",
  comments = "The first row sends a ball off the shelf. Catch it with the ramp and roll it into the second row.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 1}, {45, 1}},
  scripts = {{name = "Roll", text = rollScript}},
}

-- Two tables with a gap between them (z from 26 to 31); the shelf runs to the near table's edge.
sky{material = "OVERCAST.JPG"}
floor{name = "Near Table", at = {5, 0, 8}, size = {50, 36}, material = "wood_table"}
floor{name = "Far Table", at = {10, 0, 58}, size = {60, 54}, material = "wood_table"}
block{name = "Shelf", at = {0, 0, 12}, size = {6, 3, 28}, material = "wood_table",
      properties = {SummaryInfo = "A shelf"}}
light{at = {10, 70, 20}}

-- The first row, on the shelf.
local order = {}
for i = 1, firstCount do
  domino{name = "First" .. i, at = {0, 3, 3.5 * (i - 1)}}
  order[#order + 1] = "First" .. i
end
sphere{name = "Ball", at = {0, 4, 23.5}, properties = {Radius = 1, Iterations = 12, Instance = "Scenic", ViewOnly = true}}

-- The ramp: 6 wide, 10 long, 3 high at its back edge (the same height as the shelf). Its place is
-- marked on the far table: back edge at the shelf's end, sloping down along +z.
local ramp = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 6, Length = 10, Height = 3,
              ViewOnly = false,
              SummaryInfo = "A ramp. You can move it and turn it: it catches a ball and rolls it on."}
incline{name = "Ramp", at = {14, 0, 46}, turn = 180, properties = ramp}
block{name = "Wall", at = {11, 0, 33}, size = {8, 4, 1.5}, material = "brick"}
floor{name = "Ramp Spot", at = {0, 0.02, 33.5}, size = {6, 5}, material = "felt_green",
      properties = {SummaryInfo = "The ramp's place"}}

-- The second row: on along +z, a quarter bend to +x and on to the cage.
local x, z, heading = 0, 38.5, 0
local second = {}
local function walk(count, turn)
  local step = turn / count
  for _ = 1, count do
    heading = heading + step / 2
    second[#second + 1] = {x = x, z = z, turn = heading}
    local r = math.rad(heading)
    x, z = x + 3.5 * math.sin(r), z + 3.5 * math.cos(r)
    heading = heading + step / 2
  end
end
walk(6, 0)
walk(5, 90)
walk(4, 0)
for i, spot in ipairs(second) do
  domino{name = "Second" .. i, at = {spot.x, 0, spot.z}, turn = spot.turn}
  order[#order + 1] = "Second" .. i
end
local last = second[#second]

-- Rufio's cage just past the last domino, and the trigger the last domino falls into.
cage{name = "Cage", at = {last.x + 9, 0, last.z}}
cage_door{name = "Cage Door", at = {last.x + 9, 0, last.z}}
parrot{name = "Rufio", at = {last.x + 9, 1, last.z}, turn = -90, properties = {NeedsRescuing = 1}}
perch{name = "Rufio Perch", at = {last.x - 10, 0, last.z + 10},
      properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
trigger{name = "Cage Trigger", at = {last.x + 4, 1.5, last.z}, scripts = {{name = "Open", text = cageScript}},
        properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 2, Length = 4, Height = 2}}

parrot{name = "Pimento", at = {-16, 12, 40}, turn = 90}
perch{name = "Pimento Perch", at = {-16, 0, 40}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {-14, 2, 80}}
emitter{name = "WinFirework2", at = {34, 2, 80}}

checkpoint{key = "A", eye = {-30, 60, 10}, look = {6, 0, 40}}
checkpoint{key = "\255", eye = {-10, 14, -12}, look = {0, 3, 6}}
checkpoint{key = "B", eye = {-16, 18, 22}, look = {2, 1, 32}}
checkpoint{key = "C", eye = {last.x - 6, 20, last.z - 24}, look = {last.x + 6, 0, last.z}}
checkpoint{key = "R", eye = {last.x + 9, 10, last.z - 18}, look = {last.x + 9, 2, last.z},
           properties = {RescueCam = 1}}
flyby{eye = {-40, 50, -10}, look = {6, 0, 40}}
flyby{eye = {50, 40, 40}, look = {6, 0, 40}}
flyby{eye = {-30, 60, 10}, look = {6, 0, 40}}

hint{name = "The ball", text = "The first row knocks the ball off the end of the shelf. Where does it go?",
     eye = {-12, 12, 18}, look = {0, 2, 28}}
hint{name = "The spot", text = "The ramp belongs on the marked spot, its high end against the shelf.",
     eye = {-14, 16, 24}, look = {0, 0, 33}}
hint{name = "Turn it", text = "The ramp points the wrong way: turn it round so that it slopes away from the shelf.",
     eye = {22, 16, 30}, look = {11, 1, 40}}

solution{
  settle = 1,
  limit = 40,
  pushes = 1,
  actions = {
    {action = "turn", time = 0, object = "Ramp", at = {8, 0, 36}, turn = 0},
    {action = "move", time = 0.2, object = "Ramp", at = {-3, 0, 26}, turn = 0},
    {action = "push", time = 0.5, object = "First1", direction = {0, 0, 1}},
  },
  order = order,
  rescue = "Rufio",
}
