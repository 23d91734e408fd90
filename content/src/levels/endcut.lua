-- The end cut: the reward after the last level. A festive terrace where a heart of dominoes falls
-- by itself while the parrots fly over it; then the demo ending takes over. Its script, on the
-- level's own clock (seconds after the run begins):
--    0     the music: "music10"
--    2     the first domino, at the heart's tip, falls (no push of the player's) and starts both
--          halves; the heart is down about 2.5 s later
--    2.5   Pimento leaves its perch and follows the fall up the left half, the companions the
--          player rescued (the level places them itself) the right
--    4.5   the fireworks behind the heart start
--    7.5   the parrots meet above the heart's top
--    11    they fly back to the perch
--    14    "rollpreview": the demo ending fades to its stills
level{
  name = "Demo End Cutscene",
  author = "Ostrane",
  comments = "The heart after the last level.",
  properties = {AllowAutoSaves = false},
}

-- The terrace (x -125..125, z -110..130) with its balustrade on three sides and two planters
-- beside the heart's top.
sky{material = "morning"}
floor{name = "Terrace", at = {0, 0, 10}, size = {250, 240}, material = "stone_tile"}
block{name = "Balustrade North", at = {0, 0, 129}, size = {250, 6, 2}, material = "marble_white"}
block{name = "Balustrade East", at = {124, 0, 10}, size = {2, 6, 236}, material = "marble_white"}
block{name = "Balustrade West", at = {-124, 0, 10}, size = {2, 6, 236}, material = "marble_white"}
block{name = "Planter Left", at = {-100, 0, 112}, size = {10, 4, 10}, material = "brick"}
block{name = "Planter Right", at = {100, 0, 112}, size = {10, 4, 10}, material = "brick"}

-- The heart: x = 16 sin^3 t, z = 13 cos t - 5 cos 2t - 2 cos 3t - cos 4t, scaled; its tip (t = pi)
-- at the front, its top cusp (t = 0) at the back. Each half runs from the tip up to just short of
-- the cusp, one domino every SPACING along the curve, turned to fall along it.
local HALF, SPACING = 104, 3.1
local function curve(t)
  local s = math.sin(t)
  return 16 * s * s * s, 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
end
-- The half's length at scale 1 (t from pi down to 0), finely sampled.
local steps = 4000
local points, lengths = {}, {0}
for i = 0, steps do
  local t = math.pi * (1 - i / steps)
  local x, z = curve(t)
  points[i + 1] = {x, z}
  if i > 0 then
    local dx, dz = x - points[i][1], z - points[i][2]
    lengths[i + 1] = lengths[i] + math.sqrt(dx * dx + dz * dz)
  end
end
-- Scaled so that the half holds HALF dominoes and ends one spacing before the cusp.
local scale = SPACING * HALF / lengths[#lengths]
local function at(distance)
  local d = distance / scale
  local i = 1
  while i < #lengths and lengths[i + 1] < d do
    i = i + 1
  end
  local f = (d - lengths[i]) / math.max(lengths[i + 1] - lengths[i], 1e-9)
  local a, b = points[i], points[math.min(i + 1, #points)]
  return (a[1] + (b[1] - a[1]) * f) * scale, (a[2] + (b[2] - a[2]) * f) * scale
end
-- The tip sits at z = -17 * scale; the heart is moved so that it centres on the terrace.
local lift = 4 * scale

-- The curve leaves the tip almost straight up, both halves side by side: each half starts where
-- it has drawn clear of the other (FIRST), and ends where it comes back near the middle at the
-- cusp. The first domino stands on the middle line in front of them and falls into the heart,
-- onto a fork of two dominoes side by side, each of which starts one half.
local FIRST = 3
local firstX, firstZ = at(FIRST * SPACING)
domino{name = "Heart Tip", at = {0, 0, firstZ + lift - 2 * SPACING}}
domino{name = "Right 0", at = {1.4, 0, firstZ + lift - SPACING}}
domino{name = "Left 0", at = {-1.4, 0, firstZ + lift - SPACING}}
for side = 1, 2 do
  local sign = side == 1 and 1 or -1
  local k = FIRST
  while true do
    local x, z = at(k * SPACING)
    if k > HALF / 2 and x < 1.8 then
      break
    end
    local x2, z2 = at(k * SPACING + 0.5)
    local heading = math.deg(math.atan2(sign * (x2 - x), z2 - z))
    domino{name = (side == 1 and "Right " or "Left ") .. k, at = {sign * x, 0, z + lift}, turn = heading}
    k = k + 1
  end
end

-- Pimento's perch at the front, and the fireworks behind the heart.
perch{name = "Terrace Perch", material = "wood_plank", at = {0, 0, -96},
      properties = {UpperWidth = 12, LowerWidth = 16, Height = 40, ViewOnly = true}}
parrot{name = "Pimento", at = {-5, 39.5, -97.6}} -- on its seat on the perch
emitter{name = "WinFirework1", at = {-60, 2, 120}}
emitter{name = "WinFirework2", at = {60, 2, 120}}

checkpoint{key = "A", eye = {0, 150, -175}, look = {0, 0, 5}}
checkpoint{key = "B", eye = {-150, 70, -60}, look = {0, 0, 10}}
light{at = {0, 160, -60}}
light{at = {-90, 110, 90}}

-- The script. Only the level's own handlers are named functions (the game prefixes every name
-- after "function "); the helpers are locals.
script{name = "End Cut", text = [[
local companions = {"Rufio", "Kestra", "Biscuit", "Tamsin", "Juniper"}
local fly = function(level, name, x, y, z)
  local parrot = level:GetParrot(name)
  if parrot ~= 0 and parrot ~= nil then
    parrot:FlyToPoint(x, y, z, 0, 0, 1, 1)
  end
end
local flock = function(level, x, y, z)
  for i, name in ipairs(companions) do
    fly(level, name, x + 6 * i, y + 2 * (i % 2), z)
  end
end

function OnBeginMusic(level)
  return "music10"
end

function OnSimulationBegin(level)
  level:SetTimer(1, 2000)
  level:SetTimer(2, 2500)
  level:SetTimer(3, 4500)
  level:SetTimer(4, 7500)
  level:SetTimer(5, 11000)
  level:SetTimer(6, 14000)
end

function OnTimer(level, id, late)
  if id == 1 then
    local tip = level:GetDomino(1)
    if tip ~= 0 and tip ~= nil then
      tip:FallForward(0, 0, 1)
    end
  elseif id == 2 then
    fly(level, "Pimento", -60, 30, -20)
    flock(level, 20, 30, -20)
  elseif id == 3 then
    for i, name in ipairs({"WinFirework1", "WinFirework2"}) do
      local firework = level:GetWorldObject(name)
      if firework ~= nil and firework ~= 0 then
        firework:SetExecuteActionLoopFlag(1)
      end
    end
  elseif id == 4 then
    fly(level, "Pimento", -6, 40, 70)
    flock(level, 0, 40, 76)
  elseif id == 5 then
    fly(level, "Pimento", -5, 40, -98)
    flock(level, -18, 24, -104)
  elseif id == 6 then
    level:ConsoleExecute("rollpreview")
  end
end
]]}
