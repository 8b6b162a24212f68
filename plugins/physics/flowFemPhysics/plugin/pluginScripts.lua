-- Definition checks of the flow physics: what every FEM physics shares,
-- then the result options of the hydraulic physics.
dofile(':/Orva_FemRun/pluginScripts.lua')

local resultModes = { none = true, node = true, gauss = true, both = true }
local invalidMode = {
  velocityMode = "Invalid physics option 'velocityMode'. Expected values are: 'none', 'node', 'gauss' or 'both'. " ..
                 "Option will be set to 'gauss'.",
  flowMode = "Invalid physics option 'flowMode'. Expected values are: 'none', 'node', 'gauss' or 'both'. " ..
             "Option will be set to 'gauss'.",
}

function CheckFlowFemPhysicsAttributes(physDef)
  CheckFemPhysics(physDef)
  for _, option in ipairs({ 'velocityMode', 'flowMode' }) do
    local mode = physDef[option]
    if mode ~= nil and not resultModes[mode] then
      warn(tr(invalidMode[option]))
      physDef[option] = 'gauss'
    end
  end
end
