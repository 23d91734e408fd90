-- The trainer: a short S of fourteen dominoes with one gap, and one spare domino in the toy box.
-- Its script walks the player through the screen once the intro has ended: clicking, the camera,
-- the checkpoints, the hints, then the toy box (it waits for the spare to be placed) and the push
-- (it waits for the first domino to fall), each step with its help bubble.
local tutorial = [[
-- The step the tutorial has reached: 0 before the intro ends, 5 while it waits for the spare,
-- 6 while it waits for the push, 7 when it is over.
TrainerStep = 0
-- Set once the spare is placed: a player who places it during the first lessons is never asked
-- for it again, the lessons lead on to the push. (A level script's functions are renamed for its
-- level when it loads, so the push's step is written out where it is taken.)
SparePlaced = false

function OnIntroEnd(domino_set)
  TrainerStep = 1
  domino_set:ConsoleExecute("showtut1")
  domino_set:PopUpTextBubble(1, 0, 0, 6000, -0.6, 0.2, 0.6, 0.6,
    "Welcome! Dominoes fall when you click them. Before you do, have a look around.")
  domino_set:SetTimer(1, 6000)
end

function OnTimer(domino_set, timer_id, excess_time)
  if timer_id == 1 and TrainerStep == 1 then
    TrainerStep = 2
    domino_set:ConsoleExecute("showtut8")
    domino_set:PopUpTextBubble(2, 0, 0, 6000, -0.6, 0.2, 0.6, 0.6,
      "Turn, move and zoom the camera with these controls, or drag with the right mouse button.")
    domino_set:SetTimer(2, 6000)
  elseif timer_id == 2 and TrainerStep == 2 then
    TrainerStep = 3
    domino_set:ConsoleExecute("showtut4")
    domino_set:PopUpTextBubble(3, 0, 0, 6000, -0.6, 0.2, 0.6, 0.6,
      "The lettered keys jump to checkpoints. Overhead shows the whole table, First the first domino.")
    domino_set:SetTimer(3, 6000)
  elseif timer_id == 3 and TrainerStep == 3 then
    TrainerStep = 4
    domino_set:ConsoleExecute("showtut9")
    domino_set:PopUpTextBubble(4, 0, 0, 6000, -0.6, 0.2, 0.6, 0.6,
      "Stuck? A hint shows you where to look. Hints cost tokens; a fast finish earns more.")
    domino_set:SetTimer(4, 6000)
  elseif timer_id == 4 and TrainerStep == 4 and SparePlaced then
    TrainerStep = 6
    domino_set:ConsoleExecute("showtut5")
    domino_set:PopUpTextBubble(6, 0, 0, 0, -0.6, 0.2, 0.6, 0.6,
      "Well done. Now click the first domino to push it.")
  elseif timer_id == 4 and TrainerStep == 4 then
    TrainerStep = 5
    domino_set:ConsoleExecute("showtut12")
    domino_set:PopUpTextBubble(5, 0, 0, 0, -0.6, 0.2, 0.6, 0.6,
      "The row has a gap. Take the spare domino from the toy box and put it in the gap.")
  end
end

function OnWorldObjectAdded(domino_set, new_object)
  if new_object:IsDomino() ~= 1 then
    return
  end
  SparePlaced = true
  if TrainerStep == 5 then
    domino_set:DismissVisibleTextBubble()
    TrainerStep = 6
    domino_set:ConsoleExecute("showtut5")
    domino_set:PopUpTextBubble(6, 0, 0, 0, -0.6, 0.2, 0.6, 0.6,
      "Well done. Now click the first domino to push it.")
  end
end

function OnToppleStateChanged(domino_set, oldstate, newstate, domino, colliding_object)
  if TrainerStep >= 1 and TrainerStep < 7 and newstate == 1 then
    TrainerStep = 7
    domino_set:DismissVisibleTextBubble()
    domino_set:ConsoleExecute("hidetut")
  end
end

function OnBeginMusic(domino_set)
  return "music01"
end
]]

level{
  name = "Trainer Set",
  author = "Ostrane",
  comments = "Learn to play: look around, fill the gap with the spare domino and push the first domino.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 1}, {30, 1}},
  scripts = {{name = "Tutorial", text = tutorial}},
}

sky{}
floor{name = "Table", at = {8, 0, 18}, size = {64, 56}, material = "felt_green"}
light{at = {0, 60, -10}}

-- The S: two straight, a quarter bend, three straight with the gap in the middle and a quarter
-- bend back; a domino every 3.5 units, 5.4 either side of the gap: a toppled domino slides on along
-- the table, and the row leaps the gap at 5.0 either side.
local pieces = {
  {count = 2, turn = 0},
  {count = 5, turn = 90},
  {count = 3, turn = 0},
  {count = 5, turn = -90},
}
local gap = 2 + 5 + 2
local x, z, heading = -8, 0, 0
local row = {}
for _, piece in ipairs(pieces) do
  local step = piece.turn / piece.count
  for _ = 1, piece.count do
    heading = heading + step / 2
    row[#row + 1] = {x = x, z = z, turn = heading}
    local r = math.rad(heading)
    local spacing = (#row == gap - 1 or #row == gap) and 5.4 or 3.5
    x, z = x + spacing * math.sin(r), z + spacing * math.cos(r)
    heading = heading + step / 2
  end
end

-- The spare snaps into the gap from the domino before it, at the gap's spacing; the domino after
-- it lends no snap (a snap from a domino of a bend would miss the gap's spot by the bend's turn).
local function GapSnap(i, gapIndex, spacing)
  return {SmartSnappable = i ~= gapIndex + 1, SmartSnapDistance = i == gapIndex - 1 and spacing or nil}
end

local names = {}
for i, spot in ipairs(row) do
  if i ~= gap then
    local name = "Row" .. i
    names[#names + 1] = name
    domino{name = name, at = {spot.x, 0, spot.z}, turn = spot.turn, properties = GapSnap(i, gap, 5.4)}
  end
end

group{name = "Spare", properties = {SummaryInfo = "A spare domino"}}
domino{name = "Spare", at = {0, 0, 0}, group = "Spare", properties = {SmartSnappable = true}}
-- The toy box carries a toy to the cursor without turning it: the spare comes out turned to the gap.
toy{name = "Spare domino", group = "Spare", quantity = 1, turn = row[gap].turn,
    summary = "A spare domino: put it in the gap", keep_group = false}

parrot{name = "Pimento", at = {-16, 12, 30}, turn = 90}
perch{name = "Pimento Perch", material = "wood_plank", at = {-16, 0, 30}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {-18, 2, 42}}
emitter{name = "WinFirework2", at = {34, 2, 42}}

local g = row[gap]
checkpoint{key = "A", eye = {8, 50, -24}, look = {8, 0, 18}}
checkpoint{key = "\255", eye = {-8, 12, -14}, look = {-8, 2, 4}}
checkpoint{key = "B", eye = {g.x - 12, 14, g.z - 6}, look = {g.x, 0, g.z}}
flyby{eye = {-26, 30, 50}, look = {8, 0, 18}}
flyby{eye = {40, 25, 40}, look = {8, 0, 18}}
flyby{eye = {8, 50, -24}, look = {8, 0, 18}}

hint{name = "The gap", text = "One domino is missing between the two bends. The spare from the toy box fits there.",
     eye = {g.x - 10, 12, g.z - 8}, look = {g.x, 0, g.z}}
hint{name = "The push", text = "With the gap filled, click the first domino, at the start of the row.",
     eye = {-8, 10, -12}, look = {-8, 2, 3}}

solution{
  settle = 0.5,
  limit = 30,
  pushes = 1,
  actions = {
    {action = "place", time = 0, item = "Spare domino", at = {g.x, 0, g.z}},
    {action = "push", time = 0.25, object = "Row1", direction = {0, 0, 1}},
  },
  order = names,
}
