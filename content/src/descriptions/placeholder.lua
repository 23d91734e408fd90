-- Stand-in for a resource whose own description has not been written yet: something of the
-- right kind and size that every loader accepts, recognisable on screen by its checker colours.
--
-- A description sees `resource` (module, type, id, kind, rules, parts as the catalogue gives
-- them) and `random` (random:int(a, b), random:float(), seeded from the resource's identity) and
-- returns what to make:
--   pictures   { width, height, colour = {r, g, b[, a]}, colour2 = {...}, cell = n }
--              or { width, height, pixel = function(x, y) return r, g, b, a end }
--   cursors    the same, with hot_x and hot_y
--   models     { parts = { { name = "...", size = {x, y, z}, offset = {x, y, z} }, ... } }
--   fonts      { face = "<file name of a TrueType face given to the generator>", pixel_size = n,
--                glyphs = 256 (Latin-1 grid, the default) or 128 (the driver's default layout) }
--   TEXT, HTML { text = "..." }

local kind = resource.kind
local rules = resource.rules

local function label()
  return resource.module .. " " .. resource.type .. " " .. resource.id
end

local function picture(defaultSide)
  local side = defaultSide
  local colour = { random:int(64, 255), random:int(64, 255), random:int(64, 255) }
  local colour2 = { colour[1] / 2, colour[2] / 2, colour[3] / 2 }
  return {
    width = tonumber(rules.width) or side,
    height = tonumber(rules.height) or side,
    colour = colour,
    colour2 = colour2,
    cell = 8,
  }
end

if kind == "TEXT" then
  return { text = "-- Placeholder script " .. label() .. "\nlocal placeholder = true\n" }
end

if kind == "HTML" then
  local lines = {
    "<html><head><title>Summary</title></head><body>",
    "<!-- Placeholder " .. label() .. " -->",
    "<h1><!-- Editor_Name --></h1>",
    "<p><!-- Editor_Author --></p><p><!-- Editor_Comments --></p>",
    "<p>Dominoes: <!-- Editor_Dominoes --> Shapes: <!-- Editor_Shapes --> Triangles: <!-- Editor_Triangles --></p>",
    "<table><!-- Editor_ShapeList_Begin --><tr><td><!-- Editor_Shape_Name --></td>"
      .. "<td><!-- Editor_Shape_Group --></td><td><!-- Editor_Shape_Triangles --></td></tr>"
      .. "<!-- Editor_ShapeList_End --></table>",
    "<table><!-- Editor_ShadowList_Begin --><tr><td><!-- Editor_ShadowShape_Name --></td>"
      .. "<td><!-- Editor_ShadowShape_CastID --></td><td><!-- Editor_ShadowShape_CaptureID --></td></tr>"
      .. "<!-- Editor_ShadowList_End --></table>",
    "</body></html>",
  }
  return { text = table.concat(lines, "\n") .. "\n" }
end

if kind == "model" or kind == "FBX" then
  local names = resource.parts
  if #names == 0 then
    names = { "Placeholder" }
  end
  local parts = {}
  for i, name in ipairs(names) do
    parts[i] = { name = name, size = { 1, 1, 1 }, offset = { (i - 1) * 1.5, 0, 0 } }
  end
  return { parts = parts }
end

if kind == "font" then
  -- The OpenGL driver's default font keeps the size its text layout was made for.
  if resource.module == "zelogl" then
    return { face = "DejaVuSans.ttf", pixel_size = 28, glyphs = 128 }
  end
  return { face = "DejaVuSans.ttf", pixel_size = 24 }
end

if kind == "CUR" then
  local shape = picture(32)
  shape.hot_x = 0
  shape.hot_y = 0
  return shape
end

return picture(64)
