-- Checking helpers of the model-file language, shared by the section
-- functions and by the plugins' check scripts. Checks raise errors at level 1;
-- warnings go through warn.

dofile(':/OrvaLuaCore/compare.lua')
dofile(':/Orva/logUtils.lua')

local function names(fieldName)
  if type(fieldName) == 'table' then
    return fieldName
  end
  return { fieldName }
end

function OrvaCheckRequiredFields(obj, fieldName, objTypeName, requiredType)
  for _, name in ipairs(names(fieldName)) do
    local value = obj[name]
    if value == nil then
      error(tr('Missing required %1 field: %2'):strs(objTypeName, name))
    end
    if requiredType and type(value) ~= requiredType then
      error(tr('Invalid %1 field type (%2). Expected %3 got %4'):strs(objTypeName, name, requiredType, type(value)))
    end
  end
end

function OrvaCheckOptionalFields(obj, fieldName, objTypeName, requiredType)
  for _, name in ipairs(names(fieldName)) do
    local value = obj[name]
    if value ~= nil and type(value) ~= requiredType then
      error(tr('Invalid %1 optional field type (%2). Expected %3 got %4'):strs(objTypeName, name, requiredType,
                                                                             type(value)))
    end
  end
end

function OrvaFindObjectInList(list, name, field)
  for i, entry in ipairs(list) do
    if entry[field] == name then
      return i
    end
  end
  return nil
end

function OrvaCheckOutsideSharedBlock(objTypeName)
  if Orva.SharedCode.insideSharedCode then
    error(tr('%1 objects can not be defined inside a shared block'):strs(objTypeName))
  end
end

function OrvaCheckCommonObjectAttributes(obj, list, funcName, objTypeName, isPlugin)
  if type(obj) ~= 'table' then
    error(tr('Invalid argument type to %1. Expecting a table.'):strs(funcName))
  end
  OrvaCheckRequiredFields(obj, 'id', objTypeName, 'string')
  if OrvaFindObjectInList(list, obj.id, 'id') then
    error(tr('All %1 id values must be unique (%2)'):strs(objTypeName, obj.id))
  end
  if isPlugin then
    OrvaCheckRequiredFields(obj, 'typeName', objTypeName, 'string')
  end
end

-- 0 on error, else the number of sizes followed by the sizes: a number d
-- gives 1, d; a text "L x M" (or "L x M x D" when acceptThird) gives 2, L, M
-- (or 3, L, M, D).
function OrvaCheckDimensionValue(value, acceptThird)
  local d = tonumber(value)
  if d then
    if d < 1 then
      return 0
    end
    return 1, d
  end
  if type(value) ~= 'string' then
    return 0
  end
  local l, m, third = value:match('^%s*(%d+)%s*x%s*(%d+)%s*x%s*(%d+)%s*$')
  if not l then
    l, m = value:match('^%s*(%d+)%s*x%s*(%d+)%s*$')
  elseif not acceptThird then
    return 0
  end
  l, m, third = tonumber(l), tonumber(m), tonumber(third)
  if not l or not m or l < 1 or m < 1 or (third and third < 1) then
    return 0
  end
  if third then
    return 3, l, m, third
  end
  return 2, l, m
end

function OrvaWarnOnUnknownUnit(unit, objTypeName, objId)
  if unit ~= nil and unit ~= '' and not checkUnit(unit) then
    warn(tr('Unknown unit [%1] for %2 %3'):strs(unit, objTypeName, objId))
  end
end

function OrvaCheckUnit(unit, requiredUnitType, objTypeName, objId)
  if unit ~= nil and unit ~= '' and convert(1, unit, requiredUnitType) == nil then
    warn(tr("Incompatiible unit [%1] for %2 %3.  The provided unit should be convertible to '%4'"):strs(
      unit, objTypeName, objId, requiredUnitType))
  end
end

local function oneOf(value, allowed)
  for _, v in ipairs(allowed) do
    if value == v then
      return true
    end
  end
  return false
end

-- Boundary-condition tag numbers already used, by mesh, during this load.
local usedTags = {}

