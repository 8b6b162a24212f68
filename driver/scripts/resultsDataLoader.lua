-- Results sections. There is no save-rule section: SaveRuleList stays empty.

Orva.MonitorRuleList = {}
Orva.SaveRuleList = {}

local evalSets = {
  { 'nodeEvalSet', 'nodeData', { 'nodes', 'points', 'cells' } },
  { 'cellEvalSet', 'cellData', { 'points', 'cells' } },
  { 'gaussEvalSet', 'gaussData', { 'points', 'cells' } },
}

local ruleKeys = { 'id', 'description', 'mesh', 'spatialIndex', 'attributes', 'globals' }
local evalSetKeys = { 'nodes', 'points', 'cells', 'ruleSet', 'evalAt' }
local dataSourceKeys = { 'src', 'unit', 'dim', 'alias', 'history', 'interpType', 'interpParam', 'format',
                         'transform', 'resultDim' }

-- The keys of a result rule, of its evaluation sets and of the data sources
-- given as tables.
local function checkRuleKeys(def, funcName)
  local section = OrvaSectionName(funcName, def.id)
  local known = { ruleKeys }
  for _, set in ipairs(evalSets) do
    known[#known + 1] = { set[1], set[2] }
    local data, evalSet = def[set[2]], def[set[1]]
    if type(data) == 'table' then
      for i, source in ipairs(data) do
        if type(source) == 'table' then
          OrvaCheckKnownKeys(source, tr('%1 %2 entry %3'):strs(section, set[2], i), dataSourceKeys)
        end
      end
    end
    if type(evalSet) == 'table' then
      OrvaCheckKnownKeys(evalSet, tr('%1 %2'):strs(section, set[1]), evalSetKeys)
    end
  end
  OrvaCheckKnownKeys(def, section, table.unpack(known))
end

function MonitorRule(def)
  OrvaCheckOutsideSharedBlock('MonitorRule')
  OrvaCheckCommonObjectAttributes(def, Orva.MonitorRuleList, 'MonitorRule', 'monitor rule')
  checkRuleKeys(def, 'MonitorRule')
  OrvaCheckOptionalFields(def, { 'attributes', 'globals', 'nodeData', 'nodeEvalSet', 'cellData', 'cellEvalSet',
                                 'gaussData', 'gaussEvalSet' }, 'monitor rule', 'table')
  for _, set in ipairs(evalSets) do
    if def[set[1]] ~= nil and def[set[2]] == nil then
      error(tr("Monitor rule '%1' defines %2 without defining the %3 field."):strs(def.id, set[1], set[2]))
    end
  end
  if def.mesh ~= nil then
    if type(def.mesh) ~= 'string' or not OrvaFindObjectInList(Orva.MeshList, def.mesh, 'id') then
      error(tr("Monitor rule '%1' references an unknown mesh ('%2')."):strs(def.id, tostring(def.mesh)))
    end
  elseif def.nodeData ~= nil or def.cellData ~= nil or def.gaussData ~= nil then
    error(tr("Monitor rule '%1' defines at least one of the following fields nodeData, cellData or gaussData "
             .. 'without defining the mesh name.'):strs(def.id))
  end
  for _, set in ipairs(evalSets) do
    local evalSet = def[set[1]]
    if evalSet ~= nil then
      for _, field in ipairs(set[3]) do
        if evalSet[field] ~= nil and type(evalSet[field]) ~= 'table' then
          error(tr("Unexpected type in Monitor rule '%1'. The %2.%3 field should be a table."):strs(def.id, set[1],
                                                                                                    field))
        end
      end
    end
  end
  Orva.MonitorRuleList[#Orva.MonitorRuleList + 1] = def
  OrvaSectionParsed('MonitorRule', def)
end
