-- Menu "AchieveMenu": the row of buttons under the achievements.
-- Entries are drawn with a dark shadow under white (active) or grey text.

function OnInit(menu)
  menu:SetMenuSelectionPivot(-0.5, -0.9, 0)
  menu:SetMenuSelectionDelta(0.5, 0, 0)
  menu:SetMenuSelectionDims(0.5, 0.12, 0)
  menu:AddMenuSelection(1, "< Prev")
  menu:AddMenuSelection(2, "Exit")
  menu:AddMenuSelection(3, "Next >")
end

function OnRenderVisual(menu, visual)
  if visual:GetID() == 1 then
    menu:gfxDrawRectanglef(visual:GetX1(), visual:GetY1(), visual:GetX2(), visual:GetY2(), visual:GetZ())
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
    menu:Execute("prev")
  elseif id == 2 then
    menu:Execute("retire")
  elseif id == 3 then
    menu:Execute("next")
  end
end
