-- The editor's pictures and those of its plug-ins: the toolbar buttons of the stock toolbars and
-- of the main editor toolbar, the editing toolbar's strip, the pane camera's and the tools'
-- cursors, the dock tab and content tree pictures, the banners, the sky choices, the options
-- sheet's page icons, the thumbnail window's materials, the frame's and the dialogs' icons, the
-- tree lists' image strips and the first-run buttons, drawn from simple shapes.
--
-- Toolbar pictures are 32 x 32 at 24 bits on silver grey (192, 192, 192), the colour the
-- toolbar's image list treats as transparent; no drawn colour is exactly that grey. The tab and
-- tree pictures use magenta (255, 0, 255) for transparency instead. The thumbnail window's
-- materials are loaded with texture flag 4, so what must not show is exact black and every
-- colour meant to show keeps a channel above 2. Cursors and the icon carry an alpha channel.

local floor, sqrt, abs, min, max = math.floor, math.sqrt, math.abs, math.min, math.max
local sin, cos, atan2, pi = math.sin, math.cos, math.atan2, math.pi

local key = resource.module .. " " .. (resource.type:gsub("^#", "")) .. " " .. resource.id

---------------------------------------------------------------------------------------------------
-- Kit

local function clamp(v, a, b)
  if v < a then return a elseif v > b then return b end
  return v
end

local function mix(a, b, t)
  return { a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t }
end

local function scale(c, f)
  return { clamp(c[1] * f, 0, 255), clamp(c[2] * f, 0, 255), clamp(c[3] * f, 0, 255) }
end

local function roundRect(x, y, cx, cy, hw, hh, r)
  local dx, dy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
  local ox, oy = max(dx, 0), max(dy, 0)
  return sqrt(ox * ox + oy * oy) + min(max(dx, dy), 0) - r
end

local function circle(x, y, cx, cy, r)
  local dx, dy = x - cx, y - cy
  return sqrt(dx * dx + dy * dy) - r
end

local function segment(x, y, ax, ay, bx, by)
  local px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
  local t = clamp((px * vx + py * vy) / (vx * vx + vy * vy), 0, 1)
  local dx, dy = px - vx * t, py - vy * t
  return sqrt(dx * dx + dy * dy)
end

local function triangle(x, y, ax, ay, bx, by, cx, cy)
  local d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
  local d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
  local d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
  local neg = d1 < 0 or d2 < 0 or d3 < 0
  local pos = d1 > 0 or d2 > 0 or d3 > 0
  return not (neg and pos)
end

local function star(x, y, cx, cy, r)
  local dx, dy = x - cx, y - cy
  local d = sqrt(dx * dx + dy * dy)
  local sector = (2 * pi) / 5
  local t = abs((((atan2(dy, dx) + pi / 2) % sector) / sector) - 0.5) * 2
  return d < r * (0.45 + 0.55 * t * t)
end

local SILVER = { 192, 192, 192 }
local MAGENTA = { 255, 0, 255 }
local BLACK = { 0, 0, 0 }
local IVORY = { 236, 228, 208 }
local PIP = { 34, 30, 28 }
local INK = { 28, 32, 44 }
local BLUE = { 52, 96, 184 }
local RED = { 200, 48, 40 }
local GREEN = { 48, 150, 64 }
local GOLD = { 232, 184, 56 }
local STEEL = { 128, 140, 156 }
local WOOD = { 168, 112, 60 }

-- A colour that is never the toolbar's transparent grey.
local function notSilver(c)
  local r, g, b = floor(c[1] + 0.5), floor(c[2] + 0.5), floor(c[3] + 0.5)
  if r == 192 and g == 192 and b == 192 then
    b = 196
  end
  return { r, g, b }
end

-- A colour that survives the colour key of texture flag 4.
local function show(c)
  local r, g, b = clamp(c[1], 0, 255), clamp(c[2], 0, 255), clamp(c[3], 0, 255)
  if r < 6 and g < 6 and b < 6 then
    r, g, b = 6, 6, 6
  end
  return { r, g, b }
end

-- A picture from f(u, v, x, y) in 0..1 coordinates (u right, v down); a nil colour is the
-- background.
local function picture(w, h, background, f, filter)
  return {
    width = w,
    height = h,
    pixel = function(x, y)
      local c = f((x + 0.5) / w, (y + 0.5) / h, x, y) or background
      if filter then
        c = filter(c)
      end
      return c[1], c[2], c[3], c[4] or 255
    end,
  }
end

-- Shaded solid: lighter towards the top-left.
local function shade(c, u, v)
  return scale(c, 1.15 - 0.35 * (u + v) * 0.5)
end

---------------------------------------------------------------------------------------------------
-- Pictograms of the tools, each f(u, v) -> colour or nil, drawn in a 32 x 32 button.

local function domino(u, v, cx, cy, hw, hh)
  local d = roundRect(u, v, cx, cy, hw, hh, 0.03)
  if d > 0 then
    return nil
  end
  if d > -0.03 then
    return INK
  end
  if abs(v - cy) < 0.02 or circle(u, v, cx, cy - hh * 0.5, hw * 0.35) < 0 or circle(u, v, cx, cy + hh * 0.5, hw * 0.35) < 0 then
    return PIP
  end
  return IVORY
end

local function first(...)
  local fs = { ... }
  return function(u, v)
    for i = 1, #fs do
      local c = fs[i](u, v)
      if c then
        return c
      end
    end
    return nil
  end
end

local function plus(cx, cy, r, colour)
  return function(u, v)
    if (abs(u - cx) < r * 0.3 and abs(v - cy) < r) or (abs(v - cy) < r * 0.3 and abs(u - cx) < r) then
      return colour
    end
  end
end

local function page(u, v)
  if u > 0.18 and u < 0.72 and v > 0.1 and v < 0.9 then
    if u < 0.2 or u > 0.7 or v < 0.12 or v > 0.88 then
      return INK
    end
    if floor(v * 16) % 3 == 0 and u > 0.26 and u < 0.64 and v > 0.25 then
      return { 120, 130, 150 }
    end
    return { 248, 248, 240 }
  end
end

local function gear(cx, cy, r, colour)
  return function(u, v)
    local dx, dy = u - cx, v - cy
    local d = sqrt(dx * dx + dy * dy)
    local teeth = cos(atan2(dy, dx) * 8) > 0.2
    if d < r * 0.3 then
      return nil
    end
    if d < r * 0.8 or (teeth and d < r) then
      return shade(colour, u, v)
    end
  end
end

local function arrowRight(u, v, colour)
  if triangle(u, v, 0.55, 0.3, 0.55, 0.7, 0.85, 0.5) or (u > 0.15 and u <= 0.56 and abs(v - 0.5) < 0.08) then
    return colour
  end
end

local function camera(u, v)
  if roundRect(u, v, 0.45, 0.55, 0.28, 0.18, 0.04) < 0 then
    if circle(u, v, 0.45, 0.55, 0.11) < 0 then
      return circle(u, v, 0.45, 0.55, 0.06) < 0 and { 120, 170, 230 } or INK
    end
    return shade({ 70, 74, 84 }, u, v)
  end
  if triangle(u, v, 0.72, 0.55, 0.92, 0.38, 0.92, 0.72) then
    return { 70, 74, 84 }
  end
  if circle(u, v, 0.3, 0.27, 0.1) < 0 or circle(u, v, 0.55, 0.27, 0.1) < 0 then
    return { 96, 100, 112 }
  end
end

local function flag(colour)
  return function(u, v)
    if u > 0.24 and u < 0.3 and v > 0.12 and v < 0.9 then
      return INK
    end
    if triangle(u, v, 0.3, 0.14, 0.3, 0.5, 0.8, 0.32) then
      return colour
    end
  end
end

