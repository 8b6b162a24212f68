-- Definition checks of the heat physics: what every FEM physics shares, and
-- the heat flux mode, which only warns (the physics then computes Gauss values).
dofile(':/Orva_FemRun/pluginScripts.lua')

local fluxModes = { none = true, node = true, gauss = true, both = true }

function CheckHeatFemPhysicsAttributes(physDef)
  CheckFemPhysics(physDef)
  local mode = physDef.heatFluxMode
  if mode ~= nil and not fluxModes[mode] then
    warn(tr("Invalid physics option 'heatFluxMode'. Expected values are: 'none', 'node', 'gauss' or 'both'. " ..
            "Option will be set to 'gauss'."))
  end
end
