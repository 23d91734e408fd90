-- The top of a marble run: a start track piece raised on a post, with its marble.
template{name = "Marble Run Start", category = "Tracks",
         summary = "The top of a marble run: a marble held on a raised start track."}

block{name = "Start Post", at = {0, 0, -2}, size = {2, 6, 2}}
track_start{name = "Start Track", at = {0, 6, 0}, properties = {Length = 10}}
-- The marble is a moving body that rolls as a solid ball does, waiting in the start piece's bowl.
sphere{name = "Marble", at = {3.8, 7.3, 0}, inertia = "solid",
       properties = {Radius = 0.6, Iterations = 10, Instance = "Interactive", Mass = 0.01}}