local function parrot(u, v)
  if circle(u, v, 0.5, 0.5, 0.22) < 0 then
    return shade({ 60, 170, 70 }, u, v)
  end
  if circle(u, v, 0.56, 0.26, 0.14) < 0 then
    if circle(u, v, 0.6, 0.23, 0.03) < 0 then
      return INK
    end
    return { 220, 60, 48 }
  end
  if triangle(u, v, 0.66, 0.24, 0.8, 0.3, 0.67, 0.36) then
    return GOLD
  end
  if triangle(u, v, 0.42, 0.62, 0.5, 0.66, 0.28, 0.95) then
    return BLUE
  end
end

local function perch(u, v)
  if abs(v - 0.72) < 0.05 and u > 0.12 and u < 0.88 then
    return WOOD
  end
  if abs(u - 0.5) < 0.04 and v > 0.72 and v < 0.95 then
    return scale(WOOD, 0.7)
  end
end

local function track(u, v, curve)
  local d
  if curve then
    d = circle(u, v, 0.1, 0.9, 0.55)
  else
    d = v - 0.5
  end
  if abs(d) < 0.2 then
    if abs(abs(d) - 0.17) < 0.035 then
      return STEEL
    end
    return curve ~= nil and { 210, 200, 150 } or { 150, 150, 160 }
  end
end

local function playShape(u, v, colour)
  if triangle(u, v, 0.3, 0.2, 0.3, 0.8, 0.78, 0.5) then
    return colour
  end
end

local stock = {}

stock[162] = first(plus(0.72, 0.72, 0.18, GREEN), page)
stock[205] = first(function(u, v)
  if segment(u, v, 0.42, 0.78, 0.85, 0.35) < 0.07 then
    return segment(u, v, 0.42, 0.78, 0.85, 0.35) < 0.04 and GOLD or INK
  end
end, page)
stock[123] = function(u, v) return domino(u, v, 0.5, 0.5, 0.16, 0.38) end
stock[124] = function(u, v)
  for i = 0, 3 do
    local c = domino(u, v, 0.2 + i * 0.2, 0.5 + (i - 1.5) * 0.04, 0.07, 0.3)
    if c then
      return c
    end
  end
end
stock[126] = function(u, v)
  for i = 0, 4 do
    local a = pi * (0.95 + i * 0.14)
    local c = domino(u, v, 0.75 + cos(a) * 0.55, 0.8 + sin(a) * 0.55, 0.06, 0.14)
    if c then
      return c
    end
  end
end
stock[108] = first(function(u, v)
  if segment(u, v, 0.32, 0.5, 0.66, 0.5) < 0.04 or triangle(u, v, 0.62, 0.4, 0.62, 0.6, 0.72, 0.5) then
    return RED
  end
end, function(u, v) return domino(u, v, 0.18, 0.5, 0.09, 0.3) or domino(u, v, 0.84, 0.5, 0.09, 0.3) end)
stock[229] = function(u, v)
  if u < 0.1 or u > 0.9 or v < 0.1 or v > 0.9 then
    return nil
  end
  local gx, gy = floor((u - 0.1) / 0.1), floor((v - 0.1) / 0.2)
  if (u - 0.1) % 0.1 < 0.015 or (v - 0.1) % 0.2 < 0.02 then
    return INK
  end
  local heart = circle(gx, gy, 2.5, 1, 1.6) < 0 or circle(gx, gy, 5.5, 1, 1.6) < 0 or triangle(gx, gy, 0.5, 1.5, 7.5, 1.5, 4, 4)
  return heart and RED or IVORY
end
stock[116] = function(u, v)
  if triangle(u, v, 0.2, 0.35, 0.6, 0.35, 0.8, 0.2) or triangle(u, v, 0.2, 0.35, 0.4, 0.2, 0.8, 0.2) then
    return scale(BLUE, 1.3)
  end
  if triangle(u, v, 0.6, 0.35, 0.8, 0.2, 0.8, 0.65) or triangle(u, v, 0.6, 0.35, 0.6, 0.8, 0.8, 0.65) then
    return scale(BLUE, 0.7)
  end
  if u >= 0.2 and u <= 0.6 and v >= 0.35 and v <= 0.8 then
    return BLUE
  end
end
stock[156] = function(u, v)
  local d = roundRect(u, v, 0.5, 0.52, 0.3, 0.3, 0.12)
  if d < 0 then
    return shade(scale(BLUE, 1.1), u, v)
  end
end
stock[146] = function(u, v)
  local d = circle(u, v, 0.5, 0.5, 0.34)
  if d < 0 then
    local l = clamp(1 - circle(u, v, 0.38, 0.38, 0) * 1.8, 0.3, 1.2)
    return scale(RED, l)
  end
end
stock[154] = function(u, v)
  if circle(u / 1, v * 3, 0.5, 0.25 * 3, 0.3) < 0 then
    return scale(GREEN, 1.3)
  end
  if (abs(u - 0.5) < 0.3 and v > 0.25 and v < 0.8) or circle(u, v * 3, 0.5, 0.8 * 3, 0.3) < 0 then
    return shade(GREEN, u, 0.5)
  end
end
stock[170] = function(u, v)
  if triangle(u, v, 0.12, 0.82, 0.88, 0.82, 0.88, 0.25) then
    return shade(WOOD, u, v)
  end
end
stock[121] = function(u, v)
  if u > 0.12 and u < 0.88 and v < 0.85 then
    local step = floor((u - 0.12) / 0.19)
    if v > 0.85 - (step + 1) * 0.17 then
      return shade({ 170, 160, 150 }, u, v)
    end
  end
end
stock[213] = function(u, v)
  local d = circle(u, v * 1.6, 0.28, 0.5 * 1.6, 0.2)
  if d < 0 then
    return d < -0.08 and INK or STEEL
  end
  if u > 0.28 and u < 0.85 and abs(v - 0.5) < 0.125 then
    return shade(STEEL, u, v)
  end
end
stock[203] = function(u, v)
  if roundRect(u, v, 0.25, 0.5, 0.15, 0.12, 0.03) < 0 then
    return shade(STEEL, u, v)
  end
  if u > 0.4 and u < 0.92 and abs(v - 0.5) < 0.03 then
    return { 255, 40, 40 }
  end
end
stock[221] = function(u, v)
  if abs(circle(u, v, 0.5, 0.3, 0.16)) < 0.05 or circle(u, v, 0.5, 0.3, 0.04) < 0 then
    return STEEL
  end
  if (abs(u - 0.34) < 0.025 or abs(u - 0.66) < 0.025) and v > 0.3 and v < 0.75 then
    return WOOD
  end
  if roundRect(u, v, 0.66, 0.8, 0.1, 0.08, 0.02) < 0 then
    return INK
  end
end
stock[220] = function(u, v)
  local y = 0.5 + sin(u * pi * 3) * 0.2
  if abs(v - y) < 0.05 and u > 0.1 and u < 0.9 then
    return { 210, 120, 50 }
  end
  if circle(u, v, 0.1, 0.5, 0.07) < 0 or circle(u, v, 0.9, 0.5, 0.07) < 0 then
    return INK
  end
end
stock[222] = gear(0.5, 0.5, 0.4, GOLD)
stock[223] = first(gear(0.5, 0.4, 0.3, GOLD), function(u, v)
  if roundRect(u, v, 0.5, 0.8, 0.38, 0.1, 0.03) < 0 then
    return shade(STEEL, u, v)
  end
end)
stock[219] = function(u, v)
  if circle(u, v, 0.5, 0.4, 0.25) < 0 then
    return mix({ 255, 250, 200 }, GOLD, clamp(circle(u, v, 0.45, 0.33, 0) * 3, 0, 1))
  end
  if abs(u - 0.5) < 0.12 and v > 0.6 and v < 0.85 then
    return floor(v * 20) % 2 == 0 and STEEL or { 90, 96, 110 }
  end
