-- Level 8, "Laser Gate": a laser shines on a mirror that the player may turn; as built, the mirror
-- sends the beam into a wall. Turned 45 degrees, it sends the beam across the first row at knee
-- height, between two of its dominoes, onto a sensor. The sensor remembers being lit; when a
-- falling domino of the first row breaks the beam, the sensor topples the second row and opens
-- Tamsin's cage. Pushed without the turn, the sensor was never lit and the second row stands.
--
-- The laser's beam angle is its own x axis; a turn of t degrees takes +z towards +x by t. The beam
-- leaves the laser at 45 degrees, so the mirror's face at 112.5 degrees reflects it along +z into
-- the wall, and at 157.5 degrees along +x across the row.
--
-- The break is the sensor's "OnLaserContactChange": the beam is traced again as the row falls, and
-- the domino that crosses it takes the sensor out of the light.
local firstCount, secondCount = 8, 8
local beamBefore = 5 -- the domino just before the beam; the next one falls once it has crossed it
local beamZ = 3.5 * (beamBefore - 1) + 1.75
local mirrorAt = {-20, 1.5, beamZ}
local sensorAt = {14, 1.5, beamZ}

-- The beam broken after it lit the sensor: the second row starts and Tamsin's cage opens.
local sensorScript = string.format([[
SensorLit = 0
GateOpen = 0

function OnLaserContactChange(world_object, in_contact)
  if in_contact == 1 then
    SensorLit = 1
  elseif SensorLit == 1 and GateOpen ~= 1 then
    GateOpen = 1
    local set = world_object:GetDominoSet()
    set:GetDomino(%d):FallForwardTowardDomino(%d)
    set:GetWorldObject("Cage Door"):Translate(0, 9, 0)
    local tamsin = set:GetParrot("Tamsin")
    if tamsin ~= 0 then
      tamsin:SetRescued()
      tamsin:FlyToPerch("Tamsin Perch", 1.0, -1, 0, 0)
    end
  end
end
]], firstCount + 1, firstCount + 2)

local gateScript = [[
function OnBeginMusic(domino_set)
  return "music09"
end
]]

level{
  name = "Laser Gate",
  author = "Ostrane",
  comments = "Light the sensor before you push: the falling row must break the beam.",
  properties = {LoseGameTimer = 5.0},
  tokens = {{0, 1}, {45, 1}},
  scripts = {{name = "Gate", text = gateScript}},
}

sky{material = "morning"}
floor{name = "Table", at = {-4, 0, 22}, size = {64, 64}, material = "wood_table"}
light{at = {-10, 70, 10}}

local order = {}
for i = 1, firstCount do
  domino{name = "First" .. i, at = {0, 0, 3.5 * (i - 1)}}
  order[#order + 1] = "First" .. i
end
-- The second row, by the sensor, out of the first row's reach.
for i = 1, secondCount do
  domino{name = "Second" .. i, at = {10, 0, 24 + 3.5 * (i - 1)}}
  order[#order + 1] = "Second" .. i
end

local function Box(w, h, l)
  return {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = w, Height = h, Length = l}
end

-- The laser, 10 units back along its beam from the mirror.
laser{name = "Laser", at = {mirrorAt[1] - 7.07, 1.5, mirrorAt[3] - 7.07}, turn = -45,
      properties = {Active = true, MaxReflections = 3, DominoCollisions = true,
                    SummaryInfo = "A laser. Its beam bounces off mirrors."}}
local mirror = Box(4, 3, 0.4)
mirror.LaserBehavior = "Reflect"
mirror.ViewOnly = false
mirror.SummaryInfo = "A mirror. You can turn it to send the beam somewhere else."
box{name = "Mirror", material = "glass_mirror", at = mirrorAt, turn = 112.5, properties = mirror}
block{name = "Wall", at = {-20, 0, 30}, size = {12, 5, 1.5}, material = "brick"}
local sensor = Box(1.5, 3, 3)
sensor.SummaryInfo = "A light sensor. Once lit, it acts when the beam is broken."
box{name = "Sensor", material = "metal_brushed", at = sensorAt, properties = sensor, scripts = {{name = "Sensor", text = sensorScript}}}

-- Tamsin's cage beside the sensor.
cage{name = "Cage", at = {22, 0, beamZ}}
cage_door{name = "Cage Door", at = {22, 0, beamZ}}
parrot{name = "Tamsin", at = {22, 1, beamZ}, turn = -90, properties = {NeedsRescuing = 1}}
perch{name = "Tamsin Perch", material = "wood_plank", at = {22, 0, 44}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}

-- The kit this level gives, as placed.
unlock{name = "Laser Kit", template = "Laser with Mirror", checksum = 0xFEA60BD7,
       summary = "A laser and a mirror for your own machines", source = "Laser Gate"}

parrot{name = "Pimento", at = {-28, 12, 40}, turn = 90}
perch{name = "Pimento Perch", material = "wood_plank", at = {-28, 0, 40}, properties = {UpperWidth = 8, LowerWidth = 12, Height = 12}}
emitter{name = "WinFirework1", at = {-28, 2, 56}}
emitter{name = "WinFirework2", at = {22, 2, 56}}

checkpoint{key = "A", eye = {-4, 70, -20}, look = {-4, 0, 24}}
checkpoint{key = "\255", eye = {0, 12, -16}, look = {0, 2, 8}}
checkpoint{key = "B", eye = {-30, 18, 0}, look = {-20, 1, beamZ}}
checkpoint{key = "C", eye = {6, 14, beamZ - 18}, look = {4, 1, beamZ}}
checkpoint{key = "R", eye = {22, 10, beamZ - 18}, look = {22, 2, beamZ}, properties = {RescueCam = 1}}
flyby{eye = {-40, 50, 60}, look = {-4, 0, 24}}
flyby{eye = {40, 40, 60}, look = {-4, 0, 24}}
flyby{eye = {-4, 70, -20}, look = {-4, 0, 24}}

hint{name = "The beam", text = "The laser shines on the mirror, and the mirror sends the beam into the wall.",
     eye = {-34, 16, 4}, look = {-20, 1, 20}}
hint{name = "The sensor", text = "The sensor beyond the row must be lit before a falling domino can break the beam.",
     eye = {20, 14, beamZ - 16}, look = {10, 1, beamZ}}
hint{name = "Turn it", text = "Turn the mirror a little, so that the beam crosses the row between two dominoes.",
     eye = {-26, 14, beamZ - 12}, look = {-20, 1, beamZ}}

solution{
  settle = 1,
  limit = 30,
  pushes = 1,
  actions = {
    {action = "turn", time = 0, object = "Mirror", at = mirrorAt, turn = 157.5},
    {action = "push", time = 0.5, object = "First1", direction = {0, 0, 1}},
  },
  order = order,
  rescue = "Tamsin",
}
