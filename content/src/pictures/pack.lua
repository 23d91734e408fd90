-- Pictures of the standard content pack: the editor's five skies, the demo ending's two stills and
-- the surface textures levels use, drawn from seeded value noise. The resource id chooses the
-- picture (the catalogue's user column names the material). Every picture is opaque and tiles
-- horizontally; none goes near black, so no loader's colour key cuts holes into it.

local floor, sqrt, abs, min, max, sin, cos, pi = math.floor, math.sqrt, math.abs, math.min, math.max, math.sin,
  math.cos, math.pi

local function clamp(v, a, b)
  if v < a then return a elseif v > b then return b end
  return v
end

local function mix(a, b, t)
  return { a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t }
end

local function scale(c, f)
  return { c[1] * f, c[2] * f, c[3] * f }
end

local function show(c)
  return { clamp(c[1], 12, 255), clamp(c[2], 12, 255), clamp(c[3], 12, 255) }
end

local lattice = {}
for i = 0, 255 do
  lattice[i] = random:float()
end

local function hash(ix, iy)
  return lattice[(ix * 57 + iy * 131 + floor(ix / 256) * 17) % 256]
end

local function noise(x, y, period)
  local ix, iy = floor(x), floor(y)
  local fx, fy = x - ix, y - iy
  fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
  local x0, y0, x1, y1 = ix % period, iy % period, (ix + 1) % period, (iy + 1) % period
  local a = hash(x0, y0) + (hash(x1, y0) - hash(x0, y0)) * fx
  local b = hash(x0, y1) + (hash(x1, y1) - hash(x0, y1)) * fx
  return a + (b - a) * fy
end

local function fbm(x, y, period, octaves)
  local sum, amp, total = 0, 1, 0
  for _ = 1, octaves do
    sum = sum + noise(x, y, period) * amp
    total = total + amp
    x, y, period, amp = x * 2, y * 2, period * 2, amp * 0.5
  end
  return sum / total
end

local function picture(w, h, f)
  return {
    width = w,
    height = h,
    pixel = function(x, y)
      local c = show(f((x + 0.5) / w, (y + 0.5) / h))
      return c[1], c[2], c[3], 255
    end,
  }
end

---------------------------------------------------------------------------------------------------
-- Skies: 512 x 256, the horizon at the bottom, clouds from noise that wraps around.

local function sky(top, bottom, cloud, cover, moon)
  return function()
    return picture(512, 256, function(u, v)
      local c = mix(top, bottom, v ^ 1.5)
      if moon then
        local d = sqrt((u - 0.7) ^ 2 * 4 + (v - 0.3) ^ 2)
        if d < 0.07 then
          local crater = fbm(u * 64, v * 32, 64, 2)
          return scale({ 236, 234, 220 }, 0.85 + 0.15 * crater)
        end
        c = mix(c, { 120, 130, 170 }, clamp(0.12 / (d * d * 40 + 0.12) - 0.1, 0, 1) * 0.6)
        if fbm(u * 128, v * 64, 128, 1) > 0.93 and d > 0.12 then
          c = { 230, 230, 240 }
        end
      end
      local n = fbm(u * 8, v * 4, 8, 5)
      local amount = clamp((n - (1 - cover)) * 3, 0, 1) * (0.4 + 0.6 * (1 - v))
      return mix(c, scale(cloud, 0.85 + 0.3 * (1 - v)), amount)
    end)
  end
end

---------------------------------------------------------------------------------------------------
-- Surface textures: 256 x 256, tiling both ways.

local S = 256

local function woodTexture(base, dark, rings, planks)
  return function()
    return picture(S, S, function(u, v)
      local plank = floor(v * planks)
      local n = fbm(u * 4 + plank * 1.7, v * 16, 4, 3)
      local g = sin((v * planks * rings + n * 4 + plank) * pi) * 0.5 + 0.5
      local c = mix(base, dark, g * g * 0.7 + fbm(u * 64, v * 4, 64, 2) * 0.3)
      if planks > 1 and ((v * planks) % 1) < 0.02 then
        c = scale(dark, 0.6)
      end
      return c
    end)
  end
end

local function grainy(base, amount, freq, octaves)
  return function()
    return picture(S, S, function(u, v)
      return scale(base, 1 - amount + 2 * amount * fbm(u * freq, v * freq, freq, octaves))
    end)
  end
end

local makers = {}

makers[1] = sky({ 70, 110, 170 }, { 170, 190, 210 }, { 236, 238, 242 }, 0.55)  -- CLOUDY_N.JPG
makers[2] = sky({ 10, 14, 36 }, { 34, 44, 84 }, { 70, 74, 96 }, 0.3, true)       -- MOON.JPG
makers[3] = sky({ 130, 134, 142 }, { 170, 172, 176 }, { 200, 202, 206 }, 0.85)  -- OVERCAST.JPG
makers[4] = sky({ 90, 130, 200 }, { 250, 190, 130 }, { 255, 220, 200 }, 0.4)   -- morning
makers[5] = function()                                                            -- urban_sky
  local base = sky({ 80, 96, 130 }, { 200, 160, 120 }, { 190, 180, 180 }, 0.45)()
  local draw = base.pixel
  base.pixel = function(x, y)
    -- A row of rooftops along the bottom.
    local u, v = (x + 0.5) / 512, (y + 0.5) / 256
    local block = floor(u * 24)
    local roof = 0.7 + 0.2 * lattice[(block * 37) % 256]
    if v > roof then
      local lit = lattice[(block * 11 + floor(v * 40) * 7 + floor(u * 96)) % 256] > 0.8
      if lit and (floor(u * 96) % 2 == 0) and (floor(v * 40) % 2 == 0) then
        return 240, 210, 130, 255
      end
      return 34, 36, 46, 255
    end
    return draw(x, y)
  end
  return base
end

-- The demo ending's stills: a domino run toppling across a table, and the run fallen.
local function still(fallen)
  return function()
    return picture(256, 256, function(u, v)
      local floorLine = 0.72
      if v > floorLine then
        local n = fbm(u * 4, v * 32, 4, 3)
        local g = sin((u * 10 + n * 3) * pi) * 0.5 + 0.5
        return scale(mix({ 170, 116, 70 }, { 110, 70, 40 }, g), 0.8 + 0.4 * (v - floorLine))
      end
      for i = 0, 7 do
        local cx = 0.12 + i * 0.11
        local tilt = fallen and 1.25 or clamp((i - 3) * 0.4, 0, 1.25)
        if fallen and i == 7 then tilt = 1.0 end
        local lx, ly = u - cx, v - floorLine
        local rx = lx * cos(tilt) + ly * sin(tilt)
        local ry = -lx * sin(tilt) + ly * cos(tilt)
        if rx > -0.025 and rx < 0.0 and ry > -0.22 and ry < 0 then
          local pip = ((rx + 0.0125) ^ 2 + (ry + 0.055) ^ 2 < 0.00006) or ((rx + 0.0125) ^ 2 + (ry + 0.165) ^ 2 < 0.00006)
          return pip and { 40, 36, 34 } or scale({ 236, 228, 208 }, 0.85 + 0.15 * (1 - v))
        end
      end
      return mix({ 60, 70, 96 }, { 140, 150, 170 }, v / floorLine)
    end)
  end
end
makers[11] = still(false)  -- demostill1
makers[12] = still(true)   -- demostill2

makers[21] = woodTexture({ 176, 120, 70 }, { 110, 66, 34 }, 6, 1)      -- wood_table
makers[22] = woodTexture({ 196, 150, 96 }, { 130, 90, 50 }, 5, 4)      -- wood_plank
makers[23] = woodTexture({ 150, 96, 56 }, { 90, 54, 28 }, 7, 8)        -- wood_floor
makers[24] = grainy({ 40, 130, 70 }, 0.12, 64, 2)                      -- felt_green
makers[25] = function()                                                -- metal_brushed
  return picture(S, S, function(u, v)
    local streak = fbm(u * 2, v * 128, 2, 3)
    return scale({ 186, 190, 196 }, 0.8 + 0.3 * streak)
  end)
end
makers[26] = function()                                                -- metal_copper
  return picture(S, S, function(u, v)
    local streak = fbm(u * 2, v * 128, 2, 3)
    local tarnish = clamp(fbm(u * 4, v * 4, 4, 4) * 2 - 1.1, 0, 1)
    return mix(scale({ 200, 118, 72 }, 0.8 + 0.3 * streak), { 90, 150, 130 }, tarnish)
  end)
end
makers[27] = function()                                                -- stone_tile
  return picture(S, S, function(u, v)
    local fu, fv = (u * 4) % 1, (v * 4) % 1
    if fu < 0.03 or fv < 0.03 then
      return { 90, 88, 84 }
    end
    local tile = lattice[(floor(u * 4) * 13 + floor(v * 4) * 29) % 256]
    return scale({ 160, 156, 146 }, 0.8 + 0.15 * tile + 0.2 * fbm(u * 16, v * 16, 16, 4))
  end)
end
makers[28] = function()                                                -- brick
  return picture(S, S, function(u, v)
    local row = floor(v * 8)
    local bu = u * 4 + (row % 2) * 0.5
    local fu, fv = bu % 1, (v * 8) % 1
    if fu < 0.04 or fv < 0.08 then
      return { 190, 184, 170 }
    end
    local brick = lattice[(floor(bu) * 7 + row * 31) % 256]
    return scale({ 160, 70, 50 }, 0.8 + 0.2 * brick + 0.2 * fbm(u * 32, v * 32, 32, 2))
  end)
end
makers[29] = function()                                                -- cork
  return picture(S, S, function(u, v)
    local n = fbm(u * 32, v * 32, 32, 3)
    local speck = noise(u * 128, v * 128, 128) > 0.8 and 0.7 or 1
    return scale({ 196, 150, 100 }, (0.75 + 0.35 * n) * speck)
  end)
end
makers[30] = grainy({ 240, 236, 224 }, 0.04, 32, 3)                    -- paper
makers[31] = grainy({ 180, 40, 36 }, 0.06, 64, 2)                      -- rubber_red
makers[32] = function()                                                -- glass_mirror
  return picture(S, S, function(u, v)
    local streak = clamp(1 - abs(((u + v) * 3) % 1 - 0.5) * 6, 0, 1)
    return mix(mix({ 150, 170, 184 }, { 210, 224, 232 }, v), { 250, 252, 255 }, streak * 0.5)
  end)
end
makers[33] = grainy({ 238, 238, 234 }, 0.03, 16, 2)                    -- plastic_white
makers[34] = function()                                                -- rope_hemp
  return picture(S, S, function(u, v)
    local strand = sin((u * 8 + v * 4) * pi * 2) * 0.5 + 0.5
    local fibre = fbm(u * 64, v * 8, 64, 2)
    return scale({ 196, 168, 112 }, 0.55 + 0.35 * strand + 0.15 * fibre)
  end)
end
makers[35] = function()                                                -- carpet_blue
  return picture(S, S, function(u, v)
    local loop = (sin(u * 128 * pi) * sin(v * 128 * pi)) * 0.5 + 0.5
    return scale({ 50, 70, 150 }, 0.75 + 0.15 * loop + 0.2 * fbm(u * 16, v * 16, 16, 3))
  end)
end
makers[36] = function()                                                -- marble_white
  return picture(S, S, function(u, v)
    local n = fbm(u * 4, v * 4, 4, 5)
    local vein = abs(sin((u * 3 + v * 2 + n * 4) * pi))
    return mix({ 150, 148, 150 }, { 242, 240, 236 }, clamp(vein ^ 0.3, 0, 1))
  end)
end

-- The menu room's credit panels: a framed board, 512 x 256, with centred lines of DejaVu Sans
-- drawn over it by the generator (`labels`); the width of a line is estimated from the face's
-- average advance (0.6 of the pixel size), which centres it closely enough on the board.
local function credits(lines)
  return function()
    local board = picture(512, 256, function(u, v)
      local edge = min(u, v * 0.5, 1 - u, (1 - v) * 0.5)
      if edge < 0.02 then
        return scale({ 196, 160, 90 }, 0.8 + 0.4 * (1 - v))
      end
      return scale({ 40, 56, 84 }, 0.85 + 0.3 * fbm(u * 8, v * 4, 8, 3))
    end)
    local labels = {}
    local total = 0
    for _, line in ipairs(lines) do
      total = total + line[2] * 1.3
    end
    local y = (256 - total) / 2
    for _, line in ipairs(lines) do
      local size = line[2]
      y = y + size * 1.3
      labels[#labels + 1] = {
        text = line[1], face = "DejaVuSans.ttf", size = size,
        x = floor((512 - #line[1] * size * 0.6) / 2), y = floor(y - size * 0.3),
        colour = line[3] or { 246, 240, 220 },
      }
    end
    board.labels = labels
    return board
  end
end

local GOLDEN = { 240, 200, 100 }
makers[41] = credits({ { "Tumblix", 72, GOLDEN }, { "a domino puzzle", 24 } })
makers[42] = credits({ { "programming, art, sound", 28 }, { "and puzzles:", 28 }, { "the Tumblix team", 32, GOLDEN } })
makers[43] = credits({ { "Made with open libraries:", 24, GOLDEN }, { "Lua, Bullet, OpenAL Soft,", 22 },
  { "FreeType, libpng, libjpeg,", 22 }, { "zlib, Assimp, libcurl", 22 } })
makers[44] = credits({ { "Text set in the", 26 }, { "DejaVu fonts", 40, GOLDEN } })
makers[45] = credits({ { "thanks for playing", 40, GOLDEN } })

local make = makers[resource.id]
if not make then
  error("no pack picture " .. resource.id)
end
return make()