end
stock[216] = function(u, v)
  local c = nil
  for i = 0, 7 do
    local a = i * pi / 4
    if circle(u, v, 0.5 + cos(a) * 0.3, 0.5 + sin(a) * 0.3, 0.06) < 0 then
      c = GOLD
    end
  end
  if circle(u, v, 0.5, 0.5, 0.12) < 0 then
    c = { 240, 110, 40 }
  end
  return c
end
stock[230] = function(u, v)
  if triangle(u, v, 0.55, 0.08, 0.25, 0.55, 0.5, 0.55) or triangle(u, v, 0.5, 0.45, 0.75, 0.45, 0.42, 0.92) then
    return GOLD
  end
end
stock[209] = function(u, v) return track(u, v, nil) end
stock[206] = function(u, v) return track(u, v, false) or (circle(u, v, 0.5, 0.5, 0.1) < 0 and STEEL or nil) end
stock[207] = first(flag(GREEN), function(u, v) return v > 0.55 and track(u, v + 0.1, false) or nil end)
stock[208] = function(u, v) return track(u, v, true) end
stock[125] = camera
stock[197] = first(function(u, v)
  if triangle(u, v, 0.5, 0.05, 0.38, 0.22, 0.62, 0.22) then
    return RED
  end
end, function(u, v) return camera(u, v * 0.8 + 0.2) end)
stock[215] = function(u, v)
  if circle(u, v, 0.5, 0.42, 0.34) < 0 or triangle(u, v, 0.3, 0.6, 0.45, 0.7, 0.2, 0.92) then
    local q = segment(u, v, 0.5, 0.58, 0.5, 0.52) < 0.05 or abs(circle(u, v, 0.5, 0.34, 0.12)) < 0.045 and v < 0.42
    if q or circle(u, v, 0.5, 0.7, 0.04) < 0 then
      return INK
    end
    return { 255, 250, 220 }
  end
end
stock[204] = first(camera, function(u, v)
  if u > 0.55 and v > 0.6 and u < 0.95 and v < 0.95 then
    return (u < 0.58 or v < 0.63 or u > 0.92 or v > 0.92) and INK or { 120, 180, 240 }
  end
end)
stock[224] = function(u, v)
  if segment(u, v, 0.12, 0.8, 0.5, 0.3) < 0.03 or segment(u, v, 0.5, 0.3, 0.88, 0.6) < 0.03 then
    return { 90, 100, 130 }
  end
  if circle(u, v, 0.5, 0.3, 0.1) < 0 then
    return BLUE
  end
end
stock[225] = first(function(u, v) return playShape(u * 2 - 1, v * 2 - 1, GREEN) end, stock[224])
stock[226] = function(u, v)
  if circle(u, v, 0.5, 0.5, 0.1) < 0 then
    return RED
  end
  if abs(circle(u, v, 0.5, 0.5, 0.3)) < 0.04 and u < 0.62 then
    return { 90, 100, 130 }
  end
end
stock[227] = first(function(u, v) return playShape(u * 2 - 1, v * 2 - 1, GREEN) end, stock[226])
stock[238] = perch
stock[239] = first(function(u, v)
  if abs(circle(u, v * 2, 0.5, 1.0, 0.32)) < 0.05 and v < 0.5 then
    return BLUE
  end
end, function(u, v) return perch(u, v - 0.1) end)
stock[232] = parrot
stock[135] = function(u, v)
  if roundRect(u, v, 0.5, 0.5, 0.28, 0.28, 0.04) < 0 then
    return shade(RED, u, v)
  end
end
stock[133] = function(u, v) return playShape(u, v, shade(GREEN, u, v)) end
stock[200] = function(u, v)
  if (abs(u - 0.36) < 0.09 or abs(u - 0.64) < 0.09) and abs(v - 0.5) < 0.3 then
    return shade(BLUE, u, v)
  end
end
stock[217] = first(function(u, v) return playShape(u * 1.6 - 0.1, v * 1.6 - 0.3, GREEN) end,
  function(u, v) return domino(u, v, 0.72, 0.6, 0.12, 0.3) end)

-- The main editor toolbar's fixed pictures and the default tool picture.
local main = {}
main[278] = function(u, v)  -- select: an arrow
  if triangle(u, v, 0.3, 0.12, 0.3, 0.8, 0.72, 0.6) or segment(u, v, 0.45, 0.6, 0.6, 0.9) < 0.06 then
    return triangle(u, v, 0.34, 0.22, 0.34, 0.7, 0.63, 0.58) and { 250, 250, 250 } or INK
  end
end
main[477] = function(u, v)  -- second selection mode: an arrow over a dashed box
  local box = (abs(u - 0.12) < 0.025 or abs(u - 0.88) < 0.025) and v > 0.1 and v < 0.9
  box = box or ((abs(v - 0.1) < 0.025 or abs(v - 0.9) < 0.025) and u > 0.12 and u < 0.88)
  if box and floor((u + v) * 10) % 2 == 0 then
    return INK
  end
  return main[278](u * 1.2 - 0.1, v * 1.2 - 0.1)
end
main[279] = function(u, v)  -- move: four arrows
  local c = nil
  for _, d in ipairs({ { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } }) do
    local tx, ty = 0.5 + d[1] * 0.4, 0.5 + d[2] * 0.4
    local bx, by = 0.5 + d[1] * 0.24, 0.5 + d[2] * 0.24
    local px, py = d[2] * 0.12, d[1] * 0.12
    if triangle(u, v, tx, ty, bx + px, by + py, bx - px, by - py) or segment(u, v, 0.5, 0.5, bx, by) < 0.04 then
      c = BLUE
    end
  end
  return c
end
main[281] = function(u, v)  -- rotate: a circular arrow
  if abs(circle(u, v, 0.5, 0.5, 0.28)) < 0.05 and not (u > 0.5 and v < 0.5) then
    return GREEN
  end
  if triangle(u, v, 0.5, 0.08, 0.5, 0.36, 0.72, 0.22) then
    return GREEN
  end
end
main[280] = function(u, v)  -- scale: a small and a large square
  if roundRect(u, v, 0.6, 0.6, 0.28, 0.28, 0.02) < 0 and roundRect(u, v, 0.6, 0.6, 0.25, 0.25, 0.02) > 0 then
    return RED
  end
  if roundRect(u, v, 0.3, 0.3, 0.14, 0.14, 0.02) < 0 then
    return shade(RED, u, v)
  end
  if segment(u, v, 0.4, 0.4, 0.78, 0.78) < 0.03 then
    return INK
  end
end
main[463] = function(u, v)  -- smart snapping: a magnet
  local d = circle(u, v, 0.5, 0.42, 0.3)
  if abs(d + 0.08) < 0.09 and v < 0.45 then
    return RED
  end
  if (abs(u - 0.25) < 0.08 or abs(u - 0.75) < 0.08) and v >= 0.42 and v < 0.82 then
    return v > 0.68 and { 220, 220, 230 } or RED
  end
end
main[134] = function(u, v)  -- help: a question mark on a blue disc
  if circle(u, v, 0.5, 0.5, 0.4) < 0 then
    local q = abs(circle(u, v, 0.5, 0.38, 0.14)) < 0.05 and not (u < 0.5 and v > 0.38)
    if q or segment(u, v, 0.5, 0.52, 0.5, 0.62) < 0.05 or circle(u, v, 0.5, 0.76, 0.05) < 0 then
      return { 250, 250, 250 }
    end
    return shade(BLUE, u, v)
  end
