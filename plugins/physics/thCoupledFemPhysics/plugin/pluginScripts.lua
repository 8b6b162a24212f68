-- Definition checks of the thermo-hydraulic physics: what every FEM physics shares.
dofile(':/Orva_FemRun/pluginScripts.lua')

function CheckThCoupledFemPhysicsAttributes(physDef)
  CheckFemPhysics(physDef)
end
