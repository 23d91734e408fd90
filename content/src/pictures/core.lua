-- The game core's pictures: the domino atlas, interface panels, icons, cursors, thought balloons,
-- parrot feathers and the heads-up display's button sheet, drawn from shapes and noise.
--
-- Almost every picture is loaded with texture flag 4: a pixel whose red, green and blue are all
-- 2 or less is transparent. So every colour meant to show has a channel of 3 or more (see `show`),
-- and what must not show is exactly black. The cursors of stock slots 2 and 3, the menu logo (147)
-- and the locked hint star (292) are loaded with flags 0 and carry a real alpha channel instead.

local floor, sqrt, abs, min, max = math.floor, math.sqrt, math.abs, math.min, math.max
local sin, cos, atan2, pi = math.sin, math.cos, math.atan2, math.pi

local key = (resource.type:gsub("^#", "")) .. " " .. resource.id

---------------------------------------------------------------------------------------------------
-- Kit: colour, noise and shapes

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

-- A colour that survives the colour key: never all three channels at or below 2.
local function show(c)
  local r, g, b = clamp(c[1], 0, 255), clamp(c[2], 0, 255), clamp(c[3], 0, 255)
  if r < 6 and g < 6 and b < 6 then
    r, g, b = 6, 6, 6
  end
  return { r, g, b }
end

local CLEAR = { 0, 0, 0 }
-- For a picture loaded without the key (flags 0): its alpha channel hides the pixel.
local SEE_THROUGH = { 0, 0, 0, 0 }

-- Value noise over a lattice of 256 seeded values, wrapping every `period` cells so textures tile.
local lattice = {}
for i = 0, 255 do
  lattice[i] = random:float()
end

local function hash(ix, iy)
  return lattice[(ix * 57 + iy * 131 + floor(ix / 256) * 17) % 256]
end

local function smooth(t)
  return t * t * (3 - 2 * t)
end

local function noise(x, y, period)
  local ix, iy = floor(x), floor(y)
  local fx, fy = smooth(x - ix), smooth(y - iy)
  local x0, y0, x1, y1 = ix % period, iy % period, (ix + 1) % period, (iy + 1) % period
  local a = hash(x0, y0) + (hash(x1, y0) - hash(x0, y0)) * fx
  local b = hash(x0, y1) + (hash(x1, y1) - hash(x0, y1)) * fx
  return a + (b - a) * fy
end

-- Sum of octaves, 0..1; `period` is the lattice period of the first octave.
local function fbm(x, y, period, octaves)
  local sum, amp, total = 0, 1, 0
  for _ = 1, octaves do
    sum = sum + noise(x, y, period) * amp
    total = total + amp
    x, y, period, amp = x * 2, y * 2, period * 2, amp * 0.5
  end
  return sum / total
end

-- Signed distance to a rounded rectangle centred at (cx, cy) with half sides hw, hh.
local function roundRect(x, y, cx, cy, hw, hh, r)
  local dx, dy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
  local ox, oy = max(dx, 0), max(dy, 0)
  return sqrt(ox * ox + oy * oy) + min(max(dx, dy), 0) - r
end

local function circle(x, y, cx, cy, r)
  local dx, dy = x - cx, y - cy
  return sqrt(dx * dx + dy * dy) - r
end

-- Distance to the segment (ax, ay)-(bx, by).
local function segment(x, y, ax, ay, bx, by)
  local px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
  local t = clamp((px * vx + py * vy) / (vx * vx + vy * vy), 0, 1)
  local dx, dy = px - vx * t, py - vy * t
  return sqrt(dx * dx + dy * dy)
end

-- Inside the triangle a, b, c (either winding).
local function triangle(x, y, ax, ay, bx, by, cx, cy)
  local d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
  local d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
  local d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
  local neg = d1 < 0 or d2 < 0 or d3 < 0
  local pos = d1 > 0 or d2 > 0 or d3 > 0
  return not (neg and pos)
end

-- A five-pointed star of outer radius r: inside or not.
local function star(x, y, cx, cy, r, points)
  points = points or 5
  local dx, dy = x - cx, y - cy
  local d = sqrt(dx * dx + dy * dy)
  local a = atan2(dy, dx) + pi / 2
  local sector = (2 * pi) / points
  local t = abs(((a % sector) / sector) - 0.5) * 2 -- 1 at a point, 0 between
  return d < r * (0.45 + 0.55 * t * t)
end