end
main[197] = function(u, v)  -- the default tool picture: a wrench
  if circle(u, v, 0.3, 0.3, 0.18) < 0 and not (triangle(u, v, 0.3, 0.3, 0.0, 0.2, 0.2, 0.0)) and circle(u, v, 0.3, 0.3, 0.07) > 0 then
    return shade(STEEL, u, v)
  end
  if segment(u, v, 0.36, 0.36, 0.82, 0.82) < 0.08 then
    return shade(STEEL, u, v)
  end
end

local function button(f)
  return picture(32, 32, SILVER, function(u, v)
    local c = f(u, v)
    return c and notSilver(c) or nil
  end)
end

---------------------------------------------------------------------------------------------------
-- Cursors: 32 x 32 with alpha, an outlined shape and a hot spot.

local function cursor(hx, hy, f)
  local shape = picture(32, 32, { 0, 0, 0, 0 }, function(u, v)
    return f(u, v)
  end)
  shape.hot_x = hx
  shape.hot_y = hy
  return shape
end

local WHITE = { 255, 255, 255 }

local function outlined(inside, outside)
  return function(u, v)
    if inside(u, v) then
      return WHITE
    end
    if outside(u, v) then
      return INK
    end
  end
end

local function arrowCursor(extra)
  return function(u, v)
    local c = extra and extra(u, v)
    if c then
      return c
    end
    if triangle(u, v, 0.03, 0.03, 0.03, 0.56, 0.4, 0.44) then
      return triangle(u, v, 0.07, 0.12, 0.07, 0.47, 0.3, 0.4) and WHITE or INK
    end
  end
end

-- The pane camera's handle zones: an axis letter or plane over a cross of arrows.
local AXIS = { X = { 220, 50, 40 }, Y = { 40, 170, 60 }, Z = { 50, 90, 220 } }
local function zoneCursor(mode, axes)
  return cursor(15, 15, function(u, v)
    local colour = AXIS[axes:sub(1, 1)]
    if #axes == 2 then
      colour = mix(AXIS[axes:sub(1, 1)], AXIS[axes:sub(2, 2)], 0.5)
    end
    -- a dot on the hot spot
    local centre = circle(u, v, 0.5, 0.5, 0.05)
    if centre < 0.03 then
      return centre < 0 and WHITE or INK
    end
    if mode == "move" then
      local d = min(segment(u, v, 0.15, 0.5, 0.85, 0.5), segment(u, v, 0.5, 0.15, 0.5, 0.85))
      if d < 0.05 then
        return d < 0.025 and WHITE or INK
      end
    elseif mode == "rotate" then
      local d = abs(circle(u, v, 0.5, 0.5, 0.28))
      if d < 0.06 then
        return d < 0.03 and WHITE or INK
      end
    else
      local d = roundRect(u, v, 0.5, 0.5, 0.24, 0.24, 0.02)
      if abs(d) < 0.05 then
        return abs(d) < 0.025 and WHITE or INK
      end
    end
    if roundRect(u, v, 0.8, 0.2, 0.17, 0.17, 0.04) < 0 then
      return show(colour)
    end
  end)
end

