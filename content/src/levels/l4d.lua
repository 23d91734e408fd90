-- Level 4, "Marble Run": the first row stands on a high shelf and ends behind a steel marble
-- resting at the shelf's edge. Past the edge a marble run steps down: two straight pieces in
-- line, tilted down along +z, then the missing piece's empty support a step lower, and a last
-- straight piece a step lower again, whose end leaves the marble on the table in front of the
-- second row. The toy box holds the missing straight piece.
--
-- The marble is the physics': a solid ball, heavy enough that the last domino only nudges it over
-- the edge, and its own weight rolls it down the run. A placed piece on its support carries it
-- from the piece above to the piece below and on to the second row; without it the marble falls
-- through the gap onto the table. Each piece stands a step below the one before it, so that the
-- marble drops into its channel even when the piece stands a little off along the run, across
-- it or turned, and the marble rolling out of a missing piece's gap never reaches the last piece.
local firstCount = 6
local marbleRadius = 0.6
local shelfHeight = 7
-- The run: pieces 8 long, tilted down along +z by the slope; the missing piece and the last one
-- each stand a step below the piece before them. Half a unit is enough to catch the marble's fall
-- from a piece a little off, and shallow enough that the marble, fast by the lower pieces, lands
-- in the next channel without bouncing out of it.
local pieceLength, slope, step = 8, math.rad(6), 0.5
local s, c = math.sin(slope), math.cos(slope)
local pieceHeight = 1.4 -- a track piece's slab
-- A piece's local x runs down the run, its y up from its bottom; its origin is its back bottom edge.
local function Piece(o)
  return {0, -s, c, 0, 0, c, s, 0, -1, 0, 0, 0, o[1], o[2], o[3], 1}
end
local function Along(o, length, drop)
  return {o[1], o[2] - length * s - (drop or 0), o[3] + length * c}
end
-- The marble rests on the shelf's flat all but at its edge, where the start piece's top goes on
-- down from the shelf's top: whatever the last domino's blow, the marble is over the edge at once.
-- Rested 0.05 short, a weak blow (about one run in thirty, which one hung on the frame length)
-- left it short of the edge with the fallen domino lying on it, and the second row standing.
local edgeZ = 3.5 * (firstCount - 1) + 0.5 + 0.75 + marbleRadius + 0.05
local marbleShort = 0.005 -- how far short of the edge the marble's foot rests
local startAt = {0, shelfHeight - pieceHeight * c, edgeZ - pieceHeight * s}
local straightAt = Along(startAt, pieceLength)
local gapAt = Along(straightAt, pieceLength, step)
local lastAt = Along(gapAt, pieceLength, step)
local runEnd = Along(lastAt, pieceLength)

local runScript = [[
function OnBeginMusic(domino_set)
  return "music05"
end
]]

level{
  name = "Marble Run",
  author = "Ostrane",
  comments = "The first row sets a marble rolling down its run, but a piece of the run is missing. Mend the run.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 1}, {45, 1}},
  scripts = {{name = "Run", text = runScript}},
}

sky{}
floor{name = "Table", at = {8, 0, 38}, size = {60, 96}, material = "wood_table"}
light{at = {10, 70, 10}}

-- The first row, on the shelf.
block{name = "Shelf", at = {0, 0, (edgeZ - 3) / 2}, size = {6, shelfHeight, edgeZ + 3}, material = "wood_plank",
      properties = {SummaryInfo = "A shelf at the top of the marble run"}}