-- Digits 0-9 on a 3 x 5 grid, rows top first.
local DIGITS = {
  ["0"] = { "###", "#.#", "#.#", "#.#", "###" }, ["1"] = { ".#.", "##.", ".#.", ".#.", "###" },
  ["2"] = { "###", "..#", "###", "#..", "###" }, ["3"] = { "###", "..#", ".##", "..#", "###" },
  ["4"] = { "#.#", "#.#", "###", "..#", "..#" }, ["5"] = { "###", "#..", "###", "..#", "###" },
  ["6"] = { "###", "#..", "###", "#.#", "###" }, ["7"] = { "###", "..#", ".#.", ".#.", ".#." },
  ["8"] = { "###", "#.#", "###", "#.#", "###" }, ["9"] = { "###", "#.#", "###", "..#", "###" },
}

-- Whether (x, y) falls on the digit drawn with its top-left at (ox, oy) in cells of `size`.
local function digit(x, y, ch, ox, oy, size)
  local gx, gy = floor((x - ox) / size), floor((y - oy) / size)
  if gx < 0 or gx > 2 or gy < 0 or gy > 4 then
    return false
  end
  return DIGITS[ch][gy + 1]:sub(gx + 1, gx + 1) == "#"
end

-- Pictures from a function of the pixel centre in 0..1 coordinates (u right, v down).
local function picture(w, h, f)
  return {
    width = w,
    height = h,
    pixel = function(x, y)
      local c = f((x + 0.5) / w, (y + 0.5) / h, x, y)
      return c[1], c[2], c[3], c[4] or 255
    end,
  }
end

---------------------------------------------------------------------------------------------------
-- Materials

local IVORY = { 236, 228, 208 }
local PIP = { 34, 30, 28 }
local PANEL = { 58, 72, 104 }
local PANEL_EDGE = { 196, 168, 96 }
local GOLD = { 236, 190, 64 }

local function wood(u, v, base, dark, rings)
  local n = fbm(u * 4, v * 32, 4, 3)
  local g = sin((u * rings + n * 3) * pi * 2) * 0.5 + 0.5
  return mix(base, dark, g * g * 0.7 + fbm(u * 64, v * 4, 64, 2) * 0.3)
end

-- A framed panel: a rounded rectangle with a bevelled gold rim and a lightly mottled face; black
-- (keyed out) outside.
local function panel(u, v, face, hw, hh, r)
  hw, hh, r = hw or 0.47, hh or 0.47, r or 0.08
  local d = roundRect(u, v, 0.5, 0.5, hw, hh, r)
  if d > 0 then
    return CLEAR
  end
  if d > -0.025 then
    return show(scale(PANEL_EDGE, 0.8 + 0.4 * (0.5 - v)))
  end
  local m = fbm(u * 8, v * 8, 8, 3)
  return show(scale(face, 0.85 + 0.3 * m - 0.2 * v))
end

---------------------------------------------------------------------------------------------------
-- The domino atlas (SURFACE 103): 4 x 2 face cells and the side strip.
--
-- Layout L takes column L % 4 and row floor(L / 4) % 2; its cell spans u from column * 0.23 - 0.01,
-- 0.23 wide, and the half of the picture given by the row (v grows downwards in the picture: row 1
-- is the top half, row 0 the bottom). The face carries a dividing line; its upper half shows
-- (L % 4) + 1 pips and its lower half floor(L / 4) + 1, in the positions of a die.

local PIP_SPOTS = {
  [1] = { { 0.5, 0.5 } },
  [2] = { { 0.25, 0.25 }, { 0.75, 0.75 } },
  [3] = { { 0.25, 0.25 }, { 0.5, 0.5 }, { 0.75, 0.75 } },
  [4] = { { 0.25, 0.25 }, { 0.75, 0.25 }, { 0.25, 0.75 }, { 0.75, 0.75 } },
}

local function dominoAtlas(u, v)
  if u >= 0.88 and u <= 0.97 and v <= 0.75 then
    local n = fbm(u * 32, v * 16, 32, 2)
    return show(scale(IVORY, 0.78 + 0.1 * n))
  end
  local uu = (u + 0.01) % 1
  local column = floor(uu / 0.23)
  if column > 3 then
    return show(scale(IVORY, 0.9))
  end
  local row = v < 0.5 and 1 or 0
  local layout = column + 4 * row
  local fu = (uu - column * 0.23) / 0.23         -- 0..1 across the cell
  local fv = (v % 0.5) / 0.5                      -- 0..1 down the cell
  local edge = min(fu, 1 - fu, fv * 2, (1 - fv) * 2)
  local base = scale(IVORY, 0.92 + 0.08 * clamp(edge * 8, 0, 1))
  if abs(fv - 0.5) < 0.012 and fu > 0.12 and fu < 0.88 then
    return show(PIP)
  end
  local half = fv < 0.5 and 0 or 1
  local count = half == 0 and (layout % 4) + 1 or floor(layout / 4) + 1
  local hv = (fv - half * 0.5) * 2 -- 0..1 down the half
  for _, spot in ipairs(PIP_SPOTS[count]) do
    -- Pips are round on the face, which is twice as tall as it is wide in the cell.
    local dx, dy = (fu - spot[1]) * 0.23 * 2, (hv - spot[2]) * 0.5
    if sqrt(dx * dx + dy * dy) < 0.045 then
      return show(PIP)
    end
  end
  return show(base)
