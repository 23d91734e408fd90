-- The menu room: a study under the main menu. The menu screens fly the camera between its
-- checkpoints by key letter and draw their own things at fixed places in it, so the furniture and
-- the views stand exactly where those screens look:
--   'A' the room (the unlock items on the rug at (91, -67), (72, -73), (79, -81), Pimento on the
--       globe's perch "World");
--   'B' the cork board of saved games on the partition, facing -x at x = 114.5 (cards at x = 114,
--       y 528..590, z 16..92; the picker's hit areas assume this view at a 4:3 picture);
--   'C' the trophy shelf (achievements);
--   'D'..'I' one credit panel each, on the east wall;
--   'J' the table of the nine level boxes (top at y = 537, boxes at x 136..184, z 171..211);
--   'K' the desk mat under the list of further saved games (y 528.5 over a mat at 528.3);
--   'L' the bookshelf of custom puzzles.
-- Everything stands on the floor at y = 527.35 and is fixed: idle, nothing moves.
level{
  name = "Main Menu",
  author = "Ostrane",
  comments = "The room the main menu floats over.",
}

local FLOOR = 527.35

-- The room: floor and four walls (x 0..240, z -130..240).
sky{material = "morning"}
floor{name = "Floor", at = {120, FLOOR, 55}, size = {240, 370}, material = "wood_floor"}
block{name = "South Wall", at = {120, FLOOR, -129}, size = {240, 90, 2}, material = "wood_plank"}
block{name = "North Wall", at = {120, FLOOR, 239}, size = {240, 90, 2}, material = "wood_plank"}
block{name = "West Wall", at = {1, FLOOR, 55}, size = {2, 90, 366}, material = "wood_plank"}
block{name = "East Wall", at = {239, FLOOR, 55}, size = {2, 90, 366}, material = "wood_plank"}

-- 'A': the rug the earned machines stand on, and the lead parrot's globe.
floor{name = "Rug", at = {80, FLOOR + 0.02, -73}, size = {44, 34}, material = "carpet_blue"}
-- The perch is a stand 40 high with two bars; Pimento's seat on it is 19.5 above its middle.
block{name = "Globe Stand", at = {99, FLOOR, -40}, size = {5, 10, 5}, material = "wood_table"}
block{name = "Globe", at = {99, FLOOR + 10, -40}, size = {9, 9, 9}, material = "metal_copper"}
perch{name = "World", at = {110, FLOOR, -48},
      properties = {UpperWidth = 12, LowerWidth = 16, Height = 40, ViewOnly = true}}
parrot{name = "Pimento", at = {100, FLOOR, -58}, turn = 200}

-- 'B': the partition with the cork board of saved games on its -x face.
block{name = "Partition", at = {116.75, FLOOR, 54}, size = {2.5, 72, 100}, material = "wood_plank"}
block{name = "Card Board", at = {115, FLOOR, 54}, size = {1, 68, 88}, material = "cork"}

-- 'K': the desk mat the list of further saved games lies on.
block{name = "Desk Mat", at = {82, FLOOR, 27}, size = {52, 0.95, 62}, material = "felt_green"}

-- 'C': the trophy shelf on the west wall.
block{name = "Trophy Shelf", at = {7, FLOOR, -35}, size = {10, 40, 34}, material = "wood_table"}
for i, z in ipairs({-46, -35, -24}) do
  block{name = "Trophy " .. i, at = {9, FLOOR + 40, z}, size = {3, 4 + 2 * i, 3}, material = "metal_copper"}
end

-- 'L': the bookshelf of custom puzzles on the west wall.
block{name = "Bookshelf", at = {7, FLOOR, 145}, size = {10, 48, 44}, material = "wood_table"}
for row = 1, 3 do
  block{name = "Books " .. row, at = {10, FLOOR + 4 + 14 * (row - 1), 145}, size = {3, 9, 38}, material = "paper"}
end

-- 'J': the low table the level boxes stand on.
block{name = "Table Top", at = {160, 535.5, 191}, size = {72, 1.5, 62}, material = "wood_table"}
for i, corner in ipairs({{127, 163}, {193, 163}, {127, 219}, {193, 219}}) do
  block{name = "Table Leg " .. i, at = {corner[1], FLOOR, corner[2]}, size = {3, 535.5 - FLOOR, 3},
        material = "wood_table"}
end

-- 'D'..'I': the credit panels on the east wall, each the picture once over its face.
material{name = "credits_title", picture = 41}
material{name = "credits_team", picture = 42}
material{name = "credits_libraries", picture = 43}
material{name = "credits_fonts", picture = 44}
material{name = "credits_thanks", picture = 45}
local PANEL_Y, PANEL_X, PANEL_EYE_X = 546, 237, 202
local panels = {
  {"D", "credits_title", -90},
  {"E", "credits_team", -50},
  {"F", "credits_libraries", -10},
  {"G", "credits_fonts", 30},
  {"H", "demostill1", 70},
  {"I", "credits_thanks", 110},
}
for _, panel in ipairs(panels) do
  local key, picture, z = panel[1], panel[2], panel[3]
  block{name = "Credit Panel " .. key, at = {PANEL_X, PANEL_Y, z}, size = {1, 12, 24}, material = picture,
        fit = true}
  checkpoint{key = key, eye = {PANEL_EYE_X, PANEL_Y + 6, z}, look = {PANEL_X, PANEL_Y + 6, z}}
end

-- The views.
checkpoint{key = "A", eye = {46, 580, -126}, look = {90, 540, -60}}
-- Square on to the board, 88.5 away: at a 4:3 picture the cards' centres fall on the picker's hit
-- areas ((s mod 4) * 0.41 - 0.53, 0.59 - (s div 4) * 0.6).
checkpoint{key = "B", eye = {25.5, 559.37, 49.85}, look = {114, 559.37, 49.85}}
checkpoint{key = "C", eye = {62, 558, -35}, look = {6, 550, -35}}
checkpoint{key = "J", eye = {160, 600, 128}, look = {160, 537, 191}}
-- Almost straight down on the mat, the room's +x up the picture: the back card lands on the
-- picker's "back" spot (-0.8, 0.47), the list's page line by its arrows at the top right.
checkpoint{key = "K", eye = {80.9, 584.8, 30.4}, look = {86.5, 528.5, 30.4}}
checkpoint{key = "L", eye = {60, 555, 145}, look = {8, 550, 145}}

light{at = {120, 610, 55}}
light{at = {60, 600, -80}}
light{at = {180, 600, 180}}
