-- A plank on a pivot: weight on one end lifts the other, which tips the domino beside it.
template{name = "Seesaw", category = "Levers",
         summary = "A plank on a pivot: weight on one end lifts the other and tips the domino beside it."}

block{name = "Fulcrum", at = {0, 0, 0}, size = {2, 2, 2}}
block{name = "Lever", at = {0, 2, 0}, size = {2.5, 0.4, 14}}
joint{name = "Lever Pivot", kind = "hinge", parent = "Fulcrum", child = "Lever", pivot = {0, 2, 0}, axis = {1, 0, 0}}
domino{name = "Tip Domino", at = {0, 0, 9}}