end

---------------------------------------------------------------------------------------------------
-- Icons on panels

local function cursorArrow(u, v)
  -- Tip at the top-left corner, where the screen draws the cursor's position.
  local inside = triangle(u, v, 0.03, 0.03, 0.03, 0.8, 0.6, 0.55)
    or (segment(u, v, 0.2, 0.55, 0.4, 0.95) < 0.08)
  local outline = triangle(u, v, 0.0, 0.0, 0.0, 0.88, 0.7, 0.6) or (segment(u, v, 0.2, 0.55, 0.4, 0.95) < 0.12)
  if inside then
    return "fill"
  elseif outline then
    return "edge"
  end
  return nil
end

local function gear(u, v, cx, cy, r)
  local dx, dy = u - cx, v - cy
  local d = sqrt(dx * dx + dy * dy)
  local a = atan2(dy, dx)
  local tooth = (cos(a * 8) > 0.3) and r or r * 0.8
  return d < tooth and d > r * 0.3
end

local function padlock(u, v)
  if roundRect(u, v, 0.5, 0.62, 0.28, 0.22, 0.05) < 0 then
    if circle(u, v, 0.5, 0.58, 0.06) < 0 or (abs(u - 0.5) < 0.025 and v > 0.58 and v < 0.74) then
      return "hole"
    end
    return "body"
  end
  local ring = abs(circle(u, v, 0.5, 0.38, 0.17))
  if ring < 0.05 and v < 0.42 then
    return "shackle"
  end
  return nil
end

local function keyShape(u, v)
  if abs(circle(u, v, 0.3, 0.5, 0.14)) < 0.05 then
    return true
  end
  if abs(v - 0.5) < 0.04 and u > 0.42 and u < 0.88 then
    return true
  end
  return (u > 0.68 and u < 0.74 or u > 0.8 and u < 0.86) and v > 0.5 and v < 0.64
end

local function parrotColour(n)
  local colours = { { 214, 48, 40 }, { 52, 170, 70 }, { 48, 96, 210 }, { 240, 200, 40 }, { 200, 200, 196 } }
  return colours[n]
end

local function feathers(u, v, n, wing)
  local base = parrotColour(n)
  local rows = wing and 6 or 10
  local fv = v * rows
  local shift = (floor(fv) % 2) * 0.5
  local fu = u * rows * 0.5 + shift
  local du, dv = (fu % 1) - 0.5, fv % 1
  local scaleShade = 0.65 + 0.35 * clamp(1 - sqrt(du * du * 4 + (dv - 0.2) * (dv - 0.2)), 0, 1)
  local barb = 0.92 + 0.08 * sin((du * 40 + dv * 8) * pi)
  local c = scale(base, scaleShade * barb)
  if wing then
    c = mix(c, { 40, 60, 150 }, clamp((v - 0.6) * 2, 0, 1))
  end
  return show(c)
end

local function balloon(u, v, index)
  local d = min(circle(u, v, 0.5, 0.42, 0.34), circle(u, v, 0.3, 0.5, 0.22), circle(u, v, 0.7, 0.5, 0.22))
  d = min(d, circle(u, v, 0.28, 0.86, 0.05), circle(u, v, 0.18, 0.95, 0.03))
  if d > 0 then
    return CLEAR
  end
  if d > -0.02 then
    return show({ 80, 80, 96 })
  end
  if digit(u, v, tostring(index), 0.5 - 0.09, 0.42 - 0.15, 0.06) then
    return show({ 40, 56, 120 })
  end
  return show(scale({ 250, 250, 246 }, 0.9 + 0.1 * (1 - v)))
end