local cursors = {
  ["editor 12 250"] = function() return zoneCursor("move", "X") end,
  ["editor 12 262"] = function() return zoneCursor("move", "Y") end,
  ["editor 12 263"] = function() return zoneCursor("move", "Z") end,
  ["editor 12 479"] = function() return zoneCursor("move", "XY") end,
  ["editor 12 480"] = function() return zoneCursor("move", "YZ") end,
  ["editor 12 481"] = function() return zoneCursor("move", "XZ") end,
  ["editor 12 251"] = function() return zoneCursor("rotate", "X") end,
  ["editor 12 260"] = function() return zoneCursor("rotate", "Y") end,
  ["editor 12 261"] = function() return zoneCursor("rotate", "Z") end,
  ["editor 12 333"] = function() return zoneCursor("scale", "X") end,
  ["editor 12 334"] = function() return zoneCursor("scale", "Y") end,
  ["editor 12 335"] = function() return zoneCursor("scale", "Z") end,
  ["editor 12 524"] = function() return zoneCursor("scale", "XY") end,
  ["editor 12 525"] = function() return zoneCursor("scale", "YZ") end,
  ["editor 12 526"] = function() return zoneCursor("scale", "XZ") end,
  ["editor 12 527"] = function() return zoneCursor("scale", "XYZ") end,
  ["editor 12 233"] = function() return cursor(1, 1, arrowCursor()) end,
  ["editor 12 428"] = function()
    return cursor(1, 1, arrowCursor(function(u, v)
      if abs(circle(u, v, 0.7, 0.7, 0.16)) < 0.05 then return { 230, 160, 40 } end
    end))
  end,
  ["editor 12 429"] = function()
    return cursor(1, 1, arrowCursor(function(u, v)
      if abs(circle(u, v, 0.62, 0.7, 0.12)) < 0.04 or abs(circle(u, v, 0.82, 0.7, 0.12)) < 0.04 then
        return { 230, 160, 40 }
      end
    end))
  end,
  ["editor 12 440"] = function()
    -- A pointing hand: the index finger up, the hot spot at its tip.
    return cursor(12, 1, outlined(function(u, v)
      return roundRect(u, v, 0.38, 0.3, 0.05, 0.24, 0.05) < 0 or roundRect(u, v, 0.5, 0.68, 0.22, 0.2, 0.08) < 0
    end, function(u, v)
      return roundRect(u, v, 0.38, 0.3, 0.09, 0.28, 0.08) < 0 or roundRect(u, v, 0.5, 0.68, 0.26, 0.24, 0.1) < 0
    end))
  end,
  ["editor 12 466"] = function()
    -- Pick up: an open hand.
    return cursor(15, 15, outlined(function(u, v)
      if roundRect(u, v, 0.5, 0.62, 0.22, 0.2, 0.08) < 0 then return true end
      for i = 0, 3 do
        if roundRect(u, v, 0.32 + i * 0.12, 0.32, 0.035, 0.16, 0.03) < 0 then return true end
      end
      return false
    end, function(u, v)
      if roundRect(u, v, 0.5, 0.62, 0.26, 0.24, 0.1) < 0 then return true end
      for i = 0, 3 do
        if roundRect(u, v, 0.32 + i * 0.12, 0.32, 0.065, 0.2, 0.05) < 0 then return true end
      end
      return false
    end))
  end,
  ["editor 12 478"] = function()
    -- Pick material: a dropper, the hot spot at its tip.
    return cursor(1, 30, function(u, v)
      if segment(u, v, 0.05, 0.95, 0.6, 0.4) < 0.05 then
        return segment(u, v, 0.05, 0.95, 0.6, 0.4) < 0.025 and { 160, 210, 250 } or INK
      end
      if circle(u, v, 0.72, 0.28, 0.14) < 0 then
        return circle(u, v, 0.72, 0.28, 0.1) < 0 and RED or INK
      end
    end)
  end,
  -- The frame's cursors 2 to 14 (the tools' SetCursor), hot spots where they point or act.
  ["editor 12 210"] = function()
    -- Placing: a crosshair.
    return cursor(15, 15, function(u, v)
      local c = 0.5
      local d = min(segment(u, v, 0.08, c, 0.92, c), segment(u, v, c, 0.08, c, 0.92))
      if d < 0.045 then
        return d < 0.02 and WHITE or INK
      end
    end)
  end,
  ["editor 12 162"] = function()
    -- Move: four arrows from the centre.
    return cursor(15, 15, outlined(function(u, v)
      local d = min(segment(u, v, 0.18, 0.5, 0.82, 0.5), segment(u, v, 0.5, 0.18, 0.5, 0.82))
      return d < 0.03 or triangle(u, v, 0.5, 0.05, 0.38, 0.2, 0.62, 0.2) or triangle(u, v, 0.5, 0.95, 0.38, 0.8, 0.62, 0.8)
        or triangle(u, v, 0.05, 0.5, 0.2, 0.38, 0.2, 0.62) or triangle(u, v, 0.95, 0.5, 0.8, 0.38, 0.8, 0.62)
    end, function(u, v)
      local d = min(segment(u, v, 0.1, 0.5, 0.9, 0.5), segment(u, v, 0.5, 0.1, 0.5, 0.9))
      return d < 0.07
    end))
  end,
  ["editor 12 221"] = function()
    -- Turn: a ring with an arrow head, round the hot spot.
    return cursor(15, 15, function(u, v)
      if circle(u, v, 0.5, 0.5, 0.05) < 0 then return INK end
      local d = abs(circle(u, v, 0.5, 0.5, 0.3))
      if d < 0.06 and not (u > 0.5 and v < 0.45) then
        return d < 0.03 and WHITE or INK
      end
      if triangle(u, v, 0.62, 0.1, 0.62, 0.34, 0.86, 0.2) then return INK end
    end)
  end,
  ["editor 12 176"] = function()
    return cursor(1, 1, arrowCursor(plus(0.7, 0.72, 0.16, GREEN)))
  end,
  ["editor 12 161"] = function()
    return cursor(1, 1, arrowCursor(function(u, v)
      if abs(v - 0.72) < 0.05 and abs(u - 0.7) < 0.16 then return RED end
    end))
  end,
  ["editor 12 160"] = function()
    -- Draw: a pencil, the hot spot at its point.
    return cursor(1, 30, function(u, v)
      local d = segment(u, v, 0.14, 0.86, 0.86, 0.14)
      if d < 0.09 then
        if segment(u, v, 0.14, 0.86, 0.25, 0.75) < 0.09 then return d < 0.05 and IVORY or INK end
        return d < 0.06 and GOLD or INK
      end
      if circle(u, v, 0.05, 0.95, 0.05) < 0 then return INK end
    end)
  end,
  ["editor 12 171"] = function()
    -- Size up and down: a double arrow.
    return cursor(15, 15, outlined(function(u, v)
      return (abs(u - 0.5) < 0.03 and v > 0.15 and v < 0.85) or triangle(u, v, 0.5, 0.05, 0.36, 0.22, 0.64, 0.22)
        or triangle(u, v, 0.5, 0.95, 0.36, 0.78, 0.64, 0.78)
    end, function(u, v)
      return (abs(u - 0.5) < 0.07 and v > 0.1 and v < 0.9) or triangle(u, v, 0.5, 0.0, 0.3, 0.26, 0.7, 0.26)
        or triangle(u, v, 0.5, 1.0, 0.3, 0.74, 0.7, 0.74)
    end))
  end,
  ["editor 12 175"] = function()
    -- Size left and right: the same double arrow lying down.
    return cursor(15, 15, outlined(function(u, v)
      return (abs(v - 0.5) < 0.03 and u > 0.15 and u < 0.85) or triangle(v, u, 0.5, 0.05, 0.36, 0.22, 0.64, 0.22)
        or triangle(v, u, 0.5, 0.95, 0.36, 0.78, 0.64, 0.78)
    end, function(u, v)
      return (abs(v - 0.5) < 0.07 and u > 0.1 and u < 0.9) or triangle(v, u, 0.5, 0.0, 0.3, 0.26, 0.7, 0.26)
        or triangle(v, u, 0.5, 1.0, 0.3, 0.74, 0.7, 0.74)
    end))
  end,
  ["editor 12 104"] = function()
    -- Not allowed: a struck-through ring.
    return cursor(15, 15, function(u, v)
      local ring = abs(circle(u, v, 0.5, 0.5, 0.36))
      local bar = segment(u, v, 0.25, 0.25, 0.75, 0.75)
      if ring < 0.07 or bar < 0.06 then
        return (ring < 0.045 or bar < 0.035) and RED or INK
      end
    end)
  end,
  ["editor 12 177"] = function()
    -- Zoom: a magnifier, the hot spot in the lens.
    return cursor(12, 12, function(u, v)
      local lens = circle(u, v, 0.4, 0.4, 0.26)
      if lens < 0 then
        return lens > -0.06 and INK or { 200, 230, 250 }
      end
      if segment(u, v, 0.58, 0.58, 0.88, 0.88) < 0.07 then return WOOD end
    end)
  end,
  ["editor 12 326"] = function()
    -- Drag: a closed hand.
    return cursor(15, 15, outlined(function(u, v)
      if roundRect(u, v, 0.5, 0.58, 0.24, 0.2, 0.08) < 0 then return true end
      for i = 0, 3 do
        if circle(u, v, 0.32 + i * 0.12, 0.38, 0.06) < 0 then return true end
      end
      return false
    end, function(u, v)
      if roundRect(u, v, 0.5, 0.58, 0.28, 0.24, 0.1) < 0 then return true end
      for i = 0, 3 do
        if circle(u, v, 0.32 + i * 0.12, 0.38, 0.09) < 0 then return true end
      end
      return false
    end))
  end,
  ["editor 12 475"] = function()
    -- Connect: the arrow with two chain links.
    return cursor(1, 1, arrowCursor(function(u, v)
      if abs(roundRect(u, v, 0.62, 0.7, 0.12, 0.06, 0.06)) < 0.025 or abs(roundRect(u, v, 0.8, 0.7, 0.12, 0.06, 0.06)) < 0.025 then
        return BLUE
      end
    end))
  end,
  ["txchronobar 12 201"] = function()
    -- Time warp: a clock face with a curved arrow.
    return cursor(15, 15, function(u, v)
      local d = circle(u, v, 0.5, 0.5, 0.36)
      if d < 0 then
        if segment(u, v, 0.5, 0.5, 0.5, 0.25) < 0.04 or segment(u, v, 0.5, 0.5, 0.68, 0.55) < 0.04 then
          return INK
        end
        return d > -0.06 and INK or WHITE
      end
      if abs(circle(u, v, 0.5, 0.5, 0.44)) < 0.035 and v < 0.5 then
        return BLUE
      end
    end)
  end,
}

---------------------------------------------------------------------------------------------------
-- Other pictures.

local function sky(kind)
  return function(u, v)
    local top, bottom = { 70, 120, 200 }, { 190, 215, 240 }
    if kind == "moon" then
      top, bottom = { 8, 12, 40 }, { 40, 50, 90 }
      if circle(u, v, 0.7, 0.3, 0.12) < 0 then
        return { 240, 236, 210 }
      end
    elseif kind == "overcast" then
      top, bottom = { 130, 136, 146 }, { 180, 184, 190 }
    elseif kind == "morning" then
      top, bottom = { 90, 130, 200 }, { 250, 190, 120 }
    elseif kind == "urban" then
      top, bottom = { 120, 100, 130 }, { 230, 150, 90 }
      local h = 0.7 - 0.2 * ((floor(u * 9) * 7) % 5) / 4
      if v > h then
        return { 40, 40, 56 }
      end
    end
    local c = mix(top, bottom, v)
    if kind == "cloudy" or kind == "morning" then
      local cloud = max(0, 1 - circle(u, v * 2, 0.3, 0.6, 0.1) * 8) + max(0, 1 - circle(u, v * 2, 0.7, 0.9, 0.12) * 8)
      c = mix(c, { 250, 250, 250 }, clamp(cloud, 0, 0.9))
    end
    return c
  end
end

local function notes(u, v)
  -- Two beamed quavers, black on white.
  if circle(u, v * 1.4, 0.3, 0.74 * 1.4, 0.1) < 0 or circle(u, v * 1.4, 0.68, 0.66 * 1.4, 0.1) < 0 then
    return BLACK
  end
  if (abs(u - 0.39) < 0.03 and v > 0.25 and v < 0.74) or (abs(u - 0.77) < 0.03 and v > 0.17 and v < 0.66) then
    return BLACK
  end
  if segment(u, v, 0.39, 0.27, 0.77, 0.19) < 0.05 then
    return BLACK
  end
  return { 255, 255, 255 }