local order = {}
for i = 1, firstCount do
  domino{name = "First" .. i, at = {0, shelfHeight, 3.5 * (i - 1)}}
  order[#order + 1] = "First" .. i
end
-- The steel marble: a solid ball as heavy as seven dominoes.
sphere{name = "Marble", material = "marble_white", at = {0, shelfHeight + marbleRadius, edgeZ - marbleShort}, inertia = "solid",
       properties = {Radius = marbleRadius, Iterations = 12, Instance = "Interactive", Mass = 0.06, ViewOnly = true,
                     MotionSound = "MarbleRoll"}}

-- The run: the first two straights in line, the empty support a step lower, the last straight a
-- step lower again. The first is a plain straight, not a start piece: a start piece's stop at its
-- upper end caught the marble, nudged off the shelf, in about one run of five (which one hung on
-- the frame length). The pieces in place stand on supports under their upper ends. The empty support stands under the missing piece's lower end, its top at that end's
-- height: a toy is set down by its lowest point on the surface clicked, and a piece set on a
-- support under its upper end would stand higher than the run, by the drop along the rest of it.
track_straight{name = "Run Start", matrix = Piece(startAt), properties = {Length = pieceLength}}
track_straight{name = "Straight1", matrix = Piece(straightAt), properties = {Length = pieceLength}}
track_straight{name = "Straight3", matrix = Piece(lastAt), properties = {Length = pieceLength}}
local supportLength = 1.5
local gapEnd = Along(gapAt, pieceLength)
for i, top in ipairs({Along(straightAt, supportLength), {gapEnd[1], gapEnd[2], gapEnd[3] - supportLength / 2},
                      Along(lastAt, supportLength)}) do
  block{name = "Support" .. i, at = {0, 0, top[3]}, size = {2, top[2], supportLength}, material = "wood_plank",
        properties = {SummaryInfo = i == 2 and "An empty support: a track piece is missing here" or "A support"}}
end

-- The missing piece: the group that shapes the toy lies out of sight under the table, turned and
-- tilted as it must lie on its support. The toy's point is on the piece's bottom a little short
-- of its lower end, over the empty support's top once the piece is in place.
local hidden = {0, -40, 34}
local toyPoint = pieceLength - 0.5
local hiddenPoint = Along(hidden, toyPoint)
group{name = "Spare Track", properties = {SummaryInfo = "A straight track piece"}}
track_straight{name = "Spare Straight", matrix = Piece(hidden), group = "Spare Track",
               properties = {Length = pieceLength}}
toy{name = "Track piece", group = "Spare Track", quantity = 1, at = {-hiddenPoint[1], -hiddenPoint[2], -hiddenPoint[3]},
    summary = "A straight track piece. It belongs on the empty support."}

-- The second row, on along +z from in front of the run's end.
local secondZ = runEnd[3] + 3
for i = 1, 8 do
  domino{name = "Second" .. i, at = {0, 0, secondZ + 3.5 * (i - 1)}}
  order[#order + 1] = "Second" .. i
end

unlock{name = "Marble Starter", template = "Marble Run Start", checksum = 0x33C4B484,
       summary = "The top of a marble run: a marble held on a raised start track."}

parrot{name = "Pimento", at = {-18, 12, 20}, turn = 90}
perch{name = "Pimento Perch", material = "wood_plank", at = {-18, 0, 20}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {-16, 2, 80}}
emitter{name = "WinFirework2", at = {30, 2, 80}}

checkpoint{key = "A", eye = {-36, 60, 0}, look = {0, 0, 40}}
checkpoint{key = "\255", eye = {-10, 18, -12}, look = {0, shelfHeight, 8}}
checkpoint{key = "B", eye = {-20, 16, 26}, look = {0, 4, 36}}
checkpoint{key = "C", eye = {-20, 20, secondZ - 10}, look = {0, 0, secondZ + 10}}
flyby{eye = {-40, 50, -10}, look = {0, 0, 40}}
flyby{eye = {40, 40, 40}, look = {0, 0, 40}}
flyby{eye = {-36, 60, 0}, look = {0, 0, 40}}

hint{name = "The run", text = "Follow the marble's run from the shelf down to the second row. Is it whole?",
     eye = {-16, 14, 22}, look = {0, 4, 36}}
hint{name = "The empty support", text = "One support holds no track. The track piece in the toy box belongs on it.",
     eye = {-12, 10, 30}, look = {gapAt[1], gapAt[2], gapAt[3] + 3}}

solution{
  settle = 1,
  limit = 40,
  pushes = 1,
  actions = {
    {action = "place", time = 0, item = "Track piece", at = Along(gapAt, toyPoint)},
    {action = "push", time = 0.5, object = "First1", direction = {0, 0, 1}},
  },
  order = order,
}