-- The heads-up display's button sheet (bitmap 174): round buttons on the left, the checkpoint key
-- button at u 0.68-1, v 0-0.31 and the hint-token icon at u 0.68-1, v 0.31-0.62.
local function hudSheet(u, v)
  if u >= 0.68 then
    if v < 0.31 then
      local lu, lv = (u - 0.68) / 0.32, v / 0.31
      if roundRect(lu, lv, 0.5, 0.5, 0.46, 0.44, 0.12) > 0 then
        return CLEAR
      end
      if keyShape(lu, lv) then
        return show(GOLD)
      end
      return show(scale(PANEL, 1.1 - 0.4 * lv))
    elseif v < 0.62 then
      local lu, lv = (u - 0.68) / 0.32, (v - 0.31) / 0.31
      local d = circle(lu, lv, 0.5, 0.5, 0.42)
      if d > 0 then
        return CLEAR
      end
      if star(lu, lv, 0.5, 0.52, 0.3) then
        return show({ 250, 236, 150 })
      end
      return show(scale({ 216, 140, 36 }, 1.1 - 0.5 * lv))
    end
    return CLEAR
  end
  -- Three rows of three round buttons: play, stop, rewind.
  local cu, cv = floor(u / 0.68 * 3), floor(v * 3)
  local lu, lv = (u / 0.68 * 3) % 1, (v * 3) % 1
  local d = circle(lu, lv, 0.5, 0.5, 0.44)
  if d > 0 or cv > 2 then
    return CLEAR
  end
  local tints = { { 60, 150, 70 }, { 170, 60, 50 }, { 70, 90, 170 } }
  local c = scale(tints[cu + 1], 1.15 - 0.5 * lv)
  local glyph
  if cv == 0 then
    glyph = triangle(lu, lv, 0.38, 0.3, 0.38, 0.7, 0.7, 0.5)
  elseif cv == 1 then
    glyph = abs(lu - 0.5) < 0.16 and abs(lv - 0.5) < 0.16
  else
    glyph = triangle(lu, lv, 0.62, 0.3, 0.62, 0.7, 0.3, 0.5) or (abs(lu - 0.28) < 0.04 and abs(lv - 0.5) < 0.2)
  end
  return show(glyph and { 245, 245, 235 } or c)
end

---------------------------------------------------------------------------------------------------
-- The pictures by resource

local makers = {}

makers["SURFACE 103"] = function() return picture(256, 256, dominoAtlas) end

makers["SURFACE 114"] = function()
  return picture(128, 128, function(u, v)
    local band = (floor(v * 8) % 2 == 0) and { 60, 190, 90 } or { 240, 210, 80 }
    return show(scale(band, 0.8 + 0.2 * fbm(u * 8, v * 8, 8, 2)))
  end)
end

-- Help bubbles: opaque paper and a soft sky, well above black so that decoding never keys a hole.
makers["SURFACE 131"] = function()
  return picture(256, 256, function(u, v)
    return show(scale({ 246, 236, 206 }, 0.86 + 0.14 * fbm(u * 8, v * 8, 8, 4)))
  end)
end
makers["SURFACE 132"] = function()
  return picture(256, 256, function(u, v)
    local n = fbm(u * 4, v * 4, 4, 4)
    return show(mix({ 120, 170, 230 }, { 248, 248, 255 }, clamp(n * 1.4 - 0.2, 0, 1)))
  end)
end

makers["SURFACE 147"] = function()
  -- The menu logo: a row of toppling dominoes on a gold-rimmed plate.
  -- Loaded without a colour key: what lies outside the plate is see-through by its alpha.
  return picture(512, 128, function(u, v)
    local d = roundRect(u, v, 0.5, 0.5, 0.48, 0.42, 0.12)
    if d > 0 then
      return SEE_THROUGH
    end
    if d > -0.02 then
      return show(GOLD)
    end
    -- In units of the picture's height (it is four times as wide as tall).
    for i = 0, 6 do
      local tilt = i * 0.13
      local lx, ly = (u - 0.16 - i * 0.11) * 4, v - 0.82
      local rx = lx * cos(tilt) + ly * sin(tilt)
      local ry = -lx * sin(tilt) + ly * cos(tilt)
      if abs(rx) < 0.07 and ry > -0.6 and ry < 0 then
        local pip = (rx * rx + (ry + 0.15) ^ 2 < 0.0012) or (rx * rx + (ry + 0.45) ^ 2 < 0.0012)
        if pip or abs(ry + 0.3) < 0.008 then
          return show(PIP)
        end
        return show(abs(rx) > 0.055 and scale(IVORY, 0.8) or IVORY)
      end
    end
    return show(scale(PANEL, 1.2 - 0.5 * v))
  end)
end

local function screenPanel(face, icon)
  return function()
    return picture(256, 256, function(u, v)
      local c = panel(u, v, face)
      if c == CLEAR or not icon then
        return c
      end
      local mark = icon(u, v)
      if mark then
        return show(mark)
      end
      return c
    end)
  end
end

