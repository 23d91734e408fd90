-- A gate hinged on its post and the plate in front of it that opens it.
template{name = "Gate with Trigger", category = "Gates",
         summary = "A gate on a hinged post and the plate that opens it when something lands on it."}

block{name = "Gate Post", at = {-3, 0, 0}, size = {1, 6, 1}}
block{name = "Gate", at = {0, 0.5, 0}, size = {5, 5, 0.4}}
joint{name = "Gate Hinge", kind = "hinge", parent = "Gate Post", child = "Gate", pivot = {-2.5, 3, 0}, axis = {0, 1, 0}}
block{name = "Trigger Plate", at = {0, 0, -5}, size = {4, 0.2, 4}}