function OrvaCheckCommonValueInfoFields(obj, list, funcName, objTypeName, allowsMatrices, allowsFunctions,
                                        allowsSparse, allowsHistory, meshName)
  OrvaCheckCommonObjectAttributes(obj, list, funcName, objTypeName)
  local id = obj.id
  local function fail(text)
    error(tr(text):strs(objTypeName, id))
  end
  OrvaWarnOnUnknownUnit(obj.unit, objTypeName, id)

  if obj.type ~= nil and not oneOf(obj.type, { 'double', 'float', 'int32', 'int16', 'byte', 'uint32', 'uint16',
                                               'ubyte' }) then
    fail('Invalid data storage type for %1 %2. Expecting "double", "float", "int32", "int16", "byte", "uint32", '
         .. '"uint16" or "ubyte".')
  end

  -- Sizes: dims 0 for a scalar, 1 for a vector of n, 2 for an l x m matrix.
  local dims, n, l, m = 0
  if obj.dim ~= nil then
    local count, a, b = OrvaCheckDimensionValue(obj.dim, false)
    if count == 0 then
      fail('Invalid dimension value for %1 %2')
    end
    dims = count
    if count == 1 then
      n = a
    else
      l, m = a, b
      if not allowsMatrices then
        error(tr('The definition of a %1 does not allow matrix values.'):strs(objTypeName))
      end
    end
  end

  if obj.constMap ~= nil then
    if type(obj.constMap) ~= 'table' then
      fail('Invalid constMap definition for %1 %2. Expecting a table.')
    end
    if obj.dim ~= nil then
      warn(tr('The definition of a non scalar %1 does not allow constant maps. Map will be ignored for %2'):strs(
        objTypeName, id))
    end
  end

  local defVal = obj.defVal
  if defVal ~= nil then
    local kind = type(defVal)
    if kind ~= 'string' and kind ~= 'number' and kind ~= 'table' then
      fail('Invalid default value for %1 %2')
    end
    if kind == 'table' and type(defVal[1]) == 'table' then
      if dims ~= 2 then
        fail('Invalid default value for %1 %2. Matrix format is incompatible with dim.')
      end
      if #defVal ~= l then
        fail('Invalid default value matrix number of lines for %1 %2')
      end
      for i = 1, l do
        if type(defVal[i]) ~= 'table' or #defVal[i] ~= m then
          fail('Invalid default value matrix number of columns for %1 %2')
        end
      end
    elseif kind == 'table' then
      if (dims == 1 and #defVal ~= n) or (dims == 2 and #defVal ~= l * m) then
        fail('Invalid default value size for %1 %2')
      end
    elseif kind == 'string' and (not allowsFunctions or not obj.functions) then
      if type(obj.constMap) ~= 'table' or obj.constMap[defVal] == nil then
        fail('Invalid default value for %1 %2. The values is a string but functions are disabled / not allowed '
             .. 'and the value is not a const map entry')
      end
    end
  end

  if not allowsFunctions and obj.functions then
    warn(tr('The definition of a %1 does not allow function values. Flag will be ignored'):strs(objTypeName))
    obj.functions = false
  end

  if obj.sparse ~= nil then
    fail("The 'sparse' field in the %1 %2 definition is deprecated. Please replace it by the new 'allocMode' "
         .. "option. A false value should be replaced by 'full' and a true value by 'sparse'.")
  end

  if obj.allocMode ~= nil then
    if not oneOf(obj.allocMode, { 'sparse', 'full', 'auto' }) then
      fail('Invalid allocation mode for %1 %2. Expecting "sparse", "full", or "auto".')
    end
    if obj.allocMode ~= 'full' and not allowsSparse then
      warn(tr('The definition of a %1 does not allow sparse values. Flag will be ignored'):strs(objTypeName))
      obj.allocMode = 'full'
    end
  elseif not allowsSparse then
    obj.allocMode = 'full'
  end

  if obj.allocStrategy ~= nil and not oneOf(obj.allocStrategy, { 'auto', 'hash', 'linked', 'rle' }) then
    fail('Invalid allocation strategy type for %1 %2. Expecting "auto", "hash", "linked", or "rle".')
  end

  if obj.history then
    if not allowsHistory then
      warn(tr('The definition of a %1 does not allow history values. Flag will be ignored'):strs(objTypeName))
      obj.history = false
    elseif type(obj.history) ~= 'boolean' and type(obj.history) ~= 'number' then
      fail('Invalid history value for %1 %2')
    elseif type(obj.history) == 'number' and obj.history <= 0 then
      fail('Invalid number of histories for %1 %2')
    end
  end

  if obj.storage then
    fail("The 'storage' field in the %1 %2 definition is deprecated. Please replace it by the new "
         .. "'affectedNodes' option.")
  end

  if obj.affectedNodes ~= nil and not oneOf(obj.affectedNodes, { 'geometry', 'ghost', 'both' }) then
    fail('Invalid affected nodes mode for %1 %2. Expecting "geometry", "ghost" or "both".')
  end

  if obj.ruleSet ~= nil and (type(obj.ruleSet) ~= 'number' or obj.ruleSet <= 0) then
    fail('Invalid ruleSet number for %1 %2')
  end

  -- What each component is ('x', 'y'; 'xx', 'yy', 'zz', 'xy'): result files
  -- lay the value out by it.
  if obj.components ~= nil then
    local size = (dims == 2 and l * m) or (dims == 1 and n) or 1
    local names, seen = obj.components, {}
    local valid = type(names) == 'table' and #names == size
    for i = 1, valid and size or 0 do
      valid = valid and type(names[i]) == 'string' and names[i] ~= '' and not seen[names[i]]
      seen[names[i] or i] = true
    end
    if not valid then
      fail('Invalid components for %1 %2. Expecting a table of one distinct name per component.')
    end
  end

  if obj.tag ~= nil and meshName then
    local size = (dims == 2 and l * m) or (dims == 1 and n) or 1
    local tag = obj.tag
    if type(tag) == 'number' then
      local expanded = {}
      for i = 1, size do
        expanded[i] = tag
      end
      obj.tag = expanded
    elseif type(tag) == 'table' then
      if #tag < size then
        fail('Invalid tag table size for %1 %2. Table size should be equal to the value size')
      end
      for i = #tag, size + 1, -1 do
        tag[i] = nil
      end
    else
      fail('Invalid tag for %1 %2')
    end
    local tags = obj.tag
    for i = 1, size do
      local t = tags[i]
      if type(t) ~= 'number' or t < 0 or t > 53 then
        fail('Invalid tag number for %1 %2. Value must be >= 0 and <= 53')
      end
    end
    local used = usedTags[meshName] or {}
    usedTags[meshName] = used
    local mine, warned = {}, false
    for i = 1, size do
      local t = tags[i]
      if used[t] and not mine[t] and not warned then
        warn(tr('Duplicate tag value found for %1 %2. Bcs with the same tag are indistinguishable in the '
                .. 'exported model file.'):strs(objTypeName, id))
        warned = true
      elseif not used[t] then
        used[t] = true
        mine[t] = true
      end
    end
  end
end

-- Edit distance with adjacent transpositions: the slips of a keyboard.
local function editDistance(a, b)
  local rows = {}
  for i = 0, #a do
    rows[i] = { [0] = i }
  end
  for j = 1, #b do
    rows[0][j] = j
  end
  for i = 1, #a do
    for j = 1, #b do
      local cost = a:sub(i, i) == b:sub(j, j) and 0 or 1
      local d = math.min(rows[i - 1][j] + 1, rows[i][j - 1] + 1, rows[i - 1][j - 1] + cost)
      if i > 1 and j > 1 and a:sub(i, i) == b:sub(j - 1, j - 1) and a:sub(i - 1, i - 1) == b:sub(j, j) then
        d = math.min(d, rows[i - 2][j - 2] + 1)
      end
      rows[i][j] = d
    end
  end
  return rows[#a][#b]
end

-- The known key a misspelt one most likely stands for: the same letters in
-- another case, or the nearest within a third of its length.
local function nearestKey(key, known)
  local best, bestDistance
  local limit = math.max(1, math.floor(#key / 3))
  for _, k in ipairs(known) do
    local d = k:lower() == key:lower() and 0 or editDistance(key, k)
    if d <= limit and (bestDistance == nil or d < bestDistance) then
      best, bestDistance = k, d
    end
  end
  return best
end

-- Messages for the string keys of def that no list of names holds, in key
-- order: "<section>: unknown key 'k' (did you mean 'm'?)".
function OrvaUnknownKeys(def, section, ...)
  local known, names = {}, {}
  for _, list in ipairs({ ... }) do
    for _, name in ipairs(list) do
      if not known[name] then
        known[name] = true
        names[#names + 1] = name
      end
    end
  end
  table.sort(names)
  local unknown = {}
  for key in pairs(def) do
    if type(key) == 'string' and not known[key] then
      unknown[#unknown + 1] = key
    end
  end
  table.sort(unknown)
  local messages = {}
  for i, key in ipairs(unknown) do
    local near = nearestKey(key, names)
    if near then
      messages[i] = tr("%1: unknown key '%2' (did you mean '%3'?)"):strs(section, key, near)
    else
      messages[i] = tr("%1: unknown key '%2'"):strs(section, key)
    end
  end
  return messages
end

-- One error naming every unknown key of def; the section's name says where,
-- so the text carries no position of this script.
function OrvaCheckKnownKeys(def, section, ...)
  local messages = OrvaUnknownKeys(def, section, ...)
  if #messages > 0 then
    error(table.concat(messages, '\n'), 0)
  end
end

-- For sections whose extra keys scripts may read back: a warning per key.
function OrvaWarnUnknownKeys(def, section, ...)
  for _, message in ipairs(OrvaUnknownKeys(def, section, ...)) do
    warn(message)
  end
end

-- "Mesh 'soil'": how unknown-key messages name a section.
function OrvaSectionName(funcName, id)
  return ("%1 '%2'"):strs(funcName, tostring(id))
end

-- The keys of a value definition (state variables, condition properties,
-- discontinuity attributes) that its check and its reader take.
OrvaValueDefinitionKeys = { 'id', 'description', 'unit', 'type', 'dim', 'constMap', 'defVal', 'functions',
                            'sparse', 'allocMode', 'allocStrategy', 'history', 'storage', 'affectedNodes', 'ruleSet',
                            'tag', 'format', 'components' }

-- The keys that every plugin section shares, by section; a plugin's check
-- adds its own.
local pluginSectionKeys = {
  Mesh = { 'stateVars' },
  PhysicalMethod = { 'type' },
}

function OrvaCheckPluginSectionKeys(def, funcName, ...)
  OrvaCheckKnownKeys(def, OrvaSectionName(funcName, def.id), { 'id', 'typeName', 'description' },
                     pluginSectionKeys[funcName] or {}, ...)
end