end

local function pageIcon(symbol)
  return picture(64, 64, { 236, 236, 240 }, function(u, v)
    local d = roundRect(u, v, 0.5, 0.5, 0.44, 0.44, 0.1)
    if d > 0 then
      return nil
    end
    local c = symbol(u, v)
    if c then
      return c
    end
    return mix({ 240, 244, 250 }, { 170, 190, 220 }, v)
  end)
end

local others = {}
others["editor 2 197"] = function() return button(main[197]) end
for _, id in ipairs({ 278, 477, 279, 281, 280, 463, 134 }) do
  others["editor 2 " .. id] = function() return button(main[id]) end
end
others["editor 2 321"] = function()
  -- Ten pictures of 16 x 15: new, open, save, cut, copy, paste, undo, redo, delete, help.
  local glyphs = {
    function(u, v) return page(u, v) end,
    function(u, v) return (v > 0.35 and v < 0.85 and u > 0.1 and u < 0.9) and GOLD or nil end,
    function(u, v) return roundRect(u, v, 0.5, 0.5, 0.38, 0.38, 0.02) < 0 and (v < 0.4 and u > 0.3 and u < 0.7 and { 230, 230, 230 } or BLUE) or nil end,
    function(u, v) return (abs(circle(u, v, 0.3, 0.75, 0.14)) < 0.05 or abs(circle(u, v, 0.7, 0.75, 0.14)) < 0.05 or segment(u, v, 0.38, 0.62, 0.7, 0.1) < 0.05 or segment(u, v, 0.62, 0.62, 0.3, 0.1) < 0.05) and INK or nil end,
    function(u, v) return page(u * 1.3, v * 1.3) or page(u * 1.3 - 0.3, v * 1.3 - 0.3) end,
    function(u, v) return (u > 0.15 and u < 0.85 and v > 0.2 and v < 0.9) and (page(u, v + 0.05) or WOOD) or nil end,
    function(u, v) return (abs(circle(u, v, 0.55, 0.6, 0.28)) < 0.07 and v < 0.65 or triangle(u, v, 0.1, 0.55, 0.4, 0.55, 0.25, 0.85)) and BLUE or nil end,
    function(u, v) return (abs(circle(u, v, 0.45, 0.6, 0.28)) < 0.07 and v < 0.65 or triangle(u, v, 0.9, 0.55, 0.6, 0.55, 0.75, 0.85)) and BLUE or nil end,
    function(u, v) return (segment(u, v, 0.2, 0.2, 0.8, 0.8) < 0.08 or segment(u, v, 0.8, 0.2, 0.2, 0.8) < 0.08) and RED or nil end,
    function(u, v) return main[134](u, v) end,
  }
  return picture(160, 15, SILVER, function(u, v, x, y)
    local i = floor(x / 16)
    local c = glyphs[i + 1]((x - i * 16 + 0.5) / 16, (y + 0.5) / 15)
    return c and notSilver(c) or nil
  end)
end
others["editor 14 353"] = function()
  -- New viewport: a window frame with a plus.
  return picture(32, 32, { 0, 0, 0, 0 }, function(u, v)
    if roundRect(u, v, 0.45, 0.5, 0.4, 0.34, 0.03) < 0 then
      if v < 0.28 then
        return BLUE
      end
      local c = plus(0.45, 0.6, 0.18, GREEN)(u, v)
      return c or ((roundRect(u, v, 0.45, 0.5, 0.4, 0.34, 0.03) > -0.04) and INK or { 250, 250, 250 })
    end
  end)
end
others["editor 2 400"] = function()
  -- The dock tab picture: a small pin.
  return picture(13, 13, MAGENTA, function(u, v)
    if circle(u, v, 0.5, 0.35, 0.25) < 0 then
      return RED
    end
    if abs(u - 0.5) < 0.08 and v > 0.5 and v < 0.95 then
      return INK
    end
  end)
end
others["editor 2 405"] = function()
  -- Four 16-pixel pictures: closed folder, open folder, domino set, material.
  return picture(64, 16, MAGENTA, function(u, v, x, y)
    local i = floor(x / 16)
    local uu, vv = (x - i * 16 + 0.5) / 16, (y + 0.5) / 16
    if i == 0 or i == 1 then
      if uu > 0.08 and uu < 0.92 and vv > 0.25 and vv < 0.85 then
        if i == 1 and vv > 0.45 then
          return { 250, 220, 110 }
        end
        return GOLD
      end
      if uu > 0.08 and uu < 0.45 and vv > 0.15 and vv <= 0.25 then
        return GOLD
      end
    elseif i == 2 then
      return domino(uu, vv, 0.5, 0.5, 0.2, 0.42)
    else
      if circle(uu, vv, 0.5, 0.5, 0.4) < 0 then
        return mix({ 240, 120, 60 }, { 120, 40, 20 }, clamp(circle(uu, vv, 0.35, 0.35, 0) * 2, 0, 1))
      end
    end
  end)
end
local function banner(w, h, title, subtitle)
  local p = picture(w, h, nil, function(u, v)
    local c = mix({ 30, 60, 120 }, { 90, 150, 220 }, u * 0.6 + v * 0.4)
    -- a row of dominoes along the bottom, the last ones falling
    local n = 9
    local i = floor(u * n)
    local lean = max(0, i - 5) * 0.22
    local cx, cy = (i + 0.5) / n, 0.78
    local du, dv = (u - cx) * w / h, v - cy
    local ru = du * cos(lean) - dv * sin(lean)
    local rv = du * sin(lean) + dv * cos(lean)
    if abs(ru) < 0.05 and abs(rv) < 0.15 then
      if abs(rv) < 0.01 then
        return PIP
      end
      return IVORY
    end
    return c
  end)
  p.labels = {
    { text = title, face = "DejaVuSans.ttf", size = floor(h * 0.2), x = floor(w * 0.05), y = floor(h * 0.3), colour = { 255, 255, 255 } },
    { text = subtitle, face = "DejaVuSans.ttf", size = floor(h * 0.1), x = floor(w * 0.05), y = floor(h * 0.46), colour = { 230, 230, 200 } },
  }
  return p
end
others["editor 2 401"] = function() return banner(430, 172, "Tumblix Editor", "Build your own domino puzzles") end
others["editor 2 438"] = function() return banner(640, 137, "Tumblix Editor", "Build your own domino puzzles") end
others["editor 2 407"] = function()
  -- The content dialog's header picture: a stack of content boxes.
  return picture(64, 64, { 255, 255, 255 }, function(u, v)
    for i = 0, 2 do
      local d = roundRect(u, v, 0.5, 0.75 - i * 0.22, 0.36 - i * 0.04, 0.1, 0.02)
      if d < 0 then
        return d > -0.03 and INK or shade(mix(WOOD, GOLD, i * 0.4), u, v)
      end
    end
  end)
end
others["editor 2 413"] = function()
  -- "Blank": an empty preview with a thin frame.
  return picture(64, 64, { 250, 250, 250 }, function(u, v)
    if u < 0.04 or u > 0.96 or v < 0.04 or v > 0.96 then
      return { 150, 150, 160 }
    end
  end)
end
others["editor 2 435"] = function() return picture(64, 64, nil, notes) end
others["editor 2 468"] = function()
  return picture(32, 32, BLACK, function(u, v)
    local c = domino(u, v, 0.5, 0.5, 0.2, 0.44)
    return c and show(c) or nil
  end)
