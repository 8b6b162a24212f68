-- Definition checks of the solid physics: what every FEM physics shares.
dofile(':/Orva_FemRun/pluginScripts.lua')

function CheckSolidFemPhysicsAttributes(physDef)
  CheckFemPhysics(physDef)
end

local function checkOptionalFunction(pdDef, key, message)
  if pdDef[key] ~= nil and type(pdDef[key]) ~= 'function' then
    error(message:str(tostring(pdDef.id)))
  end
end

-- The keys of a user material: its metadata and the functions the material calls.
local userMaterialKeys = { 'id', 'typeName', 'description', 'metadataMap', 'constitutiveModel', 'isIsotropic',
                           'setInitialConditions', 'updateDeformationGradient', 'calcDerivedResults' }

-- A "MechanicalFemUserMaterial" block: the common metadata checks, then its
-- functions and flags.
function CheckSolidFemPhysicsPluginData(pdDef)
  assert(pdDef.typeName == 'MechanicalFemUserMaterial')
  CheckFemUserMaterial(pdDef)
  local id = tostring(pdDef.id)
  if type(pdDef.constitutiveModel) ~= 'function' then
    error(tr('Missing constitutive model function from the mechanical fem user material %1'):str(id))
  end
  if pdDef.isIsotropic ~= nil and type(pdDef.isIsotropic) ~= 'boolean' then
    error(tr('Invalid type for field isIsotropic from the mechanical fem user material %1'):str(id))
  end
  checkOptionalFunction(pdDef, 'setInitialConditions',
    tr('Invalid type for set initial conditions function from the mechanical fem user material %1'))
  checkOptionalFunction(pdDef, 'updateDeformationGradient',
    tr('Invalid type for update deformation gradient function from the mechanical fem user material %1'))
  checkOptionalFunction(pdDef, 'calcDerivedResults',
    tr('Invalid type for calc derived results function from the mechanical fem user material %1'))
  OrvaCheckKnownKeys(pdDef, OrvaSectionName('MechanicalFemUserMaterial', id), userMaterialKeys)
end
