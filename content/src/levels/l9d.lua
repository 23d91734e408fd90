-- Level 9, "Grand Machine": the first row stands on a high shelf and ends behind a steel marble at
-- the top of the shelf's lip. The marble rolls down a stepped marble run onto a ledge, past a train
-- of three toothed gears lying flat on their sockets: it strikes a tooth of the first gear, the
-- first gear turns the second and the second the third, whose tooth knocks the final row. The row's
-- dominoes fall past a laser sensor that opens Juniper's cage.
--
-- What the player must mend, all in plain view: the marble run misses a straight piece, the middle
-- socket of the gear train is empty, and the final row misses two dominoes. The toy box holds one
-- gear, one straight track piece and two dominoes.
--
-- Every machine is the physics': the marble is a solid ball the last domino nudges over the
-- shelf's lip, the run is that of level 4 (each piece a step below the last, so that a piece a
-- little off still carries the marble and a missing one drops it onto the table, below the gears'
-- reach), and the gears hang on their sockets by hinges and turn each other by their teeth (a gear
-- set down a little off its socket slides onto the socket's axle). A rail on the ledge keeps the
-- marble from slipping past the first gear's tooth, and the teeth are dead, so a fast marble turns
-- the train rather than throwing its first gear back. A gate on the run stops the last domino,
-- which follows the marble over the lip, from racing it down the run to the gears. The beam's
-- break is the sensor's "OnLaserContactChange", with the domino past the beam starting to fall as
-- its fallback, as in level 8; the script keeps only the cage and the music.
local firstCount, finalCount = 6, 10
local marbleRadius = 0.6
-- The marble leaves the run onto a ledge this high, so that it meets the gears' arms.
local lift = 2.0
local shelfHeight = 7 + lift
-- The run: pieces 8 long, tilted down along +z by the slope; the missing piece and the last one
-- each stand a step below the piece before them. A step of 0.6 catches the marble's fall from a
-- piece a little off along x, which a full unit's drop throws over the missing piece's side.
local pieceLength, slope, step = 8, math.rad(6), 0.6
local s, c = math.sin(slope), math.cos(slope)
local pieceHeight = 1.4 -- a track piece's slab
-- A piece's local x runs down the run, its y up from its bottom; its origin is its back bottom edge.
local function Piece(o)
  return {0, -s, c, 0, 0, c, s, 0, -1, 0, 0, 0, o[1], o[2], o[3], 1}
end
local function Along(o, length, drop)
  return {o[1], o[2] - length * s - (drop or 0), o[3] + length * c}
end
local edgeZ = 3.5 * (firstCount - 1) + 0.5 + 0.75 + marbleRadius + 0.05
-- The marble rests on the shelf all but at its edge, where the lip goes down: whatever the last
-- domino's blow, the marble is over the edge at once. Rested 0.05 short, a weak blow (about one
-- run in three, which one hung on the frame length) left it on the shelf with the fallen domino
-- lying on it.
local marbleShort = 0.005 -- how far short of the edge the marble's foot rests
local lipLength, lipDrop = 2.5, 0.4
local startAt = {0, shelfHeight - lipDrop - pieceHeight * c, edgeZ + lipLength - pieceHeight * s}
local straightAt = Along(startAt, pieceLength)
local trackSpot = Along(straightAt, pieceLength, step) -- the missing piece's place
local lastAt = Along(trackSpot, pieceLength, step)
local runEnd = Along(lastAt, pieceLength)

-- The gear train: three gears lying flat at the marble's height over their sockets, along +x from
-- beside the ledge, each meshing with the next. A gear's pitch radius is 3 per 8 teeth, its teeth
-- reach 0.5 either side of it and span 0.3 of their step, so that gears of any count mesh at the
-- sum of their pitch radii. The first gear has nine teeth: with its gap towards the second gear, a
-- tooth points straight across the marble's path, which the marble strikes square on its flank.
local function Cut(teeth)
  local cut = {teeth = teeth, pitch = 3 * teeth / 8}
  cut.step = 2 * math.pi / teeth
  cut.arc = 0.3 * cut.step
  cut.outer, cut.inner = cut.pitch + 0.5, cut.pitch - 0.5
  cut.mass = 0.08 * cut.pitch ^ 2 / 9 -- the mass grows with the gear's area
  return cut
end
local cuts = {Cut(9), Cut(8), Cut(8)}
local gearHeight = lift + marbleRadius
local strikeDepth = 0.6 -- how far the marble's side passes into the first gear's teeth
local gearZ = runEnd[3] + 6
local gearX = {marbleRadius + cuts[1].outer - strikeDepth}
gearX[2] = gearX[1] + cuts[1].pitch + cuts[2].pitch
gearX[3] = gearX[2] + cuts[2].pitch + cuts[3].pitch
local socketSpot = {gearX[2], 0, gearZ}
-- A gear's matrix: its axle up, one tooth's middle pointing along the heading (degrees, 0 is +x,
-- 90 is +z).
local function GearMatrix(cut, x, y, z, heading)
  local p = -math.rad(heading) - cut.arc / 2
  local cp, sp = math.cos(p), math.sin(p)
  return {cp, 0, -sp, 0, -sp, 0, -cp, 0, 0, 1, 0, 0, x, y, z, 1}
