-- Definition checks of the solid physics: what every FEM physics shares.
dofile(':/Orva_FemRun/pluginScripts.lua')

function CheckSolidFemPhysicsAttributes(physDef)
  CheckFemPhysics(physDef)
end
