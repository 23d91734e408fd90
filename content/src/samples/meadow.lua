-- The "Meadow" starting set (Data/Templates/Outdoor): a grass field under the sky "CLOUDY_N.JPG"
-- of the standard pack, with a checkpoint and an overhead camera. The sky is the sphere the
-- editor's Add Sky makes: "Sky", radius 1000, 20 iterations, scenic, its normals flipped, not
-- tiled, self-lit, turning slowly through its script "Script1".
level{name = "Meadow", author = "Tumblix Editor", comments = "An open meadow under a cloudy sky."}

floor{name = "Meadow", size = {300, 300}, material = "felt_green"}

-- Script1, as Add Sky writes it: CR LF line ends, the first three lines ending in one blank, the
-- body lines indented by a tab.
local skyScript = "function OnSimulationBegin(world_object) \r\n"
  .. "\tworld_object:SetExecuteActionLoopFlag(1); \r\n"
  .. "end \r\n"
  .. "\r\n"
  .. "function OnAction(world_object, dt)\r\n"
  .. "\tlocal m = { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1 };\r\n"
  .. "\tMatBuildByRotation(0,1,0, dt * 0.01, m);\r\n"
  .. "\tworld_object:Transform(m,0);\r\n"
  .. "end\r\n"

sphere{
  name = "Sky",
  material = "CLOUDY_N.JPG",
  properties = {Radius = 1000, Iterations = 20, Instance = "Scenic", FlipNormals = true, AllowTiling = false,
                SelfIlluminate = true},
  scripts = {{name = "Script1", text = skyScript}},
}

checkpoint{key = "A", eye = {0, 30, -90}, look = {0, 0, 0}}
overhead{eye = {0, 120, 0}, look = {0, 0, 1}}
