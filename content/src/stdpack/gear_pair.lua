-- Two meshing gears on one stand, each turning on its own axle.
template{name = "Gear Pair", category = "Gears",
         summary = "Two meshing gears on one stand: turn the small one and the large one turns back."}

block{name = "Gear Stand", at = {0, 0, -1.5}, size = {18, 8, 1}}
-- Pitch radii of 3 per 8 teeth, so that the teeth mesh at the sum of the two; each tooth spans 0.3
-- of its pitch (its two flank boxes stand out past it) and reaches 0.5 either side of the pitch
-- circle. The small gear turns a gap to the large one, which turns a tooth into it. Each is a
-- moving body on a hinge about its axle (local z), with a disc's moments and greased teeth.
local function Gear(name, teeth, x, phase)
  local pitch = 3 * teeth / 8
  local step = 2 * math.pi / teeth
  local arc = 0.3 * step
  local mass = 0.02 * pitch * pitch / 9
  local axial = 0.5 * 100 * mass * pitch * pitch
  local c, s = math.cos(phase(step, arc)), math.sin(phase(step, arc))
  gear{name = name, matrix = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, x, 7, 0, 1},
       properties = {ToothCount = teeth, ToothArc = arc, InnerRadius = pitch - 0.5, OuterRadius = pitch + 0.5,
                     HoleRadius = 0.5, Width = 1, Instance = "Interactive", Mass = mass, Ixx = axial / 2,
                     Iyy = axial / 2, Izz = axial, StaticFriction = 0.1, KineticFriction = 0.05}}
  joint{name = name:gsub("Gear", "Axle"), kind = "hinge", parent = "Gear Stand", child = name, pivot = {x, 7, 0},
        axis = {0, 0, 1}}
end
Gear("Drive Gear", 12, -5.25, function(step, arc) return step / 2 - arc / 2 end)
Gear("Driven Gear", 16, 5.25, function(step, arc) return -arc / 2 end)
