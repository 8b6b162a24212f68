-- Definition checks shared by every FEM physics. Physics plugins call
-- Orva.FemRunPlugin.CheckFemPhysics(physDef) before their own checks.

local function checkOptionalTable(physDef, key)
  local value = physDef[key]
  if value ~= nil and type(value) ~= 'table' then
    error(tr('Invalid physical method field type (%1). Expected table got %2'):strs(key, type(value)))
  end
  return value
end

local function checkIdList(physDef, key, list, kind)
  local ids = checkOptionalTable(physDef, key)
  if ids == nil then
    return
  end
  for _, id in ipairs(ids) do
    if not OrvaFindObjectInList(list or {}, id, 'id') then
      error(tr('Physical method \'%1\' references an unknown ' .. kind .. ' (\'%2\')'):strs(physDef.id, tostring(id)))
    end
  end
end

function CheckFemPhysics(physDef)
  local id = physDef.id
  if physDef.type ~= 'fem' then
    error(tr('Physical method \'%1\' is not a \'fem\' physics. Expecting type attribute to be equal to \'fem\'.'):str(id))
  end

  OrvaCheckRequiredFields(physDef, 'mesh', 'physics', 'string')
  if not OrvaFindObjectInList(Orva.MeshList or {}, physDef.mesh, 'id') then
    error(tr('Physical method \'%1\' references an unknown mesh (\'%2\')'):strs(id, physDef.mesh))
  end

  local groups = checkOptionalTable(physDef, 'elementGroups')
  if groups ~= nil and groups.disjoint and type(groups.disjoint) ~= 'boolean' then
    error(tr('Invalid physical method field type (elementGroups.disjoint). Expected a boolean value'))
  end

  for _, key in ipairs({ 'stateVars', 'properties', 'nodeAttributes', 'gaussAttributes' }) do
    checkOptionalTable(physDef, key)
  end

  local ruleSet = physDef.ruleSet
  if ruleSet ~= nil and (type(ruleSet) ~= 'number' or ruleSet < 1) then
    error(tr('Invalid physical method field type (ruleSet). Expected a number greater than 0'))
  end

  checkIdList(physDef, 'boundaryConditions', Orva.BoundaryConditionsList, 'boundary condition')
  checkIdList(physDef, 'contactConditions', Orva.ContactBoundaryConditionsList, 'contact boundary condition')

  local loads = checkOptionalTable(physDef, 'externalLoads')
  local regions = checkOptionalTable(physDef, 'externalLoadRegions')
  if regions ~= nil then
    for key in pairs(regions) do
      if loads == nil or not loads[key] then
        warn(tr('Invalid field %1 in externalLoadRegions table (missing pair in externalLoads). Field will be ignored.'):str(tostring(key)))
      end
    end
  end

  local set = physDef.discontinuitySet
  if set ~= nil then
    if type(set) ~= 'string' then
      error(tr('Invalid physical method field type (discontinuitySet). Expected string got %1'):str(type(set)))
    end
    if not OrvaFindObjectInList(Orva.DiscontinuitySetList or {}, set, 'id') then
      error(tr('Physical method \'%1\' references an unknown discontinuity set (\'%2\')'):strs(id, set))
    end
  end
end
