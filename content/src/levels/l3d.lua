-- Level 3, "Rolling Start": a row on a long shelf ends by knocking a ball off the shelf's end,
-- over a gap between two tables. The ramp the player may move and turn starts on the far table
-- pointing at a wall; turned round and set on the marked spot, it bridges the gap from the shelf's
-- end and rolls the ball into the second row. That row's last domino falls into a trigger by
-- Rufio's cage, which opens the cage and lets Rufio fly out.
--
-- The ball is the physics': a solid ball resting on the shelf, which the first row's last domino
-- knocks rolling. On the ramp, on its spot and sloping away from the shelf, it rolls down onto the
-- far table and into the second row's first domino; anywhere else it drops into the gap.
local firstCount = 7
local ballRadius = 1.2
local rampHeight = 2.6
local rescueScript = [[
RufioFree = 0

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
]]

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
  scripts = {{name = "Rescue", text = rescueScript}},
}

-- Two tables with a gap between them (z from 26 to 31); the shelf runs to the near table's edge.
sky{material = "OVERCAST.JPG"}
floor{name = "Near Table", at = {5, 0, 8}, size = {50, 36}, material = "wood_table"}
floor{name = "Far Table", at = {10, 0, 58}, size = {60, 54}, material = "wood_table"}
-- The shelf's last 2.5 units fall away by a gentle lip down to the ramp's height, so that the ball,
-- once knocked off its flat, rolls on by its own weight however hard the last domino strikes it.
block{name = "Shelf", at = {0, 0, 10.75}, size = {6, 3, 25.5}, material = "wood_table",
      properties = {SummaryInfo = "A shelf"}}
block{name = "Shelf End", at = {0, 0, 24.75}, size = {6, rampHeight, 2.5}, material = "wood_table"}
incline{name = "Shelf Lip", material = "wood_table", at = {-3, rampHeight, 23.5},
        properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 6, Length = 2.5,
                      Height = 3 - rampHeight, SummaryInfo = "The shelf's end"}}
light{at = {10, 70, 20}}

-- The first row, on the shelf.
local order = {}
for i = 1, firstCount do
  domino{name = "First" .. i, at = {0, 3, 3.5 * (i - 1)}}
  order[#order + 1] = "First" .. i
end
-- The ball rests on the shelf's flat at the top of its lip. It is heavy (fifteen dominoes): the last
-- domino only nudges it over the lip, and its own weight rolls it on, straight and with no spin the
-- strike gave it. Two low rails keep it to the shelf's middle.
sphere{name = "Ball", material = "marble_white", at = {0, 3 + ballRadius, 23.45}, inertia = "solid",
       properties = {Radius = ballRadius, Iterations = 12, Instance = "Interactive", Mass = 0.12, ViewOnly = true,
                     MotionSound = "MarbleRoll"}}
for side, x in pairs({Left = -2.3, Right = 2.3}) do
  block{name = "Rail " .. side, at = {x, 3, 24.2}, size = {0.4, 1, 3.6}, material = "wood_table",
        properties = {SummaryInfo = "A rail along the shelf's end"}}
end

-- The ramp: 6 wide, 10 long, 2.6 high at its back edge (the height of the shelf's lip). Its place
-- is marked on the far table: back edge at the shelf's end, sloping down along +z.
local ramp = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 6, Length = 10, Height = rampHeight,
              ViewOnly = false,
              SummaryInfo = "A ramp. You can move it and turn it: it catches a ball and rolls it on."}
incline{name = "Ramp", material = "wood_plank", at = {14, 0, 46}, turn = 180, properties = ramp}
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
perch{name = "Rufio Perch", material = "wood_plank", at = {last.x - 10, 0, last.z + 10},
      properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
trigger{name = "Cage Trigger", at = {last.x + 4, 1.5, last.z}, scripts = {{name = "Open", text = cageScript}},
        properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 2, Length = 4, Height = 2}}

parrot{name = "Pimento", at = {-16, 12, 40}, turn = 90}
perch{name = "Pimento Perch", material = "wood_plank", at = {-16, 0, 40}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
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
