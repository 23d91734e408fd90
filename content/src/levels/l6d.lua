-- Level 6, "Seesaw": the first row stands on a high shelf and ends behind a heavy weight at the
-- shelf's edge. Below the edge lies the near end of a seesaw: a plank on a hinge over a post, its
-- far end resting on a low block. The toy box holds a ball: set on the plank, it is thrown when the
-- weight lands on the near end, comes down on the tipped plank and rolls off its near end into the
-- second row. That row forks into two roads that cross (the dominoes at the crossing know their own
-- road's neighbours); the straight road's last domino falls into the trigger by Biscuit's cage,
-- which sets Biscuit free.
--
-- The weight, the plank and the ball are the physics': the row's last domino nudges the weight
-- over a lip at the shelf's end, it falls on the plank's near end and rolls away from the second
-- row, and a wall past the plank turns it from the roads; the plank turns on its hinge until its
-- near end meets the table. The second road runs from
-- the seesaw along -x: it is laid out along +z in its own frame and turned a quarter onto its place.
local firstCount = 6
local weightRadius = 1.2
local shelfHeight = 8
-- The seesaw: the plank's middle 0.3 past its pivot towards the far end, so that it rests on the
-- far end's block until the weight strikes; its pivot is 2.2 over the table and 2.3 short of the
-- ball, so that the ball, thrown towards the near end, comes down on the near side of the pivot
-- and keeps the plank tipped (with the pivot further from the ball, it came down on the far side
-- at some frame lengths, tipped the plank back and rolled off the far end).
local pivot = {x = 6.0, y = 2.2, z = 26.5}
local plank = {length = 15, width = 6, half = 0.6, mass = 0.02}
local plankX = pivot.x + 0.3
local nearX = plankX - plank.length / 2
local ballRadius = 1
local ballSpot = {8.3, pivot.y + plank.half + ballRadius, pivot.z}

local rescueScript = [[
BiscuitFree = 0
BiscuitWait = 0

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
]]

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
  comments = "The row drops a weight on a seesaw with nothing on its other end. Give it something heavy to throw.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 1}, {50, 1}},
  scripts = {{name = "Rescue", text = rescueScript}},
}

sky{}
light{at = {-30, 80, 20}}

-- The first row, on the shelf; the weight at the shelf's edge, whose last 2.5 units fall away by a
-- gentle lip so that the weight, once nudged, rolls off by its own weight; two rails keep it to
-- the shelf's middle.
local order = {}
-- The row's last domino stands 5.5 short of the lip, so that once it has nudged the weight it
-- comes to lie on the flat (closer, it slid over the lip after the weight and onto the ball's path).
local rowStart = -3
local edgeZ = rowStart + 3.5 * (firstCount - 1) + 0.5 + 3.75 + weightRadius + 0.05
block{name = "Shelf", at = {0, 0, (rowStart + edgeZ - 3) / 2}, size = {6, shelfHeight, edgeZ - rowStart + 3},
      material = "wood_plank",
      properties = {SummaryInfo = "A shelf over the seesaw"}}
block{name = "Shelf End", at = {0, 0, edgeZ + 1.25}, size = {6, shelfHeight - 0.4, 2.5}, material = "wood_plank"}
incline{name = "Shelf Lip", material = "wood_table", at = {-3, shelfHeight - 0.4, edgeZ},
        properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 6, Length = 2.5, Height = 0.4,
                      SummaryInfo = "The shelf's end"}}
for side, x in pairs({Left = -2.3, Right = 2.3}) do
  block{name = "Rail " .. side, at = {x, shelfHeight, edgeZ + 0.7}, size = {0.4, 1, 3.6}, material = "wood_plank",
        properties = {SummaryInfo = "A rail along the shelf's end"}}