local WHITE = { 240, 240, 232 }

local function arrow(down)
  return function(u, v)
    local y = down and v or 1 - v
    if triangle(u, y, 0.3, 0.5, 0.7, 0.5, 0.5, 0.75) or (abs(u - 0.5) < 0.07 and y > 0.25 and y < 0.52) then
      return WHITE
    end
  end
end

makers["SURFACE 151"] = screenPanel({ 70, 90, 60 })
makers["SURFACE 230"] = screenPanel({ 90, 70, 50 }, function(u, v)
  if abs(u - 0.5) < 0.2 and abs(v - 0.5) < 0.2 and not (circle(u, v, 0.7, 0.5, 0.07) < 0) then
    return WHITE
  end
end)
makers["SURFACE 243"] = screenPanel({ 60, 80, 100 })
makers["SURFACE 245"] = screenPanel({ 80, 60, 90 }, function(u, v)
  if gear(u, v, 0.5, 0.5, 0.3) then
    return { 200, 200, 210 }
  end
end)
makers["SURFACE 247"] = function()
  -- The thumbtack: a red head with a highlight on a steel pin.
  return picture(64, 64, function(u, v)
    if circle(u, v, 0.5, 0.42, 0.3) < 0 then
      local hl = clamp(1 - circle(u, v, 0.4, 0.32, 0.0) * 5, 0, 1)
      return show(mix({ 190, 30, 30 }, { 255, 200, 200 }, hl * hl))
    end
    if abs(u - 0.5) < 0.04 and v > 0.6 and v < 0.95 then
      return show({ 180, 180, 190 })
    end
    return CLEAR
  end)
end
makers["SURFACE 227"] = screenPanel({ 110, 60, 50 }, function(u, v)
  if triangle(u, v, 0.5, 0.22, 0.2, 0.75, 0.8, 0.75) then
    if (abs(u - 0.5) < 0.03 and v > 0.38 and v < 0.6) or circle(u, v, 0.5, 0.67, 0.03) < 0 then
      return { 40, 30, 20 }
    end
    return { 250, 210, 60 }
  end
end)
local function trophy(u, v)
  if star(u, v, 0.5, 0.5, 0.36) then
    return GOLD
  end
end
makers["SURFACE 228"] = screenPanel({ 60, 60, 110 }, trophy)
makers["SURFACE 292"] = function()
  return picture(128, 128, function(u, v)
    if star(u, v, 0.5, 0.52, 0.46) then
      return show(scale(GOLD, 1.1 - 0.4 * v))
    end
    -- Loaded without a colour key, as 147.
    return SEE_THROUGH
  end)
end
makers["SURFACE 235"] = screenPanel({ 70, 70, 80 }, function(u, v)
  if gear(u, v, 0.5, 0.5, 0.32) then
    return { 210, 210, 220 }
  end
end)
makers["SURFACE 237"] = screenPanel({ 50, 80, 70 })
makers["SURFACE 238"] = function()
  -- Left and right arrows side by side.
  return picture(128, 64, function(u, v)
    if triangle(u, v, 0.05, 0.5, 0.4, 0.1, 0.4, 0.9) or triangle(u, v, 0.95, 0.5, 0.6, 0.1, 0.6, 0.9) then
      return show(scale(GOLD, 1.1 - 0.4 * v))
    end
    return CLEAR
  end)
end
makers["SURFACE 239"] = function()
  -- The locked-lid sheet: one picture cut into 3 x 3 cells, a padlock on a lid in each.
  return picture(256, 256, function(u, v)
    local lu, lv = (u * 3) % 1, (v * 3) % 1
    local cell = floor(u * 3) + 3 * floor(v * 3)
    if roundRect(lu, lv, 0.5, 0.5, 0.45, 0.45, 0.1) > 0 then
      return CLEAR
    end
    local lock = padlock(lu, lv)
    if lock == "body" or lock == "shackle" then
      return show(scale(GOLD, 1.1 - 0.4 * lv))
    elseif lock == "hole" then
      return show({ 40, 30, 20 })
    end
    local tint = 0.8 + 0.05 * (cell % 3)
    return show(scale(wood(lu, lv, { 150, 100, 60 }, { 90, 56, 30 }, 5), tint))
  end)
end
makers["SURFACE 240"] = screenPanel({ 60, 80, 70 }, arrow(true))
makers["SURFACE 241"] = screenPanel({ 80, 70, 60 }, arrow(false))
makers["SURFACE 242"] = function()
  return picture(256, 256, function(u, v)
    return show(wood(u, v, { 170, 120, 70 }, { 100, 62, 34 }, 6))
  end)
