-- A row of ten dominoes on a board, each falling into the next. Dominoes stand 3 apart: far
-- enough not to touch, near enough that each reaches the next (it is 5.01 high).
template{name = "Domino Row", category = "Dominoes",
         summary = "Ten dominoes in a straight row on a board: push the first and the row falls."}

block{name = "Row Board", at = {0, -0.2, 13.5}, size = {4, 0.2, 31}}
for i = 1, 10 do
  local neighbours = {}
  if i > 1 then neighbours[#neighbours + 1] = "Row Domino " .. (i - 1) end
  if i < 10 then neighbours[#neighbours + 1] = "Row Domino " .. (i + 1) end
  domino{name = "Row Domino " .. i, at = {0, 0, 3 * (i - 1)}, neighbours = neighbours}
end
