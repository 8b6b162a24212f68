-- Definition checks of the thermo-mechanical physics: what every FEM physics shares.
dofile(':/Orva_FemRun/pluginScripts.lua')

function CheckTmCoupledFemPhysicsAttributes(physDef)
  CheckFemPhysics(physDef)
end