end
-- A disc's moments for its mass (the engine's mass is 100 times "Mass"); greased teeth, which
-- slide along each other as they roll, and dead ones: a tooth that meets another pushes it on
-- rather than bouncing off it, so a hard strike turns the whole train instead of throwing the first
-- gear back against the marble.
local function GearProperties(cut)
  local axial = 0.5 * 100 * cut.mass * cut.pitch ^ 2
  return {ToothCount = cut.teeth, ToothArc = cut.arc, InnerRadius = cut.inner, OuterRadius = cut.outer,
          HoleRadius = 0.5, Width = 1, Instance = "Interactive", Mass = cut.mass, Ixx = axial / 2, Iyy = axial / 2,
          Izz = axial, StaticFriction = 0.1, KineticFriction = 0.05, Elasticity = 0,
          ViewOnly = true}
end
-- The first and last gears face the train with a gap, the middle one with a tooth, so that the
-- teeth stand in each other's gaps.
local gearHeading = {20, 0, 22.5}

-- The final row along +x from the last gear's gap that faces +z: its first domino stands in that
-- gap, its end 0.4 into the teeth's sweep. The row misses two dominoes.
local finalGap = {3, 7} -- the final row's missing dominoes, each with its neighbours a little apart
local finalX = gearX[3]
local finalZ = gearZ + cuts[3].outer - 0.2 - 0.4 + 1.255
-- The row past the second hole stands further on, so that the row's slide as it falls does not
-- carry it over the hole; the spare for that hole goes in the hole's middle.
local tailShift = 2
local function FinalAlong(i)
  local x = finalX + 3.5 * (i - 1)
  if i > finalGap[2] then
    x = x + tailShift
  elseif i == finalGap[2] then
    x = x + tailShift / 2
  end
  return x
end
local beamAfter = 9 -- the beam crosses before this domino of the final row
local beamX = FinalAlong(beamAfter) - 1.75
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
SensorLit = 0
CageOpen = 0

-- The domino past the beam starting to fall stands for the beam's break.
function OnToppleStateChanged(domino_set, oldstate, newstate, domino, colliding_object)
  if newstate == 1 and domino:GetID() == %d then
    local set = domino_set
%s
  end
end


function OnBeginMusic(domino_set)
  return "music10"
end
]], ids["Final" .. beamAfter], openCage)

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
  comments = "Marble, run, gears and a laser: mend the machine, then push once.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 2}, {60, 1}},
  scripts = {{name = "Machine", text = machineScript}},
}

sky{}
floor{name = "Table", at = {26, 0, 36}, size = {96, 100}, material = "wood_table"}
light{at = {10, 70, 20}}

-- The first row, on the shelf.
block{name = "Shelf", at = {0, 0, (edgeZ - 3) / 2}, size = {6, shelfHeight, edgeZ + 3}, material = "wood_plank",
      properties = {SummaryInfo = "A shelf at the top of the marble run"}}
block{name = "Shelf End", at = {0, 0, edgeZ + lipLength / 2}, size = {6, shelfHeight - lipDrop, lipLength}, material = "wood_plank"}
incline{name = "Shelf Lip", material = "wood_table", at = {-3, shelfHeight - lipDrop, edgeZ},
        properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 6, Length = lipLength, Height = lipDrop,
                      SummaryInfo = "The shelf's end"}}
for side, x in pairs({Left = -2.3, Right = 2.3}) do
  block{name = "Lip Rail " .. side, at = {x, shelfHeight, edgeZ + 0.7}, size = {0.4, 1, 3.6}, material = "wood_plank"}
end
-- A gate on the run's first piece: two posts either side of the channel, far enough apart for the
-- marble and too close for a domino, so that the last domino, thrown over the lip after the
-- marble, never slides down the run ahead of it and turns the gears before the marble's strike.
do
  local gate = Along(startAt, 5)
  for side, x in pairs({Left = -1.2, Right = 1.2}) do
    block{name = "Run Gate " .. side, at = {x, gate[2] + pieceHeight * c - 0.1, gate[3]}, size = {0.5, 1.3, 0.5},
          material = "wood_plank"}
  end
