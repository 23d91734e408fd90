-- The level checker's test level: a row of dominoes with a gap where the sixth would stand, and a
-- toy that fills it. The push alone stops at the gap; the solution places the toy first. The toy's
-- template is the spare domino at the end of the row (moved to the origin), which falls last.
level{
  name = "Checker Gap",
  author = "Level checker tests",
  comments = "Nine dominoes and a spare, with a gap a toy fills.",
}

floor{name = "Table", at = {0, 0, 20}, size = {40, 80}, material = "felt_green"}

-- The dominoes after the gap stand 1.5 further on: a falling domino slides on the table and
-- would leap a gap of only one missing domino.
for i = 1, 10 do
  if i ~= 6 then
    domino{name = "D" .. i, at = {0, 0, 3.5 * i + (i > 6 and 1.5 or 0)}}
  end
end

group{name = "Spare"}
domino{name = "Spare", at = {0, 0, 40}, group = "Spare"}
toy{name = "Spare domino", group = "Spare", quantity = 1, at = {0, 0, -40}, summary = "Fills the gap"}

solution{
  settle = 0.5,
  limit = 10,
  pushes = 1,
  actions = {
    {action = "place", time = 0, item = "Spare domino", at = {0, 0, 21.75}},
    {action = "push", time = 0.25, object = "D1", direction = {0, 0, 1}},
  },
  order = {"D1", "D2", "D3", "D4", "D5", "D7", "D8", "D9", "D10", "Spare"},
}
