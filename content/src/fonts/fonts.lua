-- The bitmap fonts, rendered from the DejaVu faces by the font writer (tools/TxFontWriter.h):
-- white glyphs on black on a 512 x 512 sheet. The game's and the editor's fonts hold the 256
-- Latin-1 codes in a 16 x 16 grid of 32 x 32 cells (codes 32-126 and 160-255 drawn, the control
-- codes left empty); the OpenGL driver's default font keeps its 128 records in cells of 32 x 48
-- at the size its text layout was made for.

local fonts = {
  -- the menus, the heads-up display and the pop-up menus
  ["tumblemgr SURFACE 148"] = { face = "DejaVuSans.ttf", pixel_size = 24 },
  -- the help bubbles: smaller, several lines to a bubble
  ["tumblemgr SURFACE 105"] = { face = "DejaVuSans.ttf", pixel_size = 20 },
  -- the button captions: bold to read over the buttons' art
  ["tumblemgr SURFACE 186"] = { face = "DejaVuSans-Bold.ttf", pixel_size = 22 },
  -- the editor's view overlays and the physics viewport's labels: columns of figures line up
  ["editor MATERIAL 235"] = { face = "DejaVuSansMono.ttf", pixel_size = 20 },
  -- the default font of every render context
  ["zelogl SET 103"] = { face = "DejaVuSans.ttf", pixel_size = 28, glyphs = 128 },
}

local font = fonts[resource.module .. " " .. resource.type .. " " .. resource.id]
if not font then
  error("no font for " .. resource.module .. " " .. resource.type .. " " .. resource.id)
end
return font
