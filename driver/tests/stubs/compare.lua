-- Stand-in for the core bindings' comparison script: marks that it ran.
compareLoaded = true
