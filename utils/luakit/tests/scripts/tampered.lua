verifiee = true