end
others["editor 2 485"] = function()
  -- Open/close: an arrow pointing down (the window flips v to point it up), keyed around.
  return picture(32, 32, BLACK, function(u, v)
    if triangle(u, v, 0.15, 0.3, 0.85, 0.3, 0.5, 0.78) then
      return show(triangle(u, v, 0.24, 0.35, 0.76, 0.35, 0.5, 0.68) and { 240, 240, 240 } or { 90, 90, 100 })
    end
  end)
end
local skies = { "cloudy", "moon", "overcast", "morning", "urban" }
for i, kind in ipairs(skies) do
  others["editor 2 " .. (510 + i)] = function() return picture(64, 64, nil, sky(kind)) end
end
others["editor 2 313"] = function() return pageIcon(gear(0.5, 0.5, 0.34, STEEL)) end
others["editor 2 311"] = function()
  return pageIcon(function(u, v)
    -- input: a mouse
    local d = roundRect(u, v, 0.5, 0.55, 0.2, 0.3, 0.18)
    if d < 0 then
      if abs(u - 0.5) < 0.015 and v < 0.5 then return INK end
      return d > -0.03 and INK or { 250, 250, 250 }
    end
  end)
end
others["editor 2 427"] = function()
  return pageIcon(function(u, v)
    -- colours: three overlapping discs
    local r = circle(u, v, 0.4, 0.4, 0.2) < 0
    local g = circle(u, v, 0.6, 0.4, 0.2) < 0
    local b = circle(u, v, 0.5, 0.6, 0.2) < 0
    if r or g or b then
      return { r and 230 or 40, g and 200 or 40, b and 230 or 40 }
    end
  end)
end
others["editor 2 315"] = function()
  return pageIcon(function(u, v)
    -- video: a monitor
    if roundRect(u, v, 0.5, 0.45, 0.32, 0.24, 0.03) < 0 then
      return roundRect(u, v, 0.5, 0.45, 0.27, 0.19, 0.02) < 0 and mix({ 60, 120, 220 }, { 160, 210, 250 }, v) or INK
    end
    if abs(u - 0.5) < 0.06 and v > 0.69 and v < 0.8 or abs(u - 0.5) < 0.2 and v >= 0.8 and v < 0.85 then
      return INK
    end
  end)
end
-- The level properties sheet's pages.
others["editor 2 389"] = function()
  return pageIcon(function(u, v)
    -- properties: a sheet with lines
    if roundRect(u, v, 0.5, 0.5, 0.26, 0.32, 0.02) < 0 then
      for _, y in ipairs({ 0.3, 0.42, 0.54, 0.66 }) do
        if abs(v - y) < 0.025 and u > 0.32 and u < 0.68 then return INK end
      end
      return { 250, 250, 250 }
    end
  end)
end
others["editor 2 391"] = function()
  return pageIcon(function(u, v)
    -- script: indented code lines
    local rows = { { 0.3, 0.3, 0.7 }, { 0.42, 0.38, 0.66 }, { 0.54, 0.38, 0.6 }, { 0.66, 0.3, 0.5 } }
    for _, r in ipairs(rows) do
      if abs(v - r[1]) < 0.03 and u > r[2] and u < r[3] then return { 40, 90, 200 } end
    end
  end)
end
others["editor 2 481"] = function()
  return pageIcon(function(u, v)
    -- toy box: an open box
    if roundRect(u, v, 0.5, 0.58, 0.28, 0.2, 0.02) < 0 then
      return abs(v - 0.5) < 0.025 and INK or { 200, 150, 80 }
    end
    if triangle(u, v, 0.22, 0.38, 0.5, 0.38, 0.3, 0.26) or triangle(u, v, 0.5, 0.38, 0.78, 0.38, 0.7, 0.26) then
      return { 170, 120, 60 }
    end
  end)
end
others["editor 2 519"] = function()
  return pageIcon(function(u, v)
    -- hint tokens: a coin
    local d = circle(u, v, 0.5, 0.5, 0.26)
    if d < 0 then
      return d > -0.04 and { 180, 130, 20 } or { 240, 200, 60 }
    end
  end)
end
others["txchronobar 2 1"] = function()
  -- The time bar's toolbox picture: a slider with a clock hand.
  return picture(16, 16, SILVER, function(u, v)
    if abs(v - 0.7) < 0.07 and u > 0.08 and u < 0.92 then
      return notSilver(INK)
    end
    if roundRect(u, v, 0.6, 0.7, 0.08, 0.2, 0.02) < 0 then
      return notSilver(BLUE)
    end
    if circle(u, v, 0.3, 0.3, 0.22) < 0 then
      return notSilver(segment(u, v, 0.3, 0.3, 0.3, 0.14) < 0.06 and INK or { 250, 250, 250 })
    end
  end)
end

-- Icons: 32 x 32 with alpha, drawn on nothing.
local function icon(f)
  return picture(32, 32, { 0, 0, 0, 0 }, f)
end

-- A disc of a colour with a white sign on it.
local function badge(colour, sign)
  return icon(function(u, v)
    local d = circle(u, v, 0.5, 0.5, 0.44)
    if d < 0 then
      if sign(u, v) then
        return WHITE
      end
      return d > -0.05 and scale(colour, 0.6) or shade(colour, u, v)
    end
  end)
end

others["editor 14 128"] = function()
  -- The editor: a domino leaning on a standing one, on a blue tile.
  return icon(function(u, v)
    local tile = roundRect(u, v, 0.5, 0.5, 0.42, 0.42, 0.1)
    if tile > 0 then
      return nil
    end
    local c = domino(u, v, 0.36, 0.5, 0.12, 0.3)
    if c then
      return c
    end
    local ru, rv = (u - 0.62) * cos(0.5) - (v - 0.55) * sin(0.5), (u - 0.62) * sin(0.5) + (v - 0.55) * cos(0.5)
    c = domino(ru + 0.5, rv + 0.5, 0.5, 0.5, 0.11, 0.27)
    if c then
      return c
    end
    return tile > -0.04 and INK or shade(BLUE, u, v)
  end)
end
others["editor 14 484"] = function()
  -- Delete a property: a red cross.
  return icon(function(u, v)
    local d = min(segment(u, v, 0.22, 0.22, 0.78, 0.78), segment(u, v, 0.78, 0.22, 0.22, 0.78))
    if d < 0.11 then
      return d < 0.07 and RED or scale(RED, 0.55)
    end
  end)
end
others["editor 14 268"] = function()
  -- New project: a page with a star.
  return icon(function(u, v)
    if star(u, v, 0.7, 0.7, 0.26) then
      return GOLD
    end
    return page(u, v)
  end)
end
others["editor 14 439"] = function()
  -- Choose a file: an open folder.
  return icon(function(u, v)
    if triangle(u, v, 0.2, 0.45, 0.96, 0.45, 0.82, 0.85) or triangle(u, v, 0.2, 0.45, 0.82, 0.85, 0.06, 0.85) then
      return { 250, 220, 110 }
    end
    if u > 0.06 and u < 0.82 and v > 0.22 and v < 0.85 and not (u > 0.4 and v < 0.3) then
      return (u < 0.09 or v < 0.25) and GOLD or scale(GOLD, 0.85)
    end
  end)
end
others["editor 14 494"] = function()
  return badge(GREEN, function(u, v) return min(segment(u, v, 0.28, 0.52, 0.44, 0.68), segment(u, v, 0.44, 0.68, 0.74, 0.32)) < 0.06 end)
end
others["editor 14 495"] = function()
  return badge(RED, function(u, v) return min(segment(u, v, 0.32, 0.32, 0.68, 0.68), segment(u, v, 0.68, 0.32, 0.32, 0.68)) < 0.06 end)