end
local order = {}
for i = 1, firstCount do
  domino{name = "First" .. i, at = {0, shelfHeight, 3.5 * (i - 1)}}
  order[#order + 1] = "First" .. i
end

local function Box(w, h, l)
  return {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = w, Height = h, Length = l}
end

-- The steel marble: a solid ball as heavy as six dominoes.
sphere{name = "Marble", material = "marble_white", at = {0, shelfHeight + marbleRadius, edgeZ - marbleShort}, inertia = "solid",
       properties = {Radius = marbleRadius, Iterations = 12, Instance = "Interactive", Mass = 0.06, ViewOnly = true,
                     MotionSound = "MarbleRoll"}}
-- The run: the start piece and the first straight in line, the empty support a step lower, the
-- last straight a step lower again. The pieces in place stand on supports under their upper
-- ends. The empty support stands under the missing piece's lower end, its top at that end's
-- height: a toy is set down by its lowest point on the surface clicked, and a piece set on a
-- support under its upper end would stand higher than the run, by the drop along the rest of it.
track_straight{name = "Run Start", matrix = Piece(startAt), properties = {Length = pieceLength}}
track_straight{name = "Run 1", matrix = Piece(straightAt), properties = {Length = pieceLength}}
track_straight{name = "Run 2", matrix = Piece(lastAt), properties = {Length = pieceLength}}
local supportLength = 1.5
local trackEnd = Along(trackSpot, pieceLength)
for i, top in ipairs({Along(straightAt, supportLength), {trackEnd[1], trackEnd[2], trackEnd[3] - supportLength / 2},
                      Along(lastAt, supportLength)}) do
  block{name = i == 2 and "Track Spot" or "Support" .. i, at = {0, 0, top[3]}, size = {2, top[2], supportLength},
        material = "wood_plank",
        properties = {SummaryInfo = i == 2 and "A piece of the marble run is missing here" or "A support"}}
end
-- The ledge the marble rolls along past the first gear.
local ledgeFrom, ledgeTo = runEnd[3] + 0.2, gearZ + 8
block{name = "Ledge", at = {-0.35, 0, (ledgeFrom + ledgeTo) / 2}, size = {4.3, lift, ledgeTo - ledgeFrom},
      material = "wood_plank", properties = {SummaryInfo = "The marble's ledge past the gears"}}
-- A rail along the ledge's far side keeps the marble within reach of the first gear's tooth, however
-- it leaves the run: its side passes at least this far into the tooth's sweep, so it cannot slip
-- past the tooth or glance off it. The rail's first stretch turns out to gather the marble.
local railWidth, railHeight, railOverlap = 0.5, 1.2, 0.3
local railX = gearX[1] - cuts[1].outer - 2 * marbleRadius + railOverlap - railWidth / 2
local mouthLength, mouthWidth = 3, 0.8
block{name = "Guide Rail", at = {railX, lift, (ledgeFrom + mouthLength + ledgeTo) / 2},
      size = {railWidth, railHeight, ledgeTo - ledgeFrom - mouthLength}, material = "wood_plank",
      properties = {SummaryInfo = "The marble's rail past the first gear"}}
block{name = "Guide Rail Mouth", at = {railX - mouthWidth / 2, lift, ledgeFrom + mouthLength / 2},
      turn = math.deg(math.atan2(mouthWidth, mouthLength)),
      size = {railWidth, railHeight, math.sqrt(mouthLength ^ 2 + mouthWidth ^ 2)}, material = "wood_plank"}

-- The gear train: three sockets, the middle one empty.
for i = 1, 3 do
  gear_socket{name = "Socket " .. i, at = {gearX[i], 0, gearZ}}
end
for _, i in ipairs({1, 3}) do
  gear{name = "Gear " .. i, matrix = GearMatrix(cuts[i], gearX[i], gearHeight, gearZ, gearHeading[i]),
       properties = GearProperties(cuts[i])}
end

-- The final row past the last gear, missing two dominoes; the row cannot leap either hole.
for i = 1, finalCount do
  if i ~= finalGap[1] and i ~= finalGap[2] then
    local x = FinalAlong(i)
    for _, gap in ipairs(finalGap) do
      if i == gap - 1 then x = x - 0.9 elseif i == gap + 1 then x = x + 0.9 end
    end
    domino{name = "Final" .. i, at = {x, 0, finalZ}, turn = 90}
    order[#order + 1] = "Final" .. i
  end
end

-- Juniper's laser gate across the final row near its end, lit from the start.
laser{name = "Laser", at = {beamX, 1.5, finalZ + 8}, turn = 90,
      properties = {Active = true, MaxReflections = 3, DominoCollisions = true}}
box{name = "Sensor", material = "metal_brushed", at = {beamX, 1.5, finalZ - 8}, properties = Box(3, 3, 1.5),
    scripts = {{name = "Sensor", text = sensorScript}}}
cage{name = "Cage", at = {beamX, 0, finalZ - 16}, turn = 90}
cage_door{name = "Cage Door", at = {beamX, 0, finalZ - 16}, turn = 90}
parrot{name = "Juniper", at = {beamX, 1, finalZ - 16}, properties = {NeedsRescuing = 1}}
perch{name = "Juniper Perch", material = "wood_plank", at = {beamX + 14, 0, finalZ - 16},
      properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}

-- The toy box: the templates wait under the table. A toy's place is the opposite of its
-- template's, so that a placed copy stands where it is put (as the spare dominoes of level 2).
group{name = "Gear Toy", properties = {SummaryInfo = "A gear for an empty socket"}}
gear{name = "Spare Gear", matrix = GearMatrix(cuts[2], 0, hidden, 0, gearHeading[2]), group = "Gear Toy",
     properties = GearProperties(cuts[2])}
block{name = "Gear Stand", at = {0, hidden - 2.5, 0}, size = {10, 2, 10}, material = "wood_plank"}
toy{name = "Gear", group = "Gear Toy", quantity = 1, at = {0, -hidden, 0}, summary = "A gear for an empty socket"}
-- The track piece's point is on its bottom a little short of its lower end, over the empty
-- support's top once the piece is in place.
local trackPoint = pieceLength - 0.5
local hiddenTrack = {0, hidden, 10}
local hiddenTrackPoint = Along(hiddenTrack, trackPoint)
group{name = "Track Toy", properties = {SummaryInfo = "A straight piece of marble run"}}
track_straight{name = "Spare Track", matrix = Piece(hiddenTrack), group = "Track Toy",
               properties = {Length = pieceLength}}
toy{name = "Straight track", group = "Track Toy", quantity = 1,
    at = {-hiddenTrackPoint[1], -hiddenTrackPoint[2], -hiddenTrackPoint[3]},
    summary = "A straight piece of marble run. It belongs on the empty support."}
group{name = "Spare", properties = {SummaryInfo = "Two spare dominoes"}}
domino{name = "Spare", at = {-10, 0, 0}, turn = 90, group = "Spare"}
toy{name = "Spare dominoes", group = "Spare", quantity = 2, at = {10, 0, 0}, summary = "Two spare dominoes",
    keep_group = false}

parrot{name = "Pimento", at = {-16, 12, 40}, turn = 90}
perch{name = "Pimento Perch", material = "wood_plank", at = {-16, 0, 40}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {-14, 2, 80}}
emitter{name = "WinFirework2", at = {60, 2, 80}}

checkpoint{key = "A", eye = {26, 90, -24}, look = {26, 0, 40}}
checkpoint{key = "\255", eye = {-10, 18, -12}, look = {0, shelfHeight, 8}}
checkpoint{key = "B", eye = {-20, 16, trackSpot[3] - 8}, look = {0, 4, trackSpot[3] + 4}}
checkpoint{key = "C", eye = {gearX[2], 22, gearZ - 20}, look = {gearX[2], 2, gearZ}}
checkpoint{key = "D", eye = {finalX + 10, 16, finalZ + 20}, look = {finalX + 16, 0, finalZ}}
checkpoint{key = "R", eye = {beamX + 18, 10, finalZ - 16}, look = {beamX, 2, finalZ - 16},
           properties = {RescueCam = 1}}
flyby{eye = {-40, 50, -10}, look = {26, 0, 40}}
flyby{eye = {80, 40, 40}, look = {26, 0, 40}}
flyby{eye = {26, 90, -24}, look = {26, 0, 40}}

hint{name = "The run", text = "The marble run misses a straight piece: the piece from the toy box belongs on the empty support.",
     eye = {-16, 14, trackSpot[3] - 6}, look = {0, trackSpot[2], trackSpot[3] + 3}}
hint{name = "The gears", text = "The gear train has an empty socket in the middle. Put the gear on it.",
     eye = {gearX[2], 16, gearZ - 16}, look = {gearX[2], 2, gearZ}}
hint{name = "The last row", text = "The last row misses two dominoes. Without them it never reaches the laser.",
     eye = {finalX + 4, 12, finalZ + 16}, look = {finalX + 14, 0, finalZ}}

local function FinalSpot(i)
  return {FinalAlong(i), 0, finalZ}
end

solution{
  settle = 1,
  limit = 40,
  pushes = 1,
  actions = {
    {action = "place", time = 0, item = "Gear", at = {socketSpot[1], gearHeight, socketSpot[3]}},
    {action = "place", time = 0.1, item = "Straight track", at = Along(trackSpot, trackPoint)},
    {action = "place", time = 0.2, item = "Spare dominoes", at = FinalSpot(finalGap[1])},
    {action = "place", time = 0.3, item = "Spare dominoes", at = FinalSpot(finalGap[2])},
    {action = "push", time = 0.5, object = "First1", direction = {0, 0, 1}},
  },
  order = order,
  rescue = "Juniper",
}
