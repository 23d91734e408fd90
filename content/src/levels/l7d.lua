-- Level 7, "Power Up": the first row ends against a motor. A wire loop runs from a battery to the
-- motor and back, but its return wire is cut between two posts, and the block that bridges the gap
-- is rubber. The copper block standing aside conducts: moved into the gap in the rubber block's
-- place, it closes the loop, the motor is powered, and when the first row's last domino strikes it
-- the motor snaps and starts the second row.
--
-- The blocks carry their terminals (wire points) at their ends; a terminal joins the nearest free
-- wire point within reach, and follows its block when the player moves it, so a block in the gap
-- joins the posts' points. The motor's own "OnCollide" starts the second row when a domino strikes
-- it while the loop is closed.
local firstCount, secondCount = 6, 8
local secondFirst = firstCount + 1

-- Block centres as built, and their terminals' offsets along the block.
local rubberAt, copperAt = {-11, 1.5, 34}, {-11, 1.5, 44}
local reach = 1.5

local motorScript = string.format([[
MotorStarted = 0

function OnCollide(motor, other)
  if MotorStarted ~= 1 and other:IsDomino() == 1 and motor:IsInPoweredCircuit() == 1 then
    MotorStarted = 1
    motor:PlaySound("circuit_snap")
    motor:GetDominoSet():GetDomino(%d):FallForwardTowardDomino(%d)
  end
  return 0
end
]], secondFirst, secondFirst + 1)

local musicScript = [[
function OnBeginMusic(domino_set)
  return "music08"
end
]]

level{
  name = "Power Up",
  author = "Ostrane",
  comments = "The motor starts the second row, but only with power. Close the circuit before you push.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 1}, {45, 1}},
  scripts = {{name = "Music", text = musicScript}},
}

sky{material = "OVERCAST.JPG"}
floor{name = "Table", at = {-4, 0, 26}, size = {64, 70}, material = "wood_table"}
light{at = {-10, 70, 10}}

-- The first row, towards the motor.
local order = {}
for i = 1, firstCount do
  domino{name = "First" .. i, at = {0, 0, 3.5 * (i - 1)}}
  order[#order + 1] = "First" .. i
end
-- The second row, beside the motor and out of the first row's reach.
for i = 1, secondCount do
  domino{name = "Second" .. i, at = {7, 0, 25 + 3.5 * (i - 1)}}
  order[#order + 1] = "Second" .. i
end

local function Box(size)
  return {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = size[1], Height = size[2], Length = size[3]}
end

-- The battery and the motor, with two terminals each on the faces turned to the wires.
local battery = Box({4, 3, 6})
battery.CircuitPower = 1
battery.SummaryInfo = "A battery: it powers a closed loop of wire."
box{name = "Battery", material = "plastic_white", at = {-20, 1.5, 23}, properties = battery}
local motor = Box({4, 3, 6})
motor.CircuitPower = -0.5
motor.SummaryInfo = "A motor: with power, a domino striking it starts the second row."
box{name = "Motor", material = "metal_brushed", at = {0, 1.5, 23}, properties = motor, scripts = {{name = "Motor", text = motorScript}}}
wire_point{name = "Battery Plus", at = {-18, 3, 21}, parent = "Battery", properties = {Terminal = true}}
wire_point{name = "Battery Minus", at = {-18, 3, 25}, parent = "Battery", properties = {Terminal = true}}
wire_point{name = "Motor In", at = {-2, 3, 21}, parent = "Motor", properties = {Terminal = true}}
wire_point{name = "Motor Out", at = {-2, 3, 25}, parent = "Motor", properties = {Terminal = true}}

-- The wires: one straight from battery to motor, the other round by the two posts with the gap.
wire_point{name = "Lead 1", at = {-16, 3, 21}}
wire_point{name = "Lead 2", at = {-4, 3, 21}}
wire{name = "Feed", from = "Lead 1", to = "Lead 2"}
wire_point{name = "Return 1", at = {-16, 3, 25}}
wire_point{name = "Post A Clip", at = {-14, 3, 34}}
wire{name = "Return A", from = "Return 1", to = "Post A Clip"}
wire_point{name = "Post B Clip", at = {-8, 3, 34}}
wire_point{name = "Return 2", at = {-4, 3, 25}}
wire{name = "Return B", from = "Post B Clip", to = "Return 2"}
cylinder{name = "Post A", material = "metal_copper", at = {-14, 0, 34}, properties = {Up = {0, 1, 0}, Radius = 0.6, Length = 3, Sides = 12}}
cylinder{name = "Post B", material = "metal_copper", at = {-8, 0, 34}, properties = {Up = {0, 1, 0}, Radius = 0.6, Length = 3, Sides = 12}}

-- The two blocks: rubber in the gap, copper aside. Both can be moved; only copper conducts.
local function Block(name, at, conductive, summary)
  local p = Box({4, 3, 2})
  p.Conductive = conductive
  p.ViewOnly = false
  p.SummaryInfo = summary
  box{name = name .. " Block", material = conductive and "metal_copper" or "rubber_red", at = at, properties = p}
  wire_point{name = name .. " End 1", at = {at[1] - reach, 3, at[3]}, parent = name .. " Block",
             properties = {Terminal = true}}
  wire_point{name = name .. " End 2", at = {at[1] + reach, 3, at[3]}, parent = name .. " Block",
             properties = {Terminal = true}}
end
Block("Rubber", rubberAt, false, "A rubber block. Rubber does not conduct. You can move it.")
Block("Copper", copperAt, true, "A copper block. Copper conducts. You can move it.")

parrot{name = "Pimento", at = {20, 12, 30}, turn = -90}
perch{name = "Pimento Perch", material = "wood_plank", at = {20, 0, 30}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {-28, 2, 60}}
emitter{name = "WinFirework2", at = {22, 2, 60}}

checkpoint{key = "A", eye = {-4, 70, -20}, look = {-4, 0, 30}}
checkpoint{key = "\255", eye = {0, 12, -16}, look = {0, 2, 8}}
checkpoint{key = "B", eye = {-11, 20, 20}, look = {-11, 1, 36}}
checkpoint{key = "C", eye = {16, 20, 8}, look = {2, 1, 26}}
flyby{eye = {-40, 50, 70}, look = {-4, 0, 28}}
flyby{eye = {40, 40, 70}, look = {-4, 0, 28}}
flyby{eye = {-4, 70, -20}, look = {-4, 0, 30}}

hint{name = "The circuit", text = "The battery powers the motor only through a closed loop of wire. Follow the wires.",
     eye = {-10, 30, 10}, look = {-10, 0, 28}}
hint{name = "The gap", text = "The loop is cut between the two posts. Rubber sits in the gap, and rubber does not conduct.",
     eye = {-11, 14, 24}, look = {-11, 1, 34}}
hint{name = "Copper", text = "Copper conducts: take the rubber block out and put the copper block in the gap.",
     eye = {-22, 16, 40}, look = {-11, 1, 40}}

solution{
  settle = 1,
  limit = 30,
  pushes = 1,
  actions = {
    {action = "move", time = 0, object = "Rubber Block", at = {-24, 1.5, 42}},
    {action = "move", time = 0.2, object = "Copper Block", at = rubberAt},
    {action = "push", time = 0.5, object = "First1", direction = {0, 0, 1}},
  },
  order = order,
}
