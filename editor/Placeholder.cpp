// Editor model; see the files beside this one.