end
makers["SURFACE 246"] = function()
  -- The new-item marker: a yellow starburst.
  return picture(64, 64, function(u, v)
    if star(u, v, 0.5, 0.5, 0.48, 12) then
      return show(mix({ 255, 240, 80 }, { 240, 140, 20 }, v))
    end
    return CLEAR
  end)
end
makers["SURFACE 294"] = function()
  return picture(64, 64, function(u, v)
    if circle(u, v, 0.5, 0.5, 0.45) > 0 then
      return CLEAR
    end
    if segment(u, v, 0.28, 0.52, 0.44, 0.7) < 0.06 or segment(u, v, 0.44, 0.7, 0.74, 0.32) < 0.06 then
      return show(WHITE)
    end
    return show(scale({ 60, 160, 70 }, 1.1 - 0.4 * v))
  end)
end
makers["SURFACE 275"] = screenPanel({ 64, 64, 76 }, function(u, v)
  -- A mouse: body outline, two buttons split by a line.
  local d = roundRect(u, v, 0.5, 0.55, 0.16, 0.25, 0.15)
  if d < 0 then
    if (v < 0.45 and abs(u - 0.5) < 0.01) or abs(v - 0.45) < 0.01 then
      return { 60, 60, 70 }
    end
    return { 220, 220, 226 }
  end
end)
makers["SURFACE 299"] = function()
  return picture(512, 256, function(u, v)
    local c = wood(u, v * 0.5, { 150, 104, 62 }, { 84, 52, 28 }, 9)
    local vign = clamp(1.2 - 1.2 * ((u - 0.5) ^ 2 + (v - 0.5) ^ 2), 0.5, 1)
    return show(scale(c, vign))
  end)
end

-- Parrots 1-5: bodies 266, 270, 263, 261, 268 and wings 267, 248, 264, 262, 269.
local bodies = { 266, 270, 263, 261, 268 }
local wings = { 267, 248, 264, 262, 269 }
for n = 1, 5 do
  makers["SURFACE " .. bodies[n]] = function()
    return picture(128, 128, function(u, v) return feathers(u, v, n, false) end)
  end
  makers["SURFACE " .. wings[n]] = function()
    return picture(128, 128, function(u, v) return feathers(u, v, n, true) end)
  end
end

-- Cursors: 278 keyed, 280 and 281 with alpha (loaded with flags 0).
makers["SURFACE 278"] = function()
  return picture(32, 32, function(u, v)
    local part = cursorArrow(u, v)
    if part == "fill" then
      return show({ 250, 250, 250 })
    elseif part == "edge" then
      return show({ 24, 24, 28 })
    end
    return CLEAR
  end)
end
makers["SURFACE 280"] = function()
  -- A pointing glove with a soft edge.
  return picture(32, 32, function(u, v)
    local d = min(roundRect(u, v, 0.5, 0.68, 0.3, 0.26, 0.12), roundRect(u, v, 0.3, 0.3, 0.07, 0.28, 0.07))
    local a = clamp(0.5 - d * 32, 0, 1)
    if a <= 0 then
      return { 0, 0, 0, 0 }
    end
    local c = d > -0.04 and { 40, 40, 48 } or { 252, 252, 248 }
    return { c[1], c[2], c[3], a * 255 }
  end)
end
makers["SURFACE 281"] = function()
  -- A crosshair with a translucent ring.
  return picture(32, 32, function(u, v)
    local ring = abs(circle(u, v, 0.5, 0.5, 0.3))
    local bar = min(abs(u - 0.5) + max(abs(v - 0.5) - 0.45, 0) * 4, abs(v - 0.5) + max(abs(u - 0.5) - 0.45, 0) * 4)
    if bar < 0.03 then
      return { 250, 250, 250, 255 }
    elseif ring < 0.04 then
      return { 250, 220, 80, 200 }
    end
    return { 0, 0, 0, 0 }
  end)
end

-- Thought balloons 0-9 in index order 283, 291, 282, 284, 285, ..., 290.
local balloons = { 283, 291, 282, 284, 285, 286, 287, 288, 289, 290 }
for index = 0, 9 do
  makers["SURFACE " .. balloons[index + 1]] = function()
    return picture(128, 128, function(u, v) return balloon(u, v, index) end)
  end
end

makers["SURFACE 224"] = function()
  -- The interface skin: pale ash with a straight grain.
  return picture(256, 256, function(u, v)
    return show(wood(u, v, { 214, 196, 160 }, { 160, 136, 100 }, 11))
  end)
