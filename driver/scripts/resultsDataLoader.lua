-- Results sections. There is no save-rule section: SaveRuleList stays empty.

Orva.MonitorRuleList = {}
Orva.SaveRuleList = {}

local evalSets = {
  { 'nodeEvalSet', 'nodeData', { 'nodes', 'points', 'cells' } },
  { 'cellEvalSet', 'cellData', { 'points', 'cells' } },
  { 'gaussEvalSet', 'gaussData', { 'points', 'cells' } },
}

function MonitorRule(def)
  OrvaCheckOutsideSharedBlock('MonitorRule')
  OrvaCheckCommonObjectAttributes(def, Orva.MonitorRuleList, 'MonitorRule', 'monitor rule')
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
