-- The monitor's model-file language: each section call only records the
-- fields the monitor shows, with the file and line of the call.

Orva = {
  StateVarList = {}, UserFunctionList = {}, PropertySetList = {}, MeshList = {},
  SpatialIndexList = {}, BoundaryConditionsList = {}, NumericalSolverList = {},
  PhysicalMethodList = {}, MonitorRuleList = {}, SaveRuleList = {},
}

-- By its full resource name: a file of that name in the working directory is never taken.
dofile(':/Orva/globalEnv.lua')

-- Called directly by each section function, so level 3 is the section's caller.
local function copyFields(t, fields)
  local r = {}
  for _, f in ipairs(fields) do r[f] = t[f] end
  r.fileName = OrvaCurrentFile
  r.lineNumber = debug.getinfo(3, 'l').currentline
  return r
end

local function attributeList(t, f)
  local v = t[f]
  if not v then return nil end
  local list = {}
  for i = 1, #v do
    local a = v[i]
    list[i] = { id = a.id, description = a.description, dim = a.dim, unit = a.unit }
  end
  return list
end

local function idList(v)
  local list = {}
  if type(v) == 'table' then
    for i = 1, #v do list[i] = v[i].id end
  end
  return list
end

-- "src[dim](unit) as alias": only src is required.
local function splitSource(text)
  local s = text:match('^%s*(.-)%s*$')
  local alias
  local first, last = s:match('^(.+)%s+as%s+(.+)$')
  if first then s, alias = first, last end
  local unit
  local name, inner = s:match('^([%w%._%[%]]+)%s*%((.*)%)$')
  if name then s, unit = name, inner end
  local dim
  local src, digits = s:match('^(.*)%[(%d+)%]$')
  if src then s, dim = src, digits end
  return s, dim, unit, alias
end

local function dataSources(t, f)
  local v = t[f]
  if type(v) ~= 'table' then return nil end
  local list = {}
  for i = 1, #v do
    local ds = v[i]
    if type(ds) == 'string' then
      local src, dim, unit, alias = splitSource(ds)
      list[i] = { src = src, dim = dim, unit = unit, alias = alias }
    else
      local src, dim, unit, alias = splitSource(ds[1] or ds.src)
      list[i] = {
        src = src, dim = dim or ds.dim, unit = unit or ds.unit, alias = alias or ds.alias,
        history = ds.history, resultDim = ds.resultDim,
        transform = (ds.transform and true) or ds.transform,
      }
    end
  end
  return list
end

local function ruleFields(r, t)
  r.nodeData = dataSources(t, 'nodeData')
  r.cellData = dataSources(t, 'cellData')
  r.gaussData = dataSources(t, 'gaussData')
  r.attributes = dataSources(t, 'attributes')
  return r
end

local append = table.insert

function Simulation(t)
  Orva.SimulationInfo = copyFields(t, { 'name', 'description' })
end

function SharedCodeBegin() end
function SharedCodeEnd() end

function StateVar(t)
  append(Orva.StateVarList, copyFields(t, { 'id', 'description', 'dim', 'unit' }))
end

function NodeFunction(t)
  local r = copyFields(t, { 'id' })
  r.type = 'node'
  append(Orva.UserFunctionList, r)
end

function CellFunction(t)
  local r = copyFields(t, { 'id' })
  r.type = 'cell'
  append(Orva.UserFunctionList, r)
end

function PropertySet(t)
  local r = copyFields(t, { 'id', 'description', 'typeName' })
  r.properties = attributeList(t, 'properties')
  append(Orva.PropertySetList, r)
end

function Mesh(t)
  local r = copyFields(t, { 'id', 'description', 'typeName', 'coordinateDim', 'coordinateUnit', 'stateVars',
                            'cellProperties', 'hOrder', 'nodeOrigin', 'nodeCount', 'nodeSpacing', 'nodeWrap' })
  r.nodeAttributes = attributeList(t, 'nodeAttributes')
  r.cellAttributes = attributeList(t, 'cellAttributes')
  r.gaussAttributes = attributeList(t, 'gaussAttributes')
  r.numNodes = type(t.nodeData) == 'table' and #t.nodeData or 0
  local numCells, types, cellTypes = 0, {}, {}
  if type(t.cellData) == 'table' then
    for i = 1, #t.cellData do
      local v = t.cellData[i]
      if type(v) == 'table' and type(v.cellList) == 'table' then
        numCells = numCells + #v.cellList
        types[v.cellType] = true
      end
    end
  end
  for k in pairs(types) do append(cellTypes, k) end
  r.numCells = numCells
  r.cellTypes = cellTypes
  r.boundaryEdgeData = idList(t.boundaryEdgeData)
  r.boundaryFaceData = idList(t.boundaryFaceData)
  r.nodeSetData = idList(t.nodeSetData)
  append(Orva.MeshList, r)
end

function SpatialIndex(t)
  append(Orva.SpatialIndexList, copyFields(t, { 'id', 'description', 'typeName', 'mesh' }))
end

function BoundaryCondition(t)
  local r = copyFields(t, { 'id', 'description', 'type', 'mesh' })
  if t.nodeValues then r.bcType = 'node'
  elseif t.cellValues then r.bcType = 'cell'
  elseif t.edgeValues then r.bcType = 'edge'
  elseif t.faceValues then r.bcType = 'face'
  end
  r.properties = attributeList(t, 'properties')
  append(Orva.BoundaryConditionsList, r)
end

function NumericalSolver(t)
  append(Orva.NumericalSolverList, copyFields(t, { 'id', 'description', 'typeName' }))
end

function PhysicalMethod(t)
  append(Orva.PhysicalMethodList,
         copyFields(t, { 'id', 'description', 'typeName', 'type', 'mesh', 'boundaryConditions' }))
end

function MonitorRule(t)
  append(Orva.MonitorRuleList, ruleFields(copyFields(t, { 'id', 'description', 'mesh', 'spatialIndex' }), t))
end

function SaveRule(t)
  append(Orva.SaveRuleList, ruleFields(copyFields(t, { 'id', 'description', 'mesh', 'spatialIndex' }), t))
end
