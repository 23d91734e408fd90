-- The "Empty Floor" starting set (Data/Templates/Basic): one wide floor, a checkpoint and an
-- overhead camera.
level{name = "Empty Floor", author = "Tumblix Editor", comments = "An empty floor to build on."}

floor{name = "Floor", size = {200, 200}, material = "wood_floor"}

checkpoint{key = "A", eye = {0, 50, -80}, look = {0, 0, 0}}
overhead{eye = {0, 110, 0}, look = {0, 0, 1}}
