-- Timed end-to-end run (not a test): a 1 m block of n^3 hex8 cells of
-- poro-elastic soil ("HmCoupledFemPhysics.3D"), rollers on the sides and
-- the base, drained and loaded on top; a few implicit consolidation steps.
--
--   orva -o <folder> -u "{n = 10}" blockConsolidation.lua
--   orva -o <folder> -u "{n = 22, threads = 8}" blockConsolidation.lua   (10,648 cells)
--
-- The log's timer lines ("FEM matrix assembly - traverseElements") give
-- the element loop of each step; -u "{steps = 3}" sets the step count, and
-- -u "{assemble = true}" assembles each step's residual without the solve,
-- which takes most of a run at n = 22.

local params = userParams or {}
local n = params.n or 10
local steps = params.steps or 1
local assembleOnly = params.assemble or false

Simulation{ name = 'blockConsolidation', options = { maxThreads = params.threads or 1 } }

StateVar{ id = 'u', unit = 'm', dim = 3 }
StateVar{ id = 'P', unit = 'kPa' }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'K', unit = 'm/s' },
                 { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' } },
  values = { { id = 'soil', E = 1e4, nu = 0.25, K = 1e-7, gw = 10, Pht = 0.4 } },
}

local function id(i, j, k) return 1 + i + (n + 1) * (j + (n + 1) * k) end
local nodes, top, sideX, sideY, base = {}, {}, {}, {}, {}
for k = 0, n do
  for j = 0, n do
    for i = 0, n do
      nodes[#nodes + 1] = { i / n, j / n, k / n }
      local p = id(i, j, k)
      if k == n then top[#top + 1] = p end
      if k == 0 then base[#base + 1] = p end
      if i == 0 or i == n then sideX[#sideX + 1] = p end
      if j == 0 or j == n then sideY[#sideY + 1] = p end
    end
  end
end
local cells, faces = {}, {}
for k = 0, n - 1 do
  for j = 0, n - 1 do
    for i = 0, n - 1 do
      cells[#cells + 1] = { id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                            id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1) }
      if k == n - 1 then faces[#faces + 1] = { #cells, 6 } end
    end
  end
end

Mesh{
  id = 'block', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'u', 'P' },
  nodeData = nodes, cellProperties = { 'mat' },
  cellData = { { cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = cells } },
  nodeSetData = { { id = 'top', nodeList = top }, { id = 'base', nodeList = base },
                  { id = 'sideX', nodeList = sideX }, { id = 'sideY', nodeList = sideY } },
  boundaryFaceData = { { id = 'top', cellList = faces } },
}

local free = 1e20
BoundaryCondition{
  id = 'supports', type = 'node displacements', mesh = 'block',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free },
                 { id = 'uz', unit = 'm', defVal = free } },
  nodeValues = { { 'sideX', 0.0 }, { 'sideY', free, 0.0 }, { 'base', free, free, 0.0 } },
}
BoundaryCondition{
  id = 'drained', type = 'node pore pressure', mesh = 'block',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'top', 0.0 } },
}
BoundaryCondition{
  id = 'load', type = 'pressure load', mesh = 'block',
  properties = { { id = 'pl', unit = 'kPa' } },
  faceValues = { { 'top', 100.0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'hm', typeName = 'HmCoupledFemPhysics.3D', type = 'fem', mesh = 'block', materials = { 'poroElastic' },
  boundaryConditions = { 'supports', 'drained', 'load' },
}

function ProcessScript()
  local mesh = modelData:mesh('block')
  local P = mesh:nodeValueAccessor('P')
  local solver = fem.initTransientSolver('hm', 'solver', {}, assembleOnly)
  for step = 1, steps do
    setCurrentTime(step * 100)
    if assembleOnly then
      logMsg('info', string.format('residual: %g', fem.transientLinearResidual(solver, 100)))
    else
      fem.transientStep(solver, 100, true)
    end
  end
  logMsg('info', string.format('base centre pressure: %.6f kPa', P:value(id(math.floor(n / 2), math.floor(n / 2), 0))))
end
