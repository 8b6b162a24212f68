-- Structure checks of the OrvaMesh mesh definitions. What needs the loaded
-- model (cell types, node, cell and border numbers, property rows) is
-- checked by the mesh loader.

-- A table whose first entry is a table of tables holds several row tables.
local function markMultiple(list)
  if type(list) == 'table' and type(list[1]) == 'table' and type(list[1][1]) == 'table' then
    list.multiple = true
  end
end

local function isListOrFunction(value)
  return type(value) == 'table' or type(value) == 'function'
end

local function checkValueInfoList(mesh, key, objTypeName)
  local list = mesh[key]
  if list == nil then
    return nil
  end
  if type(list) ~= 'table' then
    error(tr('Invalid ' .. key .. ' field for mesh %1. Expecting a table.'):str(mesh.id))
  end
  local seen = {}
  for _, def in ipairs(list) do
    OrvaCheckCommonValueInfoFields(def, seen, key, objTypeName, true, true, true, true)
    seen[#seen + 1] = def
  end
  return list
end

-- The keys of a mesh definition that these checks, the mesh setup and the
-- mesh loader read.
OrvaMeshDefinitionKeys = { 'coordinateDim', 'coordinateUnit', 'coordinateFormat', 'useGhostNodes', 'hOrder',
                           'dumpFile', 'nodeAttributes', 'nodeData', 'ghostData', 'nodeSetData', 'cellAttributes',
                           'cellProperties', 'cellData', 'singleCellType', 'boundaryEdgeData', 'boundaryFaceData',
                           'gaussAttributes', 'elementRules', 'faceRules', 'edgeRules', 'topology',
                           'topologyBuildEdgeMap' }

-- extraKeys: the keys a mesh type built on these meshes adds.
function CheckOrvaMeshAttributes(mesh, meshType, skipGhostNodesWarn, extraKeys)
  OrvaCheckPluginSectionKeys(mesh, 'Mesh', OrvaMeshDefinitionKeys, extraKeys or {})
  if meshType == nil then
    meshType = type(mesh.typeName) == 'string' and mesh.typeName:match('.+%.(%w+)') or nil
    if meshType == nil then
      error(tr('Invalid mesh type'))
    end
  end
  local id = mesh.id

  OrvaCheckRequiredFields(mesh, 'coordinateDim', 'mesh', 'number')
  if mesh.coordinateDim < 1 or mesh.coordinateDim > 3 then
    error(tr('Invalid mesh dimension (should be between 1 and 3)'))
  end
  OrvaWarnOnUnknownUnit(mesh.coordinateUnit, 'mesh', id)

  local attributes = checkValueInfoList(mesh, 'nodeAttributes', 'mesh node attribute')
  if attributes then
    for _, def in ipairs(attributes) do
      if OrvaFindObjectInList(Orva.StateVarList, def.id, 'id') then
        error(tr('Mesh %1 attribute ids should be different from state var ids (%1)'):strs(id, def.id))
      end
    end
  end

  local nodeData = mesh.nodeData
  if nodeData ~= nil then
    if not isListOrFunction(nodeData) then
      error(tr('Invalid nodeData field for mesh %1. Expecting a table or a function.'):str(id))
    end
    if type(nodeData) == 'table' and #nodeData == 0 and (mesh.dumpFile == nil or mesh.dumpFile == '') then
      warn(tr('Mesh %1 contains empty node list.'):str(id))
    else
      markMultiple(nodeData)
    end
  elseif mesh.dumpFile == nil or mesh.dumpFile == '' then
    warn(tr('Mesh %1 does not contain a node list.'):str(id))
  end

  local ghostData = mesh.ghostData
  if ghostData ~= nil then
    if mesh.useGhostNodes ~= true and not skipGhostNodesWarn then
      warn(tr('Mesh %1 contains ghost data but useGhostNodes was not set to true.'):str(id))
    else
      if not isListOrFunction(ghostData) then
        error(tr('Invalid ghostData field for mesh %1. Expecting a table or a function.'):str(id))
      end
      markMultiple(ghostData)
    end
  end

  local nodeSets = mesh.nodeSetData
  if nodeSets ~= nil then
    if type(nodeSets) ~= 'table' then
      error(tr('Invalid nodeSetData field for mesh %1. Expecting a table.'):str(id))
    end
    local seen = {}
    for i, entry in ipairs(nodeSets) do
      if type(entry) ~= 'table' then
        error(tr('Mesh %1 contains an invalid nodeSetData entry. Entry %2 should be a table.'):str(id):int(i))
      end
      if type(entry.id) ~= 'string' then
        error(tr('Mesh %1 contains an invalid nodeSetData entry (%2). Missing or invalid set id.'):str(id):int(i))
      end
      if seen[entry.id] then
        error(tr('Mesh %1 contains an invalid nodeSetData entry (%2). Boundary group ids should be unique.'):str(
          id):int(i))
      end
      seen[entry.id] = true
      local list = entry.nodeList
      if type(list) ~= 'table' and type(list) ~= 'string' and type(list) ~= 'function' then
        error(tr('Mesh %1 contains an invalid nodeSetData entry (%2). Missing or invalid node list. Expecting a '
                 .. 'table, a cell group name or a function.'):str(id):int(i))
      end
    end
  end

  if meshType == 'cell' or meshType == 'elem' or meshType == 'celld' or meshType == 'elemd' then
    CheckCellMeshAttributes(mesh)
    if meshType == 'elem' or meshType == 'elemd' then
      CheckElementMeshAttributes(mesh)
    end
  end
end

local function checkBoundaryGroups(mesh, key, tag, seen)
  local list = mesh[key]
  if list == nil then
    return
  end
  local id = mesh.id
  if type(list) ~= 'table' then
    error(tr('Invalid %1 field for mesh %2. Expecting a table.'):strs(key, id))
  end
  for i, entry in ipairs(list) do
    if type(entry) ~= 'table' then
      error(tr('Mesh %1 contains an invalid boundary %2 group entry. Entry %3 should be a table.'):strs(id, tag):int(
        i))
    end
    if type(entry.id) ~= 'string' then
      error(tr('Mesh %1 contains an invalid boundary %2 group entry (%3). Missing or invalid group id.'):strs(id,
        tag):int(i))
    end
    if seen[entry.id] then
      error(tr('Mesh %1 contains an invalid boundary %2 group entry (%3). Boundary group ids should be unique.'):strs(
        id, tag):int(i))
    end
    seen[entry.id] = true
    if not isListOrFunction(entry.cellList) then
      error(tr('Mesh %1 contains an invalid boundary %2 group entry (%3). Missing or invalid cell list. Expecting '
               .. 'a table or a function.'):strs(id, tag):int(i))
    end
  end
end

function CheckCellMeshAttributes(mesh)
  local id = mesh.id
  local properties = mesh.cellProperties
  if properties ~= nil then
    if type(properties) ~= 'table' then
      error(tr('Invalid mesh field type (cellProperties). Expected table got %1'):str(type(properties)))
    end
    for _, set in ipairs(properties) do
      if not OrvaFindObjectInList(Orva.PropertySetList, set, 'id') then
        error(tr('Mesh %1 referenced an unknown property set (%2)'):strs(id, tostring(set)))
      end
    end
  end

  checkValueInfoList(mesh, 'cellAttributes', 'mesh cell attribute')

  local cells = mesh.cellData
  if cells ~= nil then
    if type(cells) ~= 'table' then
      error(tr('Invalid cellData field for mesh %1. Expecting a table.'):str(id))
    end
    if #cells == 0 then
      warn(tr('Mesh %1 contains empty cell list.'):str(id))
    end
    for i, entry in ipairs(cells) do
      if type(entry) ~= 'table' then
        error(tr('Mesh %1 contains an invalid cell group entry. Entry %2 should be a table.'):str(id):int(i))
      end
      if type(entry.cellType) ~= 'string' then
        error(tr('Mesh %1 contains an invalid cell group entry (%2). Missing cell type.'):str(id):int(i))
      end
      if not isListOrFunction(entry.cellList) then
        error(tr('Mesh %1 contains an invalid cell group entry (%2). Missing or invalid cell list. Expecting a '
                 .. 'table or a function.'):str(id):int(i))
      end
      if type(entry.cellList) == 'table' and #entry.cellList == 0 then
        error(tr('Mesh %1 contains an invalid cell group entry (%2). Cell list should not be empty.'):str(id):int(
          i))
      end
      if entry.cellGroup ~= nil and type(entry.cellGroup) ~= 'string' then
        error(tr('Mesh %1 contains an invalid cell group entry (%2). Invalid cell group name.'):str(id):int(i))
      end
    end
  elseif mesh.dumpFile == nil or mesh.dumpFile == '' then
    warn(tr('Mesh %1 does not contain a cell list.'):str(id))
  end

  local seen = {}
  checkBoundaryGroups(mesh, 'boundaryEdgeData', 'edge', seen)
  checkBoundaryGroups(mesh, 'boundaryFaceData', 'face', seen)
end

local function checkRuleSets(mesh, key, tag)
  local list = mesh[key]
  if list == nil then
    return
  end
  local id = mesh.id
  if type(list) ~= 'table' then
    error(tr('Invalid %1 field for mesh %2. Expecting a table.'):strs(key, id))
  end
  for i, set in ipairs(list) do
    if type(set) ~= 'table' then
      error(tr('Mesh %1 contains an invalid %2 integration rule entry. Entry %3 should be a table.'):strs(id,
        tag):int(i))
    end
    for cellType, value in pairs(set) do
      local order = value
      if type(value) == 'string' then
        local prefix, rule, rest = value:match('^([OoCc]?)([GgLlNn])%s*(.+)')
        if rule then
          if prefix ~= '' and rule ~= 'n' and rule ~= 'N' then
            order = nil
          else
            order = rest
          end
        end
      end
      if order == nil or OrvaCheckDimensionValue(order, true) == 0 then
        error(tr('Invalid %1 rule value for element %2 in rule set %3 in mesh %4'):strs(tag, tostring(cellType)):int(
          i):str(id))
      end
    end
  end
end

function CheckElementMeshAttributes(mesh)
  local id = mesh.id
  local gauss = checkValueInfoList(mesh, 'gaussAttributes', 'mesh Gauss attribute')
  if gauss and type(mesh.cellAttributes) == 'table' then
    for _, def in ipairs(gauss) do
      if OrvaFindObjectInList(mesh.cellAttributes, def.id, 'id') then
        error(tr('Mesh %1 Gauss attribute ids should be different from cell attribute ids (%1)'):strs(id, def.id))
      end
    end
  end

  checkRuleSets(mesh, 'elementRules', 'element')
  checkRuleSets(mesh, 'faceRules', 'face')
  checkRuleSets(mesh, 'edgeRules', 'edge')

  local order = mesh.hOrder
  if order ~= nil then
    if type(order) ~= 'table' then
      error(tr('Invalid hOrder field for mesh %1. Expecting a table.'):str(id))
    end
    local p = tonumber(order.P)
    if not p or p < 1 or p >= 100 then
      error(tr('Missing or invalid P order for hierarchical elements in mesh %1.'):str(id))
    end
    local q = tonumber(order.Q)
    if not q or q < 1 or q >= 100 then
      error(tr('Missing or invalid Q order for hierarchical elements in mesh %1.'):str(id))
    end
  end
end