end
makers["SURFACE 259"] = function()
  -- The parrot cage: brass bars and rings over a dim teal backing (opaque: a JPEG keeps no exact
  -- black, so the picture leaves nothing to key).
  return picture(256, 256, function(u, v)
    local bar = abs(((u * 16) % 1) - 0.5) < 0.12
    local ring = abs(((v * 4) % 1) - 0.5) < 0.05
    if bar or ring then
      local shade = bar and (1 - abs(((u * 16) % 1) - 0.5) * 4) or 0.8
      return show(scale({ 210, 170, 80 }, 0.6 + 0.5 * shade))
    end
    return show(scale({ 40, 74, 80 }, 0.8 + 0.3 * fbm(u * 8, v * 8, 8, 2)))
  end)
end

makers["PNG 301"] = screenPanel({ 60, 70, 90 }, function(u, v)
  -- A list of save slots.
  local row = (v - 0.18) / 0.16
  if row >= 0 and row < 4 and (row % 1) < 0.7 and u > 0.14 and u < 0.86 then
    return { 200, 196, 180 }
  end
end)
makers["PNG 302"] = screenPanel({ 70, 90, 70 }, function(u, v)
  -- A puzzle piece.
  if (abs(u - 0.5) < 0.2 and abs(v - 0.55) < 0.2) or circle(u, v, 0.5, 0.32, 0.08) < 0 or circle(u, v, 0.73, 0.55, 0.08) < 0 then
    return { 230, 190, 80 }
  end
end)
makers["PNG 303"] = screenPanel({ 80, 80, 96 }, function(u, v)
  -- Three sliders.
  for i = 0, 2 do
    local y = 0.3 + i * 0.2
    local knob = 0.3 + i * 0.18
    if circle(u, v, knob, y, 0.045) < 0 then
      return GOLD
    end
    if abs(v - y) < 0.012 and u > 0.18 and u < 0.82 then
      return { 210, 210, 210 }
    end
  end
end)

-- Bitmaps (type 2).
makers["2 133"] = function()
  return picture(64, 64, function(u, v)
    return show(scale({ 250, 244, 220 }, 0.88 + 0.12 * fbm(u * 4, v * 4, 4, 3)))
  end)
end
makers["2 164"] = function()
  return picture(128, 128, function(u, v)
    local d = roundRect(u, v, 0.5, 0.5, 0.47, 0.47, 0.18)
    if d > 0 then
      return CLEAR
    end
    return show(d > -0.02 and { 90, 90, 110 } or { 252, 250, 240 })
  end)
end
-- The checkpoint manager's key picture has no drawing user yet: a small key.
makers["2 141"] = function()
  return picture(16, 16, function(u, v)
    return keyShape(u, v) and show(GOLD) or CLEAR
  end)
end
-- Two three-frame animations: a domino toppling, a star swelling.
for frame = 0, 2 do
  makers["2 " .. (154 + frame)] = function()
    return picture(64, 64, function(u, v)
      local tilt = frame * 0.45
      local lx, ly = u - 0.5, v - 0.92
      local rx = lx * cos(tilt) + ly * sin(tilt)
      local ry = -lx * sin(tilt) + ly * cos(tilt)
      if abs(rx) < 0.1 and ry > -0.8 and ry < 0 then
        return show(abs(rx) > 0.08 and PIP or IVORY)
      end
      return CLEAR
    end)
  end
  makers["2 " .. (157 + frame)] = function()
    return picture(64, 64, function(u, v)
      if star(u, v, 0.5, 0.5, 0.25 + 0.1 * frame) then
        return show(mix(GOLD, { 255, 250, 200 }, frame / 2))
      end
      return CLEAR
    end)
  end
end
makers["2 160"] = function()
  -- The pop-up menu's body: a dark rounded plate.
  return picture(128, 128, function(u, v) return panel(u, v, { 40, 46, 64 }) end)
end
makers["2 161"] = function()
  -- The pop-up menu's highlight bar.
  return picture(128, 32, function(u, v)
    local d = roundRect(u, v, 0.5, 0.5, 0.48, 0.4, 0.1)
    if d > 0 then
      return CLEAR
    end
    return show(mix({ 250, 210, 100 }, { 200, 130, 40 }, v))
  end)
end
makers["2 172"] = function()
  -- Default rope: twisted strands along u.
  return picture(64, 64, function(u, v)
    local s = sin((u * 4 + v * 2) * pi * 2) * 0.5 + 0.5
    return show(scale({ 200, 170, 110 }, 0.55 + 0.45 * s))
  end)
