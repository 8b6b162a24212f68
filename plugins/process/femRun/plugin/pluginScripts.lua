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

-- User materials: the metadataMap of a user-material PluginData section.

local comparisons = { eq = true, neq = true, lt = true, lte = true, gt = true, gte = true }
local existence = { exists = true, not_exists = true }
local interpolationTypes = { nn = true, idw = true, mls = true, shape = true, lshape = true, no = true }

local function isDimWord(text)
  return text == 'd' or text == 'd2' or text == 'n' or text == 's'
end

local function isSimpleDim(text)
  local n = tonumber(text)
  if n then return n >= 1 end
  return isDimWord(text)
end

local function validDim(dim)
  if type(dim) == 'number' then
    return dim >= 1
  end
  if type(dim) ~= 'string' then
    return false
  end
  if isSimpleDim(dim) then
    return true
  end
  local a, b = dim:match('^%s*([nd%d]+)%s*x%s*([nd%d]+)%s*$')
  return a ~= nil and isSimpleDim(a) and isSimpleDim(b)
end

local function validRequired(r)
  if type(r) == 'boolean' then
    return true
  end
  if type(r) ~= 'table' then
    return false
  end
  if type(r[1]) == 'table' and type(r[3]) == 'table' and type(r[2]) == 'string'
     and (r[2]:lower() == 'or' or r[2]:lower() == 'and') then
    return validRequired(r[1]) and validRequired(r[3])
  end
  local source = r[1]
  if source == 'dimension' then
    return type(r[2]) == 'string' and comparisons[r[2]:lower()] ~= nil and tonumber(r[3]) ~= nil
  end
  if source ~= 'attributes' and source ~= 'properties' and source ~= 'stateVars' then
    return false
  end
  if type(r[2]) ~= 'string' or type(r[3]) ~= 'string' then
    return false
  end
  local op = r[3]:lower()
  if source == 'attributes' then
    return (comparisons[op] or existence[op]) ~= nil and r[4] ~= nil
  end
  return existence[op] ~= nil
end

-- Checks one table of the map; returns the number of saved entries.
local function checkMetadataTable(map, key)
  local tab = map[key]
  if tab == nil then
    return 0
  end
  if type(tab) ~= 'table' then
    error(tr('Unexpected type for metadata map field %1. Expecting a table.'):str(key))
  end
  local seen, saved = {}, 0
  for i, t in ipairs(tab) do
    if type(t) ~= 'table' then
      error(tr('Unexpected type for entry %1 of the metadata map %2 table. Expecting a table.'):int(i):str(key))
    end
    local id = t.id
    if type(id) ~= 'string' or seen[id] then
      error(tr('Missing id or id not unique for entry %1 of the metadata map %2 table.'):int(i):str(key))
    end
    local function fail(what)
      error(tr('Invalid value for metadata map %1 table, id %2: ' .. what):strs(key, id))
    end
    if t.unit ~= nil then
      OrvaWarnOnUnknownUnit(t.unit, key, id)
    end
    if t.dim ~= nil then
      local dims = type(t.dim) == 'table' and t.dim or { t.dim }
      for _, dim in ipairs(dims) do
        if not validDim(dim) then fail('Invalid dimension.') end
      end
    end
    if t.required ~= nil and not validRequired(t.required) then
      fail('Invalid required field.')
    end
    if t.functions ~= nil and type(t.functions) ~= 'boolean' then
      fail('Invalid type for the functions field.')
    end
    if t.history ~= nil then
      if tonumber(t.history) == nil or tonumber(t.history) < -1 then fail('Invalid history value.') end
      if key == 'properties' then
        warn(tr('The history field is not necessary for property metadata map definitions. The field will be ignored.'))
        t.history = nil
      end
    end
    if t.format ~= nil then
      if type(t.format) ~= 'string' then fail('Invalid format value.') end
      if key == 'properties' then
        warn(tr('The format field is not necessary for property metadata map definitions. The field will be ignored.'))
        t.format = nil
      end
    end
    if t.refid ~= nil then
      -- An entry may name itself; it then stays without an accessor.
      if not seen[t.refid] and t.refid ~= id then
        fail('The history refid field references an unknown id.')
      end
      if tonumber(t.state) == nil or tonumber(t.state) < 0 then
        fail('Invalid or missing state value.')
      end
    end
    if key == 'nodeAttributes' then
      OrvaCheckOptionalFields(t, 'interpType', 'metadata map', 'string')
      if t.interpType ~= nil then
        local kind = t.interpType:lower()
        if not interpolationTypes[kind] then
          error(tr('Invalid value for metadata map %1 table, id %2. Unknown interpolation type.'):strs(key, id))
        end
        local p = t.interpParam
        if p ~= nil then
          local ok = type(p) == 'number'
          if ok and kind == 'nn' then ok = p == math.floor(p) and p >= 1 and p <= 10 end
          if ok and kind == 'idw' then ok = p >= 1.0 and p <= 10.0 end
          if not ok then
            error(tr('Invalid value for metadata map %1 table, id %2. Interpolation parameter is not valid.'):strs(key, id))
          end
        end
      end
    end
    if key == 'gaussAttributes' and t.saved then
      saved = saved + 1
    end
    seen[id] = true
  end
  return saved
end

local function checkMetadataMap(map)
  if map == nil then
    error(tr('Missing metadata map.'))
  end
  if map.properties == nil and map.nodeAttributes == nil and map.gaussAttributes == nil then
    error(tr('Invalid metadata map. Missing the properties, nodeAttributes and/or gaussAttributes table'))
  end
  checkMetadataTable(map, 'properties')
  checkMetadataTable(map, 'nodeAttributes')
  local saved = checkMetadataTable(map, 'gaussAttributes')
  if saved > 0 and (map.savedGaussAttributesPrefix == nil or map.savedGaussAttributesPrefix == '') then
    error(tr('Invalid metadata map. The gaussAttributes table contains saved attributes but the savedGaussAttributesPrefix value was not filled.'))
  end
end

function CheckFemUserMaterial(matDef)
  checkMetadataMap(matDef.metadataMap)
end
