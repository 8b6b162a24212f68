-- Timed end-to-end run (not a test): a 1 m block of n^3 hex8 cells of
-- saturated flow, the pressure on its top face lowered to 0 at the start;
-- a few implicit transient steps.
--
--   orva -o <folder> -u "{n = 20}" blockTransient.lua     (9,261 dofs)
--   orva -o <folder> -u "{n = 46}" blockTransient.lua     (10^5 cells, 103,823 dofs)
--
-- The log's timer lines ("FEM matrix assembly", "FEM Solver") give the
-- assembly and solve of each step; -u "{steps = 5}" sets the step count.

local params = userParams or {}
local n = params.n or 20
local steps = params.steps or 3

Simulation{ name = 'blockTransient', options = { maxThreads = params.threads or 1 } }

StateVar{ id = 'P', unit = 'kPa' }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' },
                 { id = 'Bp', unit = '1/kPa' } },
  values = { { id = 'soil', K = 1e-6, gw = 10, Pht = 0.3, Bp = 1e-5 } },
}

local function id(i, j, k) return 1 + i + (n + 1) * (j + (n + 1) * k) end
local nodes, top = {}, {}
for k = 0, n do
  for j = 0, n do
    for i = 0, n do
      nodes[#nodes + 1] = { i / n, j / n, k / n }
      if k == n then top[#top + 1] = id(i, j, k) end
    end
  end
end
local cells = {}
for k = 0, n - 1 do
  for j = 0, n - 1 do
    for i = 0, n - 1 do
      cells[#cells + 1] = { id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                            id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1) }
    end
  end
end

Mesh{
  id = 'block', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'P' },
  nodeData = nodes, cellProperties = { 'mat' },
  cellData = { { cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = cells } },
  nodeSetData = { { id = 'top', nodeList = top } },
}

BoundaryCondition{
  id = 'drained', type = 'node pore pressure', mesh = 'block',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'top', 0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'flow', typeName = 'FlowFemPhysics.Flow', type = 'fem', mesh = 'block', materials = { 'saturated' },
  boundaryConditions = { 'drained' }, velocityMode = 'none',
}

function ProcessScript()
  local mesh = modelData:mesh('block')
  local P = mesh:nodeValueAccessor('P')
  for i = 1, mesh:numNodes() do P:setValue(i, 100) end
  local solver = fem.initTransientSolver('flow', 'solver')
  for step = 1, steps do
    setCurrentTime(step)
    fem.transientStep(solver, 1.0, true)
  end
  logMsg('info', string.format('base centre pressure: %.6f kPa', P:value(id(math.floor(n / 2), math.floor(n / 2), 0))))
end
