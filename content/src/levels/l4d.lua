-- Level 4, "Marble Run": the first row ends against the post of a marble run's start piece, whose
-- bowl holds a steel marble. The run steps down over three straight pieces on supports, turns
-- through a curve and ends on a flat run-out above the second row. The middle straight piece is
-- missing: its support stands empty, and the toy box holds the piece, which snaps onto it.
--
-- The marble's roll is the level script's (a sphere does not yet roll true in the physics, as in
-- level 3): once the first row's last domino falls against the post, the script rolls the marble
-- down the run. At the empty support it looks for a track piece the player placed there (along
-- the run); without one the marble drops to the table, with one it rolls on through the curve and
-- off the run-out onto the second row's first domino.
local firstCount, secondFirst = 6, 7
-- The run's path, from the bowl to the run-out's end: each leg ends at {x, y, z}.
local legs = {
  {0, 3.6, 30},  -- the first straight piece
  {0, 3.0, 38},  -- the missing piece (ends at the gap's far end)
  {0, 2.4, 46},  -- the third straight piece
  {4, 2.1, 52},  -- the curve
  {11, 1.8, 52}, -- the flat run-out
}
local gapLeg = 2
local legText = {}
for i, leg in ipairs(legs) do
  legText[#legText + 1] = string.format("{%g, %g, %g}", leg[1], leg[2], leg[3])
end

local runScript = string.format([[
Legs = {%s}
GapLeg = %d
MarbleStage = 0
Leg = 1
PlacedPiece = nil

function OnWorldObjectAdded(domino_set, new_object)
  if new_object:IsDomino() == 0 then
    PlacedPiece = new_object:GetName()
  end
end

function OnToppleStateChanged(domino_set, oldstate, newstate, domino, colliding_object)
  if MarbleStage == 0 and newstate == 1 and domino:GetID() == %d then
    MarbleStage = 1
    domino_set:SetExecuteActionLoopFlag(1)
  end
end

-- The marble moves 8 units a second towards the end of its leg.
function OnAction(domino_set, dt)
  local marble = domino_set:GetWorldObject("Marble")
  local m = marble:GetMatrix()
  local x, y, z = m[13], m[14], m[15]
  if MarbleStage == 1 then
    -- The piece fills the gap when it lies over the empty support, along the run.
    local filled = false
    local piece = PlacedPiece and domino_set:GetWorldObject(PlacedPiece)
    if piece and piece ~= 0 then
      local p = piece:GetMatrix()
      filled = math.abs(p[13]) < 1.5 and math.abs(p[15] - 34) < 1.5 and math.abs(p[11]) > 0.94
    end
    if Leg == GapLeg and not filled then
      MarbleStage = 2
      return
    end
    local target = Legs[Leg]
    local dx, dy, dz = target[1] - x, target[2] - y, target[3] - z
    local length = math.sqrt(dx * dx + dy * dy + dz * dz)
    local step = 8 * dt
    if length <= step then
      marble:Translate(dx, dy, dz)
      Leg = Leg + 1
      if Leg > #Legs then
        MarbleStage = 3
      end
    else
      marble:Translate(dx * step / length, dy * step / length, dz * step / length)
    end
  elseif MarbleStage == 2 then
    -- Off the broken run: down to the table beside the empty support.
    marble:Translate(0, -10 * dt, 0)
    if y - 10 * dt < 0.6 then
      MarbleStage = 4
      domino_set:SetExecuteActionLoopFlag(0)
    end
  elseif MarbleStage == 3 then
    -- Off the run-out's end, down onto the second row's first domino.
    marble:Translate(8 * dt, -4 * dt, 0)
    if x + 8 * dt >= 13 then
      MarbleStage = 4
      domino_set:SetExecuteActionLoopFlag(0)
      domino_set:GetDomino(%d):FallForward(1, 0, 0)
    end
  end
end

function OnBeginMusic(domino_set)
  return "music05"
end
]], table.concat(legText, ", "), gapLeg, firstCount, secondFirst)

level{
  name = "Marble Run",
  author = "Ostrane",
  comments = "The first row sets a marble rolling down its run, but a piece of the run is missing. Mend the run.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 1}, {45, 1}},
  scripts = {{name = "Run", text = runScript}},
}

sky{}
floor{name = "Table", at = {8, 0, 28}, size = {60, 76}, material = "wood_table"}
light{at = {10, 70, 10}}

-- The first row, ending against the start piece's post.
local order = {}
for i = 1, firstCount do
  domino{name = "First" .. i, at = {0, 0, 3.5 * (i - 1)}}
  order[#order + 1] = "First" .. i
end

-- The run: the start piece on its post, three straight pieces (the middle one missing) on their
-- supports, the curve and the flat run-out.
block{name = "Start Post", at = {0, 0, 23}, size = {3, 3, 3}, material = "wood_plank",
      properties = {SummaryInfo = "The marble run's start"}}
track_start{name = "Start Piece", at = {0, 3, 23}}
sphere{name = "Marble", material = "marble_white", at = {0, 4.2, 23},
       properties = {Radius = 0.6, Iterations = 12, Instance = "Scenic", ViewOnly = true, MotionSound = "MarbleRoll"}}
local supports = {{z = 26, h = 2.4}, {z = 34, h = 1.8}, {z = 42, h = 1.2}}
for i, s in ipairs(supports) do
  block{name = "Support" .. i, at = {0, 0, s.z}, size = {2, s.h, 1.5}, material = "wood_plank",
        properties = {SummaryInfo = i == 2 and "An empty support: a track piece is missing here" or "A support"}}
  if i ~= 2 then
    track_straight{name = "Straight" .. i, at = {0, s.h, s.z}, properties = {Length = 8}}
  end
end
block{name = "Support4", at = {2, 0, 50}, size = {2, 1.0, 2}, material = "wood_plank"}
track_curve{name = "Curve", at = {2, 1.0, 50}}
block{name = "Support5", at = {8, 0, 52}, size = {2, 0.8, 1.5}, material = "wood_plank"}
track_flat{name = "Run-out", at = {8, 0.8, 52}, turn = 90, properties = {Length = 7}}

-- The missing piece: the group that shapes the toy lies out of sight under the table.
group{name = "Spare Track", properties = {SummaryInfo = "A straight track piece"}}
track_straight{name = "Spare Straight", at = {0, -40, 34}, group = "Spare Track", properties = {Length = 8}}
toy{name = "Track piece", group = "Spare Track", quantity = 1, at = {0, 40, -34},
    summary = "A straight track piece. It snaps onto a support."}

-- The second row, along +x from under the run-out's end.
for i = 1, 8 do
  domino{name = "Second" .. i, at = {14 + 3.5 * (i - 1), 0, 52}, turn = 90}
  order[#order + 1] = "Second" .. i
end

unlock{name = "Marble Starter", template = "Marble Run Start", checksum = 0x33C4B484,
       summary = "The top of a marble run: a marble held on a raised start track."}

parrot{name = "Pimento", at = {-18, 12, 20}, turn = 90}
perch{name = "Pimento Perch", material = "wood_plank", at = {-18, 0, 20}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {-16, 2, 62}}
emitter{name = "WinFirework2", at = {36, 2, 62}}

checkpoint{key = "A", eye = {-30, 60, 0}, look = {8, 0, 30}}
checkpoint{key = "\255", eye = {-10, 14, -12}, look = {0, 3, 8}}
checkpoint{key = "B", eye = {-18, 14, 28}, look = {0, 2, 36}}
checkpoint{key = "C", eye = {20, 20, 30}, look = {20, 0, 52}}
flyby{eye = {-40, 50, -10}, look = {8, 0, 30}}
flyby{eye = {50, 40, 30}, look = {8, 0, 30}}
flyby{eye = {-30, 60, 0}, look = {8, 0, 30}}

hint{name = "The run", text = "Follow the marble's run from the bowl down to the second row. Is it whole?",
     eye = {-14, 12, 20}, look = {0, 2, 36}}
hint{name = "The empty support", text = "One support holds no track. The track piece in the toy box belongs on it.",
     eye = {-10, 8, 30}, look = {0, 1.8, 34}}

solution{
  settle = 1,
  limit = 40,
  pushes = 1,
  actions = {
    {action = "place", time = 0, item = "Track piece", at = {0, 1.8, 34}},
    {action = "push", time = 0.5, object = "First1", direction = {0, 0, 1}},
  },
  order = order,
}
