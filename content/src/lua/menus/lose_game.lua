-- Menu "LoseGameMenu": the menu after a lost puzzle.
-- Entries are drawn with a dark shadow under white (active) or grey text.

function OnInit(menu)
  menu:AddMenuVisual(1, -0.5, 0.2, 0.5, 0.9, 0)
  menu:AddMenuVisual(2, 0, 0.06, 0.5, 0.16, 0)
  menu:SetMenuSelectionPivot(0, -0.15, 0)
  menu:SetMenuSelectionDelta(0, -0.13, 0)
  menu:SetMenuSelectionDims(0.5, 0.12, 0)
  menu:AddMenuSelection(1, "Try Again")
  menu:AddMenuSelection(2, "Start Over")
  menu:AddMenuSelection(3, "Submit Feedback")
  menu:AddMenuSelection(5, "Load Game")
  menu:AddMenuSelection(6, "Level Select")
  menu:AddMenuSelection(4, "Main Menu")
end

function OnRenderVisual(menu, visual)
  if visual:GetID() == 1 then
    menu:gfxDrawRectanglef(visual:GetX1(), visual:GetY1(), visual:GetX2(), visual:GetY2(), visual:GetZ())
  elseif visual:GetID() == 2 then
    menu:gfxSetMaterialColorf(0, 1, 1, 1, 1)
    menu:gfxPrintf(visual:GetX1(), visual:GetY1(), visual:GetZ(), "Game Over")
  end
end

function OnRenderSelection(menu, selection, x, y, z)
  local active = menu:GetActiveSelection()
  local isActive = active ~= nil and active:GetID() == selection:GetID()
  local offset = 0.005
  if isActive then
    offset = 0.01
  end
  menu:gfxSetMaterialColorf(0, 0.1, 0.1, 0.1, 1)
  menu:gfxPrintf(x - offset, y - offset, z, selection:GetText())
  if isActive then
    menu:gfxSetMaterialColorf(0, 1, 1, 1, 1)
  else
    menu:gfxSetMaterialColorf(0, 0.5, 0.5, 0.5, 1)
  end
  menu:gfxPrintf(x, y, z, selection:GetText())
end

function OnChooseSelection(menu, selection)
  local id = selection:GetID()
  if id == 1 then
    menu:Execute("tryagain")
  elseif id == 2 then
    menu:Execute("startover")
  elseif id == 3 then
    menu:Execute("submit")
  elseif id == 4 then
    menu:Execute("retire")
  elseif id == 5 then
    menu:Execute("loadgame")
  elseif id == 6 then
    menu:Execute("levelselect")
  end
end