end
others["editor 14 523"] = function()
  -- A recommendation not met: an amber warning triangle.
  return icon(function(u, v)
    if triangle(u, v, 0.5, 0.06, 0.04, 0.9, 0.96, 0.9) then
      if (abs(u - 0.5) < 0.05 and v > 0.34 and v < 0.66) or circle(u, v, 0.5, 0.77, 0.05) < 0 then
        return INK
      end
      return triangle(u, v, 0.5, 0.14, 0.11, 0.86, 0.89, 0.86) and GOLD or scale(GOLD, 0.6)
    end
  end)
end
others["editor 14 522"] = function()
  return badge(BLUE, function(u, v)
    local q = abs(circle(u, v, 0.5, 0.38, 0.14)) < 0.05 and not (u < 0.5 and v > 0.38)
    return q or segment(u, v, 0.5, 0.52, 0.5, 0.62) < 0.05 or circle(u, v, 0.5, 0.76, 0.05) < 0
  end)
end
others["editor 14 238"] = function()
  -- Play a clip.
  return icon(function(u, v)
    if triangle(u, v, 0.22, 0.12, 0.22, 0.88, 0.86, 0.5) then
      return triangle(u, v, 0.28, 0.22, 0.28, 0.78, 0.76, 0.5) and shade(GREEN, u, v) or scale(GREEN, 0.5)
    end
  end)
end
others["editor 14 239"] = function()
  -- Stop the clip.
  return icon(function(u, v)
    local d = roundRect(u, v, 0.5, 0.5, 0.32, 0.32, 0.04)
    if d < 0 then
      return d > -0.05 and scale(RED, 0.5) or shade(RED, u, v)
    end
  end)
end

-- The physics dialog's transform-mode buttons.
others["editor 14 498"] = function()
  -- No transform: the plain mouse pointer, white with a dark rim.
  return icon(function(u, v)
    local tip = triangle(u, v, 0.3, 0.1, 0.3, 0.78, 0.76, 0.6)
    local tail = segment(u, v, 0.46, 0.6, 0.6, 0.9) < 0.08
    if tip or tail then
      local inner = triangle(u, v, 0.35, 0.2, 0.35, 0.68, 0.64, 0.57) or segment(u, v, 0.46, 0.6, 0.6, 0.9) < 0.04
      return inner and WHITE or INK
    end
  end)
end
others["editor 14 499"] = function()
  -- Move: arrows to the four sides.
  return icon(function(u, v)
    local shaft = min(segment(u, v, 0.2, 0.5, 0.8, 0.5), segment(u, v, 0.5, 0.2, 0.5, 0.8)) < 0.05
    local heads = triangle(u, v, 0.5, 0.04, 0.36, 0.22, 0.64, 0.22) or triangle(u, v, 0.5, 0.96, 0.36, 0.78, 0.64, 0.78)
      or triangle(u, v, 0.04, 0.5, 0.22, 0.36, 0.22, 0.64) or triangle(u, v, 0.96, 0.5, 0.78, 0.36, 0.78, 0.64)
    if shaft or heads then
      return shade(BLUE, u, v)
    end
  end)
end
others["editor 14 500"] = function()
  -- Rotate: three quarters of a ring ending in an arrow head.
  return icon(function(u, v)
    local ring = abs(circle(u, v, 0.5, 0.52, 0.32)) < 0.06 and not (u > 0.5 and v < 0.52)
    local head = triangle(u, v, 0.5, 0.06, 0.5, 0.34, 0.72, 0.2)
    if ring or head then
      return shade(GREEN, u, v)
    end
  end)
end
others["editor 14 501"] = function()
  -- Scale: a small box grown into a larger one along the diagonal.
  return icon(function(u, v)
    if u > 0.1 and u < 0.38 and v > 0.62 and v < 0.9 then
      return shade(GOLD, u, v)
    end
    local outline = abs(roundRect(u, v, 0.5, 0.5, 0.4, 0.4, 0.02)) < 0.03
    local arrow = segment(u, v, 0.36, 0.64, 0.74, 0.26) < 0.045 or triangle(u, v, 0.82, 0.18, 0.58, 0.24, 0.76, 0.42)
    if outline or arrow then
      return scale(RED, 0.9)
    end
  end)
end

-- The tree lists' image strips: 14-pixel pictures side by side on magenta.
local function strip14(glyphs)
  return picture(14 * #glyphs, 14, MAGENTA, function(u, v, x, y)
    local i = floor(x / 14)
    return glyphs[i + 1]((x - i * 14 + 0.5) / 14, (y + 0.5) / 14)
  end)
end
local function box(u, v)
  if u > 0.12 and u < 0.88 and v > 0.12 and v < 0.88 then
    if u < 0.2 or u > 0.8 or v < 0.2 or v > 0.8 then
      return { 90, 96, 110 }
    end
    return WHITE
  end
end
others["editor 2 164"] = function()
  -- Empty and ticked check boxes.
  return strip14({
    box,
    function(u, v)
      if min(segment(u, v, 0.3, 0.5, 0.44, 0.66), segment(u, v, 0.44, 0.66, 0.72, 0.32)) < 0.07 then
        return INK
      end
      return box(u, v)
    end,
  })
end
others["editor 2 343"] = function()
  -- Collapsed (plus) and expanded (minus) glyphs.
  local function sign(open)
    return function(u, v)
      if abs(v - 0.5) < 0.05 and abs(u - 0.5) < 0.2 or (not open and abs(u - 0.5) < 0.05 and abs(v - 0.5) < 0.2) then
        return INK
      end
      return box(u, v)
    end
  end
  return strip14({ sign(false), sign(true) })
end

-- The first-run dialog's buttons, on the dialog's white.
local function firstRun(f)
  return picture(64, 64, { 255, 255, 255 }, f)
end
others["editor 2 490"] = function()
  -- Read the guide: an open book.
  return firstRun(function(u, v)
    if v > 0.22 and v < 0.8 and u > 0.1 and u < 0.9 then
      if abs(u - 0.5) < 0.02 then return INK end
      if floor(v * 20) % 3 == 0 and v > 0.3 and v < 0.72 and abs(u - 0.5) > 0.08 and u > 0.16 and u < 0.84 then
        return { 120, 130, 150 }
      end
      return { 248, 244, 228 }
    end
    if v >= 0.8 and v < 0.86 and u > 0.08 and u < 0.92 then return shade(BLUE, u, v) end
  end)
end
others["editor 2 491"] = function()
  -- Open the first set: a row of dominoes, the first one falling.
  return firstRun(function(u, v)
    for i = 0, 3 do
      local cx = 0.2 + i * 0.2
      local c
      if i == 0 then
        local ru, rv = (u - cx) * cos(0.6) - (v - 0.55) * sin(0.6), (u - cx) * sin(0.6) + (v - 0.55) * cos(0.6)
        c = domino(ru + 0.5, rv + 0.5, 0.5, 0.5, 0.06, 0.2)
      else
        c = domino(u, v, cx, 0.55, 0.06, 0.2)
      end
      if c then return c end
    end
    if v > 0.76 and v < 0.82 then return WOOD end
  end)
end
others["editor 2 492"] = function()
  -- No help please: the book closed, with a red cross.
  return firstRun(function(u, v)
    if min(segment(u, v, 0.56, 0.56, 0.86, 0.86), segment(u, v, 0.86, 0.56, 0.56, 0.86)) < 0.06 then return RED end
    local d = roundRect(u, v, 0.42, 0.45, 0.24, 0.32, 0.03)
    if d < 0 then
      return d > -0.03 and INK or (u < 0.24 and scale(BLUE, 0.7) or shade(BLUE, u, v))
    end
  end)
end

if resource.module == "stockbars" then
  local f = stock[resource.id]
  if not f then
    error("no toolbar picture for " .. key)
  end
  return button(f)
end
local make = cursors[key] or others[key]
if not make then
  error("no picture for " .. key)
end
return make()
