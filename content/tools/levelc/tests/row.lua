-- The compiler's test level: a floor, a row of dominoes, a checkpoint, a toy, a hint and a
-- script, with the run it expects.
level{
  name = "Compiler Row",
  author = "Level compiler tests",
  comments = "Twelve dominoes in a row on a felt table.",
  properties = {LoseGameTimer = 8, DominoMaterialOverride = ""},
  tokens = {{20, 3}, {40, 1}},
}

floor{name = "Table", at = {0, 0, 20}, size = {40, 60}, material = "felt_green"}
block{name = "Step", at = {12, 0, 5}, size = {6, 2, 6}, material = "wood_table",
      properties = {SummaryInfo = "A low step", ViewOnly = true}}

group{name = "Row", properties = {JournalName = "The first row"}}
for i = 1, 12 do
  local neighbours = {}
  if i > 1 then neighbours[#neighbours + 1] = "D" .. (i - 1) end
  if i < 12 then neighbours[#neighbours + 1] = "D" .. (i + 1) end
  domino{name = "D" .. i, at = {0, 0, 3.5 * i}, group = "Row", neighbours = neighbours}
end

box{name = "Crate", at = {-10, 1, 10}, turn = 30, material = "cork",
    properties = {Proj1 = {1, 0, 0}, Proj2 = {0, 0, 1}, Up = {0, 1, 0}, Width = 2, Length = 2, Height = 2,
                  CollisionSound = "Wood"}}

checkpoint{key = "A", eye = {30, 25, -10}, look = {0, 0, 20}, properties = {RescueCam = 1}}
hint{name = "Push here", text = "Push the first domino.", eye = {5, 8, -5}, look = {0, 2, 3.5}}

toy{name = "Spare domino", quantity = 2, summary = "One more domino"}

script{name = "Start", text = "function OnSimulationBegin() end"}
script{name = "Watch", on = "Crate", text = "local seen = 0"}

solution{
  settle = 0.5,
  limit = 20,
  pushes = 1,
  actions = {
    {action = "place", time = 0, item = "Spare domino", at = {0, 0, 49}},
    {action = "move", time = 0.25, object = "Crate", at = {-12, 1, 10}},
    {action = "turn", time = 0.5, object = "Crate", at = {-12, 1, 10}, turn = 90},
    {action = "push", time = 1, object = "D1", direction = {0, 0, 1}},
  },
  order = {"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D10", "D11", "D12"},
}
