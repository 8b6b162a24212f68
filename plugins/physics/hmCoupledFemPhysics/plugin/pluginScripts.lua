-- Definition checks of the private attributes of a coupled hydro-mechanical
-- physics: what every FEM physics shares; a missing or invalid required
-- field raises an error through error().
dofile(':/Orva_FemRun/pluginScripts.lua')

function CheckHmCoupledFemPhysicsAttributes(physDef)
  CheckFemPhysics(physDef)
end
