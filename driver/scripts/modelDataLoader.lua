-- Model sections: each checks its definition table, appends it to its list
-- of Orva and announces it. The objects are built after the file has run.

Orva.StateVarList = {}
Orva.PropertySetList = {}
Orva.MeshList = {}
Orva.UserFunctionList = {}
Orva.BoundaryConditionsList = {}
Orva.ContactBoundaryConditionsList = {}
Orva.SpatialIndexList = {}
Orva.DiscontinuitySetList = {}
Orva.PluginDataList = {}

local function append(list, def, announced)
  list[#list + 1] = def
  OrvaSectionParsed(announced, def)
end

-- The sections whose objects a plugin creates: id and typeName are required.
function OrvaCheckPluginSection(def, list, funcName, objTypeName, sharedName)
  OrvaCheckOutsideSharedBlock(sharedName or funcName)
  OrvaCheckCommonObjectAttributes(def, list, funcName, objTypeName, true)
end

local function checkKnownMesh(mesh, message, id)
  if not OrvaFindObjectInList(Orva.MeshList, mesh, 'id') then
    error(tr(message):strs(id, mesh))
  end
end

function StateVar(def)
  OrvaCheckOutsideSharedBlock('StateVar')
  OrvaCheckCommonValueInfoFields(def, Orva.StateVarList, 'StateVar', 'state variable', false, false, false, true)
  OrvaCheckKnownKeys(def, OrvaSectionName('StateVar', def.id), OrvaValueDefinitionKeys, { 'groupName' })
  append(Orva.StateVarList, def, 'StateVar')
end

local interpolationTypes = { nn = true, idw = true, mls = true, shape = true, lshape = true, no = true }

local function checkCellInterpolation(p, i, funcName, id)
  if p.interpType == nil then
    return
  end
  local function fail(text)
    error(tr(text):strs(i, funcName, id))
  end
  if type(p.interpType) ~= 'string' or not interpolationTypes[p.interpType:lower()] then
    fail("Invalid 'parameters' field entry %1 for %2: %3. Unknown interpolation type.")
  end
  local param = p.interpParam
  if param == nil then
    return
  end
  local kind = p.interpType:lower()
  local invalid = "Invalid 'parameters' field entry %1 for %2: %3. Interpolation parameter is not valid."
  if type(param) ~= 'number' then
    fail(invalid)
  end
  if kind == 'nn' and (param ~= math.floor(param) or param < 1 or param > 10) then
    fail(invalid)
  end
  if kind == 'idw' and (param < 1.0 or param > 10.0) then
    fail(invalid)
  end
end

local userFunctionKeys = { 'id', 'description', 'type', 'parameters', 'method', 'typeName', 'methodName' }
local userFunctionParameterKeys = { 'src', 'unit', 'dim', 'history', 'alias', 'interpType', 'interpParam' }

-- Called only from NodeFunction and CellFunction (not as a tail call): the
-- implicit block records the model file's line two levels up.
local function UserFunction(def, kind)
  local funcName = kind == 'node' and 'NodeFunction' or 'CellFunction'
  OrvaCheckCommonObjectAttributes(def, Orva.UserFunctionList, funcName, kind .. ' function')
  local id = def.id
  OrvaCheckKnownKeys(def, OrvaSectionName(funcName, id), userFunctionKeys)
  OrvaCheckRequiredFields(def, 'parameters', funcName, 'table')
  for i, p in ipairs(def.parameters) do
    if type(p) ~= 'table' then
      error(tr("Invalid 'parameters' field entry %1 for %2: %3. Expecting a table."):strs(i, funcName, id))
    end
    OrvaCheckKnownKeys(p, tr("%1 '%2' parameter %3"):strs(funcName, id, i), userFunctionParameterKeys)
    OrvaCheckRequiredFields(p, 'src', funcName, 'string')
    OrvaCheckOptionalFields(p, { 'dim', 'history' }, funcName, 'number')
    OrvaWarnOnUnknownUnit(p.unit, kind .. ' function parameter', i)
    if kind == 'cell' then
      checkCellInterpolation(p, i, funcName, id)
    end
  end
  if def.method ~= nil then
    if type(def.method) ~= 'function' then
      error(tr("Invalid 'method' field for %1: %2. Expecting a function."):strs(funcName, id))
    end
  elseif def.typeName ~= nil and def.methodName ~= nil then
    if type(def.typeName) ~= 'string' or type(def.methodName) ~= 'string' then
      error(tr("Invalid 'typeName and/or methodName' fields for %1: %2. Expecting strings."):strs(funcName, id))
    end
  else
    error(tr('Missing function definition for %1: %2. Fields method or typeName + methodName should be present.')
          :strs(funcName, id))
  end
  def.type = kind
  if def.method ~= nil and not Orva.SharedCode.insideSharedCode then
    SharedCodeBegin(nil, 'uf')
    SharedCodeEnd(nil, 'uf')
  end
  append(Orva.UserFunctionList, def, 'UserFunction')
end

function NodeFunction(def)
  UserFunction(def, 'node')
end

function CellFunction(def)
  UserFunction(def, 'cell')
end

function PluginData(def, alias)
  local typeName = alias or 'PluginData'
  OrvaCheckCommonObjectAttributes(def, Orva.PluginDataList, typeName, 'plugin data')
  if def.typeName ~= nil then
    error(tr("Invalid field for object '%1'. A PluginData (%2) object can not have a field named 'typeName'.")
          :strs(def.id, typeName))
  end
  def.typeName = typeName
  local hasFunctions = false
  for _, value in pairs(def) do
    if type(value) == 'function' then
      hasFunctions = true
      break
    end
  end
  if hasFunctions and not Orva.SharedCode.insideSharedCode then
    local origin = alias and 'pda' or 'pd'
    SharedCodeBegin(nil, origin)
    SharedCodeEnd(nil, origin)
  end
  append(Orva.PluginDataList, def, 'PluginData')
end

function PropertySet(def)
  OrvaCheckPluginSection(def, Orva.PropertySetList, 'PropertySet', 'property set')
  append(Orva.PropertySetList, def, 'PropertySet')
end

function Mesh(def)
  OrvaCheckPluginSection(def, Orva.MeshList, 'Mesh', 'mesh')
  local stateVars = def.stateVars
  if stateVars ~= nil then
    if type(stateVars) ~= 'table' then
      error(tr('Invalid mesh field type (stateVars). Expected table got %1'):strs(type(stateVars)))
    end
    local seen = {}
    for _, s in ipairs(stateVars) do
      if not OrvaFindObjectInList(Orva.StateVarList, s, 'id') then
        error(tr('Mesh %1 referenced an unknown state variable (%2)'):strs(def.id, s))
      end
      if seen[s] then
        error(tr('Mesh %1 references the same state variable more than once (%2)'):strs(def.id, s))
      end
      seen[s] = true
    end
  end
  append(Orva.MeshList, def, 'Mesh')
end

function SpatialIndex(def)
  OrvaCheckPluginSection(def, Orva.SpatialIndexList, 'SpatialIndex', 'spatial index')
  append(Orva.SpatialIndexList, def, 'SpatialIndex')
end

-- The one value table a condition needs.
local valueTables = { 'nodeValues', 'cellValues', 'edgeValues', 'faceValues' }
local conditionKeys = { 'id', 'description', 'type', 'mesh', 'properties', 'dumpFile', 'merge', 'nodeValues',
                        'cellValues', 'edgeValues', 'faceValues' }

local function singleValueTable(def, message)
  local found
  for _, field in ipairs(valueTables) do
    if def[field] ~= nil then
      if found then
        error(tr(message):strs(def.id))
      end
      found = field
    end
  end
  if not found then
    error(tr(message):strs(def.id))
  end
  return def[found]
end

-- Value-definition checks of a condition's properties, ids unique within it;
-- before and after (optional) run on each property around its check.
local function checkProperties(def, missing, empty, funcName, typeName, meshName, before, after)
  if type(def.properties) ~= 'table' then
    error(tr(missing):strs(def.id))
  end
  if #def.properties == 0 then
    error(tr(empty):strs(def.id))
  end
  local checked = {}
  for _, p in ipairs(def.properties) do
    if before then
      before(p)
    end
    OrvaCheckCommonValueInfoFields(p, checked, funcName, typeName, true, true, true, false, meshName)
    OrvaCheckKnownKeys(p, tr("%1 '%2' property '%3'"):strs(funcName, def.id, p.id), OrvaValueDefinitionKeys)
    if after then
      after(p)
    end
    checked[#checked + 1] = p
  end
end

function BoundaryCondition(def)
  OrvaCheckOutsideSharedBlock('BoundaryCondition')
  OrvaCheckCommonObjectAttributes(def, Orva.BoundaryConditionsList, 'BoundaryCondition', 'boundary condition')
  OrvaCheckKnownKeys(def, OrvaSectionName('BoundaryCondition', def.id), conditionKeys)
  OrvaCheckRequiredFields(def, { 'type', 'mesh' }, 'boundary condition', 'string')
  checkKnownMesh(def.mesh, "Boundary condition '%1' references an unknown mesh ('%2').", def.id)
  local function expandTag(p)
    if type(p) ~= 'table' or p.tag ~= true then
      return
    end
    local byType = type(options.defBCTagValues) == 'table' and options.defBCTagValues[def.type]
    local tag = type(byType) == 'table' and byType[p.id] or nil
    if tag == nil then
      warn(tr("Boundary condition '%1', property '%2', tag will be ignored since the (bc type, property id) pair "
              .. 'was not found on the defBCTagValues configuration option table.'):strs(def.id, tostring(p.id)))
    end
    p.tag = tag
  end
  checkProperties(def, "Invalid or missing properties field for boundary condition '%1'.",
                  "Boundary condition '%1' does not define any properties.", 'BoundaryCondition',
                  'boundary condition property', def.mesh, expandTag)
  singleValueTable(def, "Boundary condition '%1' must specify one of the following tables: 'nodeValues', "
                        .. "'cellValues', 'edgeValues' or 'faceValues'")
  append(Orva.BoundaryConditionsList, def, 'BoundaryCondition')
end

function ContactBoundaryCondition(def)
  OrvaCheckOutsideSharedBlock('ContactBoundaryCondition')
  OrvaCheckCommonObjectAttributes(def, Orva.ContactBoundaryConditionsList, 'ContactBoundaryCondition',
                                  'contact boundary condition')
  OrvaCheckKnownKeys(def, OrvaSectionName('ContactBoundaryCondition', def.id), conditionKeys,
                     { 'materialList', 'propertyValues', 'global' })
  OrvaCheckRequiredFields(def, { 'type', 'mesh' }, 'contact boundary condition', 'string')
  checkKnownMesh(def.mesh, "Contact boundary condition '%1' references an unknown mesh ('%2').", def.id)
  checkProperties(def, "Invalid or missing properties field for contact boundary condition '%1'.",
                  "Contact boundary condition '%1' does not define any properties.", 'ContactBoundaryCondition',
                  'contact boundary condition property', nil, nil, function(p)
                    if p.id == 'id' then
                      error(tr('Contact boundary condition %1 can not have a property named "id".'):strs(def.id))
                    end
                  end)
  for _, field in ipairs({ 'materialList', 'propertyValues' }) do
    if type(def[field]) ~= 'table' then
      error(tr('Invalid %1 field for contact boundary condition %2. Expecting a table.'):strs(field, def.id))
    end
  end
  if next(def.materialList) == nil then
    warn(tr('Contact boundary condition %1 does not define any material list values.'):strs(def.id))
  end
  if next(def.propertyValues) == nil then
    warn(tr('Contact boundary condition %1 does not define any property values.'):strs(def.id))
  end
  local values = singleValueTable(def, "Contact boundary condition '%1' must specify one of the following tables: "
                                       .. "'nodeValues', 'cellValues', 'edgeValues' or 'faceValues'")
  if def.global ~= true and (type(values) ~= 'table' or #values % 2 ~= 0) then
    error(tr("Local contact boundary condition '%1' must specify an even number of entries in its values table")
          :strs(def.id))
  end
  append(Orva.ContactBoundaryConditionsList, def, 'ContactBoundaryCondition')
end

local geometryLists = { 'polyline', 'surfaceData', 'edgeList', 'faceList' }

local function checkDiscontinuityEntries(def)
  local data = def.discontinuityData
  if data == nil then
    error(tr('Missing discontinuityData table from discontinuity set %1'):strs(def.id))
  end
  if type(data) ~= 'table' then
    error(tr('Invalid discontinuity set field type (discontinuityData). Expected table got %1'):strs(type(data)))
  end
  if #data == 0 then
    error(tr('Discontinuity set %1 contains empty discontinuity data list.'):strs(def.id))
  end
  local checked, geometryField = {}, nil
  for i, entry in ipairs(data) do
    OrvaCheckCommonObjectAttributes(entry, checked, 'DiscontinuitySet data entry', 'discontinuity entry')
    -- An entry picks its row of each property set by the set's id.
    OrvaCheckKnownKeys(entry, tr("DiscontinuitySet '%1' entry '%2'"):strs(def.id, entry.id),
                       { 'id', 'attributeValues', 'cellGroup' }, geometryLists, def.properties or {})
    if entry.attributeValues ~= nil then
      if type(entry.attributeValues) ~= 'table' then
        error(tr('Discontinuity set %1 contains an invalid discontinuity data entry (%2). The attributeValues '
                 .. 'field should be a table.'):strs(def.id, i))
      end
      if def.attributes == nil then
        warn(tr('Discontinuity set %1 has no defined attributes but discontinuity data entry %2 has attribute '
                .. 'values. Values will be ignored.'):strs(def.id, i))
      end
    end
    if entry.cellGroup ~= nil and type(entry.cellGroup) ~= 'string' then
      error(tr('Discontinuity set %1 contains an invalid discontinuity data entry (%2). Invalid cell group name.')
            :strs(def.id, i))
    end
    local found
    for _, field in ipairs(geometryLists) do
      if entry[field] ~= nil then
        if found then
          found = nil
          break
        end
        found = field
      end
    end
    if not found then
      error(tr("Discontinuity entry '%1' from set '%2' must specify exactly one of the following tables: "
               .. "'polyline', 'surfaceData', 'edgeList' or 'faceList'"):strs(entry.id, def.id))
    end
    if type(entry[found]) ~= 'table' then
      error(tr("Discontinuity entry '%1' from set '%2' has an invalid geometric data list field (%3). Expecting a "
               .. 'table.'):strs(entry.id, def.id, found))
    end
    if next(entry[found]) == nil then
      warn(tr("Discontinuity entry '%1' from set '%2' has an empty geometric data list."):strs(entry.id, def.id))
    end
    geometryField = geometryField or found
    if found ~= geometryField then
      error(tr("All discontinuity entries from set '%1' must share the same type of geometric data."):strs(def.id))
    end
    checked[#checked + 1] = entry
  end
end

function DiscontinuitySet(def)
  OrvaCheckOutsideSharedBlock('DiscontinuitySet')
  OrvaCheckCommonObjectAttributes(def, Orva.DiscontinuitySetList, 'DiscontinuitySet', 'discontinuity set')
  OrvaCheckKnownKeys(def, OrvaSectionName('DiscontinuitySet', def.id), { 'id', 'description', 'mesh', 'index',
                     'attributes', 'properties', 'discontinuityData', 'addElements', 'extraDofs', 'snapTol',
                     'noInternalNodes', 'internalIntersections', 'discardOriginalGeometry' })
  OrvaCheckRequiredFields(def, 'mesh', 'discontinuity set', 'string')
  checkKnownMesh(def.mesh, "Discontinuity set '%1' references an unknown mesh ('%2').", def.id)
  OrvaCheckOptionalFields(def, 'index', 'DiscontinuitySet', 'string')
  if def.index ~= nil and not OrvaFindObjectInList(Orva.SpatialIndexList, def.index, 'id') then
    error(tr("Discontinuity set '%1' references an unknown spatial index ('%2')."):strs(def.id, def.index))
  end
  if def.attributes ~= nil then
    if type(def.attributes) ~= 'table' then
      error(tr("Invalid attributes field for discontinuity set '%1'."):strs(def.id))
    end
    local checked = {}
    for _, a in ipairs(def.attributes) do
      OrvaCheckCommonValueInfoFields(a, checked, 'DiscontinuitySet', 'discontinuity set attribute', true, false,
                                     true, true)
      OrvaCheckKnownKeys(a, tr("DiscontinuitySet '%1' attribute '%2'"):strs(def.id, a.id), OrvaValueDefinitionKeys)
      checked[#checked + 1] = a
    end
  end
  if def.properties ~= nil then
    if type(def.properties) ~= 'table' then
      error(tr('Invalid discontinuity set field type (properties). Expected table got %1'):strs(type(def.properties)))
    end
    for _, p in ipairs(def.properties) do
      if not OrvaFindObjectInList(Orva.PropertySetList, p, 'id') then
        error(tr('Discontinuity set %1 referenced an unknown property set (%2)'):strs(def.id, p))
      end
    end
  end
  checkDiscontinuityEntries(def)
  append(Orva.DiscontinuitySetList, def, 'DiscontinuitySet')
end