end
makers["2 174"] = function() return picture(256, 256, hudSheet) end
makers["2 216"] = function()
  -- The heads-up display's frame: a bar with rounded ends.
  return picture(256, 64, function(u, v)
    local d = roundRect(u, v, 0.5, 0.5, 0.49, 0.42, 0.1)
    if d > 0 then
      return CLEAR
    end
    return show(d > -0.03 and PANEL_EDGE or scale(PANEL, 1.2 - 0.6 * v))
  end)
end
makers["2 185"] = function()
  -- The button face: a bevelled tile (light top-left edge, dark bottom-right).
  return picture(64, 64, function(u, v)
    local e = min(u, v, 1 - u, 1 - v)
    if e < 0.08 then
      return show((u + v < 1) and { 150, 170, 210 } or { 40, 50, 80 })
    end
    return show(scale({ 80, 100, 150 }, 1.1 - 0.3 * v))
  end)
end
makers["2 276"] = makers["SURFACE 278"]
makers["2 189"] = function()
  -- The camera slider's frame: a groove with end stops.
  return picture(128, 32, function(u, v)
    if roundRect(u, v, 0.5, 0.5, 0.48, 0.35, 0.1) > 0 then
      return CLEAR
    end
    if abs(v - 0.5) < 0.1 and u > 0.08 and u < 0.92 then
      return show({ 30, 30, 40 })
    end
    return show(scale({ 150, 150, 160 }, 1.1 - 0.4 * v))
  end)
end
makers["2 190"] = function()
  return picture(256, 256, function(u, v) return panel(u, v, { 52, 64, 90 }) end)
end
makers["2 203"] = function()
  -- The time icon: a clock.
  return picture(64, 64, function(u, v)
    local d = circle(u, v, 0.5, 0.5, 0.44)
    if d > 0 then
      return CLEAR
    end
    if d > -0.06 then
      return show(GOLD)
    end
    if segment(u, v, 0.5, 0.5, 0.5, 0.2) < 0.035 or segment(u, v, 0.5, 0.5, 0.72, 0.55) < 0.035 then
      return show({ 40, 40, 50 })
    end
    return show({ 246, 244, 236 })
  end)
end
makers["2 204"] = function()
  -- The inventory domino: an upright domino with one pip in each half.
  return picture(64, 64, function(u, v)
    local d = roundRect(u, v, 0.5, 0.5, 0.22, 0.46, 0.06)
    if d > 0 then
      return CLEAR
    end
    if abs(v - 0.5) < 0.015 or circle(u, v, 0.5, 0.27, 0.06) < 0 or circle(u, v, 0.5, 0.73, 0.06) < 0 then
      return show(PIP)
    end
    return show(d > -0.03 and scale(IVORY, 0.8) or IVORY)
  end)
end
-- Loaded by the screens but never drawn: a small plain tile.
makers["2 205"] = function()
  return picture(16, 16, function() return show({ 120, 120, 130 }) end)
end
makers["2 220"] = function()
  -- The radial gradient: white at the centre, black at the rim.
  return picture(128, 128, function(u, v)
    local t = clamp(1 - sqrt((u - 0.5) ^ 2 + (v - 0.5) ^ 2) * 2.04, 0, 1)
    return { 255 * t, 255 * t, 255 * t }
  end)
end
makers["2 222"] = function()
  -- The win banner (4:1): a ribbon with stars at both ends and its words between them.
  local p = picture(512, 128, function(u, v)
    local d = roundRect(u, v, 0.5, 0.5, 0.47, 0.38, 0.15)
    if d > 0 then
      return CLEAR
    end
    if star(u * 4, v, 0.4, 0.5, 0.32) or star(u * 4, v, 3.6, 0.5, 0.32) then
      return show(GOLD)
    end
    if d > -0.03 then
      return show(PANEL_EDGE)
    end
    return show(mix({ 200, 40, 40 }, { 120, 20, 30 }, v))
  end)
  p.labels = {
    { text = "Puzzle Solved!", face = "DejaVuSans-Bold.ttf", size = 36, x = 112, y = 78, colour = { 90, 20, 20 } },
    { text = "Puzzle Solved!", face = "DejaVuSans-Bold.ttf", size = 36, x = 110, y = 76, colour = GOLD },
  }
  return p
end
local function corner(face)
  -- A window corner: the top-left quarter of a rounded frame.
  return function()
    return picture(32, 32, function(u, v)
      local d = circle(u, v, 1, 1, 0.95)
      if d > 0 then
        return CLEAR
      end
      return show(d > -0.15 and PANEL_EDGE or face)
    end)
  end
end
makers["2 273"] = corner({ 250, 248, 226 })
makers["2 274"] = corner({ 52, 64, 90 })

local make = makers[key]
if not make then
  error("no picture for " .. key)
end
return make()
