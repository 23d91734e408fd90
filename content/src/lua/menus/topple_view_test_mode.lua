-- Menu "ToppleViewMenu": the pause menu while the dominoes topple in test mode.
-- Entries are drawn with a dark shadow under white (active) or grey text.

function OnInit(menu)
  menu:AddMenuVisual(1, -0.5, 0.2, 0.5, 0.9, 0)
  menu:SetMenuSelectionPivot(0, 0, 0)
  menu:SetMenuSelectionDelta(0, -0.13, 0)
  menu:SetMenuSelectionDims(0.5, 0.12, 0)
  menu:AddMenuSelection(1, "Resume Game")
  menu:AddMenuSelection(8, "Load State")
  menu:AddMenuSelection(4, "Submit Feedback")
  menu:AddMenuSelection(5, "Quit Game")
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
  menu:gfxPrintf(x, y, z + 0.5, selection:GetText())
end

function OnChooseSelection(menu, selection)
  local id = selection:GetID()
  if id == 1 then
    menu:Execute("upmenu")
  elseif id == 2 then
    menu:Execute("loadgame")
  elseif id == 3 then
    menu:ChangeActiveMenu("ConfirmYesNoMenu")
  elseif id == 4 then
    menu:Execute("submit")
  elseif id == 5 then
    menu:Execute("retire")
  elseif id == 6 then
    menu:Execute("tryagain")
  elseif id == 7 then
    menu:Execute("options")
  elseif id == 8 then
    menu:Execute("loadstate")
  end
end

function OnChooseChildSelection(menu, selection, child)
  local id = selection:GetID()
  local childId = child:GetID()
  if id == 3 then
    if childId == 1 then
      menu:Execute("restart")
    end
  end
end