end
for i = 1, firstCount do
  domino{name = "First" .. i, at = {0, shelfHeight, rowStart + 3.5 * (i - 1)}}
  order[#order + 1] = "First" .. i
end
sphere{name = "Weight", material = "metal_brushed", at = {0, shelfHeight + weightRadius, edgeZ - 0.05}, inertia = "solid",
       properties = {Radius = weightRadius, Iterations = 12, Instance = "Interactive", Mass = 0.1, ViewOnly = true,
                     MotionSound = "MarbleRoll", SummaryInfo = "A heavy weight"}}

-- The seesaw: the post under the pivot, the block the far end rests on, and the plank (a moving
-- box with a plank's moments, in the engine's mass, 100 times "Mass") on a hinge across it.
block{name = "Post", at = {pivot.x, 0, pivot.z}, size = {0.6, pivot.y - plank.half - 0.35, 1.5},
      material = "wood_plank", properties = {SummaryInfo = "The seesaw's post"}}
block{name = "Rest", at = {nearX + plank.length - 0.8, 0, pivot.z}, size = {1, pivot.y - plank.half, 3},
      material = "wood_plank"}
local engineMass = 100 * plank.mass
local thick = 2 * plank.half
box{name = "Plank", material = "wood_plank", at = {plankX, pivot.y, pivot.z},
    properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = plank.length, Length = plank.width,
                  Height = thick, Instance = "Interactive", Mass = plank.mass, ViewOnly = true,
                  Ixx = engineMass * (plank.width ^ 2 + thick ^ 2) / 12,
                  Iyy = engineMass * (plank.length ^ 2 + plank.width ^ 2) / 12,
                  Izz = engineMass * (plank.length ^ 2 + thick ^ 2) / 12,
                  SummaryInfo = "A seesaw: what falls on one end throws what sits on the other"}}
joint{name = "Pivot", kind = "hinge", parent = "Post", child = "Plank", pivot = {pivot.x, pivot.y, pivot.z},
      axis = {0, 0, 1}}

-- The heavy ball: the group that shapes the toy lies out of sight under the table, resting on a
-- block of its own.
group{name = "Heavy Ball", properties = {SummaryInfo = "A heavy ball"}}
sphere{name = "Ball", material = "metal_brushed", at = {0, -40, 0}, group = "Heavy Ball", inertia = "solid",
       properties = {Radius = ballRadius, Iterations = 12, Instance = "Interactive", Mass = 0.02,
                     MotionSound = "MarbleRoll"}}
block{name = "Toy Stand", at = {0, -40 - ballRadius - 2, 0}, size = {4, 2, 4}, material = "wood_plank"}
toy{name = "Heavy ball", group = "Heavy Ball", quantity = 1, at = {0, 40, 0},
    summary = "A heavy ball. Something could throw it."}

-- The second road: a stem, then a fork into two roads that cross, walked like a turtle (heading
-- in degrees, 0 is +z, 90 is +x) in the road's own frame, whose +z is the world's -x from the
-- ball's path past the plank's near end. The stem's first domino stands on the ball's path; the
-- stem then bends a quarter away and back, so that the ball, rolling on straight, meets the
-- ball stop and not the roads beyond.
local roadX, roadZ = nearX - 8.6, pivot.z
local function World(x, z)
  return roadX - z, roadZ + x
