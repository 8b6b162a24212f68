-- Structure checks of UniformGridMesh definitions. The loader has checked
-- the common mesh fields and the stateVars list before.

local function checkSized(mesh, key, message)
  local list = mesh[key]
  if type(list) ~= 'table' or #list ~= mesh.coordinateDim then
    error(tr(message):str(mesh.id))
  end
  return list
end

function CheckUniformGridMeshAttributes(mesh)
  OrvaCheckPluginSectionKeys(mesh, 'Mesh', { 'coordinateDim', 'coordinateUnit', 'coordinateFormat', 'nodeAttributes',
                             'nodeOrigin', 'nodeCount', 'nodeSpacing', 'nodeWrap', 'nodeSetData' })
  local id = mesh.id
  OrvaCheckRequiredFields(mesh, 'coordinateDim', 'mesh', 'number')
  local dim = mesh.coordinateDim
  if dim < 1 or dim > 3 then
    error(tr('Invalid mesh dimension (should be equal to 1, 2 or 3)'))
  end
  OrvaWarnOnUnknownUnit(mesh.coordinateUnit, 'mesh', id)

  local attributes = mesh.nodeAttributes
  if attributes ~= nil then
    if type(attributes) ~= 'table' then
      error(tr('Invalid nodeAttributes field for mesh %1. Expecting a table.'):str(id))
    end
    local seen = {}
    for _, def in ipairs(attributes) do
      OrvaCheckCommonValueInfoFields(def, seen, 'Mesh', 'mesh node attribute', true, true, true, true)
      seen[#seen + 1] = def
      if OrvaFindObjectInList(Orva.StateVarList, def.id, 'id') then
        error(tr('Mesh %1 attribute ids should be different from state var ids (%1)'):strs(id, def.id))
      end
    end
  end

  if mesh.nodeOrigin ~= nil then
    checkSized(mesh, 'nodeOrigin',
               'Invalid nodeOrigin field for mesh %1. Expecting a table with size equal to coordinateDim.')
  end

  local counts = checkSized(mesh, 'nodeCount',
                            'Invalid nodeCount field for mesh %1. Expecting a table with size equal to coordinateDim.')
  for _, c in ipairs(counts) do
    if type(c) ~= 'number' or c < 1 then
      error(tr('Invalid nodeCount field for mesh %1. Count can not be less than 1 for any dimension.'):str(id))
    end
  end

  local spacing = mesh.nodeSpacing
  if spacing == nil or type(spacing) == 'number' then
    local list = {}
    for d = 1, dim do
      list[d] = spacing or 1.0
    end
    mesh.nodeSpacing = list
  end
  for _, s in ipairs(checkSized(mesh, 'nodeSpacing', 'Invalid nodeSpacing field for mesh %1. Expecting a table ' ..
                                'with size equal to coordinateDim or a single numeric spacing.')) do
    if s == 0 then
      error(tr('Invalid nodeSpacing field for mesh %1. Spacing can not be zero for any dimension.'):str(id))
    end
  end

  if mesh.nodeWrap ~= nil then
    checkSized(mesh, 'nodeWrap', 'Invalid nodeWrap field for mesh %1. Expecting a table with size equal to coordinateDim.')
  end

  local sets = mesh.nodeSetData
  if sets ~= nil then
    if type(sets) ~= 'table' then
      error(tr('Invalid nodeSetData field for mesh %1. Expecting a table.'):str(id))
    end
    local ids = {}
    for i, set in ipairs(sets) do
      if type(set) ~= 'table' then
        error(tr('Mesh %1 contains an invalid nodeSetData entry. Entry %2 should be a table.'):str(id):int(i))
      end
      if type(set.id) ~= 'string' then
        error(tr('Mesh %1 contains an invalid nodeSetData entry (%2). Missing or invalid set id.'):str(id):int(i))
      end
      if ids[set.id] then
        error(tr('Mesh %1 contains an invalid nodeSetData entry (%2). Boundary group ids should be unique.')
              :str(id):int(i))
      end
      ids[set.id] = true
      if type(set.nodeList) ~= 'table' then
        error(tr('Mesh %1 contains an invalid nodeSetData entry (%2). Missing or invalid node list. ' ..
                 'Expecting a table.'):str(id):int(i))
      end
    end
  end
end
