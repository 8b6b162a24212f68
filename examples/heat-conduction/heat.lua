-- Transient heat conduction into a semi-infinite solid: a bar of 1 m at
-- 0 K whose end x = 0 is brought to 100 K at t = 0. With the diffusivity
-- alpha = k / (rho cp) the closed form is
--   T(x, t) = 100 erfc(x / (2 sqrt(alpha t))),
-- which the bar follows while the heat has not reached its far end. After
-- 100 implicit steps of 100 s the run fails when the temperature at 0.05,
-- 0.1 or 0.2 m misses it by more than the tolerance (K).
--
--   orva -o <output folder> heat.lua
--   orva -o <output folder> -u "{tolerance = 0.2}" heat.lua

local params = userParams or {}
local tolerance = params.tolerance or 0.3

local L, H, n = 1.0, 0.005, 200   -- length, height (m), cells along the bar
local k, rho, cp = 1.0, 1000.0, 1000.0
local alpha = k / (rho * cp)      -- 1e-6 m2/s
local T1 = 100.0                  -- K at x = 0
local dt, steps = 100.0, 100

Simulation{
  name = 'heat',
  description = 'Heat conduction into a semi-infinite solid against the erfc solution',
  options = { maxThreads = 1 },
}

StateVar{ id = 'T', description = 'Temperature', unit = 'K' }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'k', unit = 'W/(m.K)' }, { id = 'rho', unit = 'kg/m3' }, { id = 'cp', unit = 'J/(kg.K)' },
                 { id = 'h', unit = 'm' } },
  values = { { id = 'rock', k = k, rho = rho, cp = cp, h = 1.0 } },
}

-- Two rows of n + 1 nodes; cell i joins nodes i, i + 1 of both rows.
local nodes, cells = {}, {}
for j = 0, 1 do
  for i = 0, n do nodes[#nodes + 1] = { L * i / n, H * j } end
end
for i = 1, n do cells[#cells + 1] = { i, i + 1, i + n + 2, i + n + 1 } end

Mesh{
  id = 'bar',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'T' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad4', cellGroup = 'bar', mat = 'rock', cellList = cells } },
  nodeSetData = { { id = 'hot', nodeList = { 1, n + 2 } } },
}

BoundaryCondition{
  id = 'hotEnd',
  type = 'node temperature',
  mesh = 'bar',
  properties = { { id = 'T', unit = 'K' } },
  nodeValues = { { 'hot', T1 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'heat',
  typeName = 'HeatFemPhysics.heat',
  type = 'fem',
  mesh = 'bar',
  boundaryConditions = { 'hotEnd' },
}

-- erfc by Abramowitz and Stegun 7.1.26 (absolute error below 1.5e-7).
local function erfc(x)
  local t = 1 / (1 + 0.3275911 * x)
  local p = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))))
  return p * math.exp(-x * x)
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local solver = fem.initTransientSolver('heat', 'solver', {}, false)
  for _ = 1, steps do fem.transientStep(solver, dt) end
  local t = dt * steps
  local mesh = modelData:mesh('bar')
  local T = mesh:nodeValueAccessor('T')
  local err = 0
  for _, x in ipairs({ 0.05, 0.1, 0.2 }) do
    local node = math.floor(x / L * n + 0.5) + 1
    local exact = T1 * erfc(x / (2 * math.sqrt(alpha * t)))
    local value = T:value(node)
    if type(value) ~= 'number' then value = value(1) end
    logMsg('info', string.format('x = %.2f m: T = %.3f K (closed form %.3f K)', x, value, exact))
    err = Checks.max(err, math.abs(value - exact))
  end
  -- The results to open in ParaView.
  local results = FileIO('xdmf')
  results:setNodeData({ 'T' })
  results:save('$OUTPUT/heat.xdmf', modelData:mesh('bar'))
  if not (err < tolerance) then
    error(string.format('The temperature misses the erfc solution by %.3f K (tolerance %.2f K)', err, tolerance))
  end
end