end
local function Walker(into, x, z, heading)
  local walker = {x = x, z = z, heading = heading}
  function walker.walk(count, turn)
    local step = turn / count
    for _ = 1, count do
      walker.heading = walker.heading + step / 2
      into[#into + 1] = {x = walker.x, z = walker.z, turn = walker.heading}
      local r = math.rad(walker.heading)
      walker.x, walker.z = walker.x + 3.5 * math.sin(r), walker.z + 3.5 * math.cos(r)
      walker.heading = walker.heading + step / 2
    end
  end
  return walker
end
local stem = {}
local stemWalker = Walker(stem, 0, 0, 0)
stemWalker.walk(4, 90)
stemWalker.walk(4, -90)
local forkX, forkZ = stemWalker.x, stemWalker.z
local stopX, stopZ = World(-0.6, 7.5)
block{name = "Ball Stop", at = {stopX, 0, stopZ}, size = {1.2, 2, 2.6}, material = "wood_plank",
      properties = {SummaryInfo = "A stop for the ball once it has struck the road"}}
-- A wall past the plank's near end, beside the ball's path, that turns the weight away from the
-- roads once it has rolled off the plank.
block{name = "Weight Stop", at = {roadX + 2.3, 0, roadZ + 13}, size = {1, 3, 21}, material = "wood_plank",
      properties = {SummaryInfo = "A wall that keeps the weight from the roads"}}
local right = {}
local rightWalker = Walker(right, forkX + 1.3, forkZ, 0)
rightWalker.walk(1, 0)
rightWalker.walk(4, 90)
rightWalker.walk(2, 0)
rightWalker.walk(7, -180)
local x, crossingZ = rightWalker.x, rightWalker.z
local leftX = forkX - 1.3
-- The straight road: two of its dominoes 2.1 either side of the crossing (further apart, the
-- second does not always fall).
local crossA, crossB = 2.1, 2.9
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
local low, high = {x = -10, z = -10}, {x = 10, z = 40}
local function place(name, spot)
  local wx, wz = World(spot.x, spot.z)
  domino{name = name, at = {wx, 0, wz}, turn = spot.turn - 90, neighbours = links[name]}
  order[#order + 1] = name
  low.x, low.z = math.min(low.x, wx), math.min(low.z, wz)
  high.x, high.z = math.max(high.x, wx), math.max(high.z, wz)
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
local cageX, cageWZ = World(leftX, cageZ)
local triggerX, triggerZ = World(leftX, last.z + 4)
local perchX, perchZ = World(leftX + 20, cageZ)
cage{name = "Cage", at = {cageX, 0, cageWZ}, turn = -90}
cage_door{name = "Cage Door", at = {cageX, 0, cageWZ}, turn = -90}
parrot{name = "Biscuit", at = {cageX, 1, cageWZ}, turn = 90, properties = {NeedsRescuing = 1}}
perch{name = "Biscuit Perch", material = "wood_plank", at = {perchX, 0, perchZ}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
trigger{name = "Cage Trigger", at = {triggerX, 1.5, triggerZ}, scripts = {{name = "Open", text = cageScript}},
        properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 4, Length = 2, Height = 2}}
low.x = math.min(low.x, cageX - 10)

-- The table under it all.
floor{name = "Table", at = {(low.x + high.x) / 2, 0, (low.z + high.z) / 2},
      size = {high.x - low.x + 30, high.z - low.z + 40}, material = "wood_table"}

unlock{name = "Seesaw", template = "Seesaw", checksum = 0x9C3E23C0,
       summary = "A plank on a pivot: weight on one end lifts the other and tips the domino beside it."}

local crossX, crossZ = World(0, crossingZ)
parrot{name = "Pimento", at = {22, 12, 10}, turn = -90}
perch{name = "Pimento Perch", material = "wood_plank", at = {22, 0, 10}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {cageX, 2, cageWZ - 24}}
emitter{name = "WinFirework2", at = {cageX, 2, cageWZ + 24}}

local middleX, middleZ = (low.x + high.x) / 2, (low.z + high.z) / 2
checkpoint{key = "A", eye = {middleX + 40, 90, middleZ - 60}, look = {middleX, 0, middleZ}}
checkpoint{key = "\255", eye = {-10, 18, -12}, look = {0, shelfHeight, 8}}
checkpoint{key = "B", eye = {18, 16, 10}, look = {2, 3, 26}}
checkpoint{key = "C", eye = {crossX + 20, 30, crossZ - 24}, look = {crossX, 0, crossZ}}
checkpoint{key = "R", eye = {cageX + 20, 12, cageWZ}, look = {cageX, 2, cageWZ}, properties = {RescueCam = 1}}
flyby{eye = {middleX + 50, 60, middleZ - 50}, look = {middleX, 0, middleZ}}
flyby{eye = {middleX - 50, 50, middleZ + 50}, look = {middleX, 0, middleZ}}
flyby{eye = {middleX + 40, 90, middleZ - 60}, look = {middleX, 0, middleZ}}

hint{name = "The far end", text = "Nothing sits on the seesaw's far end. What would the plank throw if something did?",
     eye = {16, 12, 14}, look = {ballSpot[1], ballSpot[2], ballSpot[3]}}
hint{name = "The ball", text = "The heavy ball in the toy box belongs on the plank's far end. Watch where it lands.",
     eye = {14, 16, 40}, look = {nearX - 4, 1, pivot.z}}

solution{
  settle = 1,
  limit = 45,
  pushes = 1,
  actions = {
    {action = "place", time = 0, item = "Heavy ball", at = ballSpot},
    {action = "push", time = 0.5, object = "First1", direction = {0, 0, 1}},
  },
  order = order,
  rescue = "Biscuit",
}
