-- An elastic cube of 2^3 hex8 cells on rollers (sides and base) under a
-- pressure on its top, solved in one static step: its top settles by the
-- oedometric p L / M, M = E (1 - nu) / ((1 + nu) (1 - 2 nu)).
--
-- The user parameters pass one bad number at a time to the call they name;
-- the run must stop at that call with its message, never hang or report a
-- wrong settlement:
--   init = { ... }        options merged into the fem.init table
--   transientStep = dt    the step value of a transient solver
--   ntasks = n            the task option of a nodeParallelCall over the nodes
--   seriesTimes = { ... } the times of a FileIO series
--   maxThreads = n        the Simulation option

local params = userParams or {}
local n = 2
local E, nu, p = 2.0e4, 0.3, 100.0

Simulation{ name = 'badOptions', options = { maxThreads = params.maxThreads or 2 } }
StateVar{ id = 'u', unit = 'm', dim = 3 }
PropertySet{
  id = 'mat', typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' } },
  values = { { id = 'soil', E = E, nu = nu } },
}

local function id(i, j, k) return 1 + i + (n + 1) * (j + (n + 1) * k) end
local nodes, xFaces, yFaces, base = {}, {}, {}, {}
for k = 0, n do
  for j = 0, n do
    for i = 0, n do
      nodes[#nodes + 1] = { i / n, j / n, k / n }
      if i == 0 or i == n then xFaces[#xFaces + 1] = id(i, j, k) end
      if j == 0 or j == n then yFaces[#yFaces + 1] = id(i, j, k) end
      if k == 0 then base[#base + 1] = id(i, j, k) end
    end
  end
end
local cells, top = {}, {}
for k = 0, n - 1 do
  for j = 0, n - 1 do
    for i = 0, n - 1 do
      cells[#cells + 1] = { id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                            id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1) }
      if k == n - 1 then top[#top + 1] = { #cells, 6 } end
    end
  end
end

Mesh{
  id = 'cube', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'u' },
  nodeData = nodes, cellProperties = { 'mat' },
  cellData = { { cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = cells } },
  nodeSetData = { { id = 'xFaces', nodeList = xFaces }, { id = 'yFaces', nodeList = yFaces },
                  { id = 'base', nodeList = base } },
  boundaryFaceData = { { id = 'top', cellList = top } },
}

local free = 1e20
BoundaryCondition{
  id = 'rollers', type = 'node displacements', mesh = 'cube',
  properties = { { id = 'ux', defVal = free }, { id = 'uy', defVal = free }, { id = 'uz', defVal = free } },
  nodeValues = { { 'xFaces', 0 }, { 'yFaces', nil, 0 }, { 'base', nil, nil, 0 } },
}
BoundaryCondition{
  id = 'load', type = 'pressure load', mesh = 'cube',
  properties = { { id = 'pl', unit = 'kPa' } },
  faceValues = { { 'top', p } },
}
NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }
PhysicalMethod{
  id = 'solid', typeName = 'SolidFemPhysics.3D', type = 'fem', mesh = 'cube', materials = { 'elastic' },
  boundaryConditions = { 'rollers', 'load' },
}

SharedCodeBegin()
-- One task of nodeParallelCall: marks the nodes of its share.
function markNodes(nodes, U)
  for node in nodes() do U:setValue(node, 1, 1) end
end
SharedCodeEnd()

function ProcessScript()
  local mesh = modelData:mesh('cube')
  local U = mesh:nodeValueAccessor('u')
  if params.ntasks then
    -- Every node in some share, whatever the count asks for.
    if not nodeParallelCall(mesh, 'geometry', 'markNodes', { ntasks = params.ntasks }, U) then
      error('nodeParallelCall failed')
    end
    for node = 1, mesh:numNodes() do
      if U:value(node)(1) ~= 1 then error(string.format('node %d was in no task', node)) end
    end
    for node = 1, mesh:numNodes() do U:setValue(node, 1, 0) end
  end
  if params.seriesTimes then
    local series = FileIO('xdmf')
    series:setNodeData({ 'u' })
    series:open('$OUTPUT/series.xdmf', mesh)
    for _, t in ipairs(params.seriesTimes) do series:step(t) end
    series:close()
  end
  if params.transientStep then
    local s = fem.init('solid', 'solver', { type = 'transient nonlinear', tolerance = 1e-10 })
    fem.step(s, params.transientStep)
    error('fem.step took a step of ' .. tostring(params.transientStep))
  end
  local options = {
    type = 'static nonlinear', incrementsStrategy = 'load control', iterationsStrategy = 'load control',
    loadPredictorIncrement = 1.0, loadMaxIncrement = 1.0, tolerance = 1e-10,
  }
  for k, v in pairs(params.init or {}) do options[k] = v end
  local s = fem.init('solid', 'solver', options)
  local _, converged = fem.step(s, 1)
  fem.release(s)
  if not converged then error('The elastic step did not converge') end
  local M = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu))
  local expected, settlement = -p / M, U:value(id(1, 1, n))(3)
  if math.abs(settlement - expected) > 1e-9 * math.abs(expected) then
    error(string.format('settlement %.10e m, expected %.10e m', settlement, expected))
  end
  logMsg('info', string.format('settlement %.10e m as the closed form', settlement))
end
