// Game runtime; see the files beside this one.
