-- Groundwater carrying heat along a 10 m aquifer layer: pore pressure and
-- temperature solved together ("ThCoupledFemPhysics.heatFlow"). Water enters
-- at x = 0 at 285 K and leaves at x = L, held at 283 K; the Darcy flux is
-- v = K dp / (gw L) = 1e-7 m/s (about 3 m a year). In steady state
-- rhoF cpF v T' = lambda T'', so
--
--   (T - T0) / (TL - T0) = (exp(Pe x / L) - 1) / (exp(Pe) - 1),
--   Pe = rhoF cpF v L / lambda,
--
-- lambda = (1 - n) k + n kF the conductivity of rock and water together.
-- The script compares the computed profile with it and fails the run when
-- the error, in units of TL - T0, reaches userParams.tolerance.
--
--   orva -o out examples/heat-advection/advection.lua
--   orva -o out -u "{tolerance = 1e-4}" examples/heat-advection/advection.lua
--   orva -o out -u "{threads = 4}" examples/heat-advection/advection.lua     elements on 4 worker threads
--
-- The advection term is plain Galerkin: keep the cell Peclet number
-- rhoF cpF |v| h / (2 lambda) below 1 (here 0.008).

local params = userParams or {}
local tolerance = params.tolerance or 1e-3

local L, H, n = 10.0, 0.1, 100       -- length, height (m), cells along the layer
local K, gw, dp = 1e-7, 10.0, 100.0  -- conductivity (m/s), unit weight (kN/m3), pressure drop (kPa)
local porosity, k, kF = 0.2, 2.8, 0.6
local rhoF, cpF = 1000.0, 4180.0
local T0, TL = 285.0, 283.0

local lambda = (1 - porosity) * k + porosity * kF
local v = K * dp / (gw * L)
local Pe = rhoF * cpF * v * L / lambda

Simulation{
  name = 'advection',
  description = 'Heat carried by groundwater along a layer against the steady advection-diffusion profile',
  options = { maxThreads = params.threads or 1 },
}

StateVar{ id = 'P', description = 'Pore pressure', unit = 'kPa' }
StateVar{ id = 'T', description = 'Temperature', unit = 'K' }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' },
                 { id = 'k', unit = 'W/(m.K)' }, { id = 'kF', unit = 'W/(m.K)' }, { id = 'alpha', unit = '1/K' },
                 { id = 'alphaF', unit = '1/K' }, { id = 'rhoF', unit = 'kg/m3' }, { id = 'cpF', unit = 'J/(kg.K)' },
                 { id = 'h', unit = 'm' } },
  values = { { id = 'sand', K = K, gw = gw, Pht = porosity, k = k, kF = kF, alpha = 1e-5, alphaF = 2e-4,
               rhoF = rhoF, cpF = cpF, h = 1.0 } },
}

local nodes, cells = {}, {}
for j = 0, 1 do
  for i = 0, n do nodes[#nodes + 1] = { L * i / n, H * j } end
end
for i = 1, n do cells[#cells + 1] = { i, i + 1, i + n + 2, i + n + 1 } end

Mesh{
  id = 'layer',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'P', 'T' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad4', cellGroup = 'layer', mat = 'sand', cellList = cells } },
  nodeSetData = { { id = 'inlet', nodeList = { 1, n + 2 } }, { id = 'outlet', nodeList = { n + 1, 2 * n + 2 } } },
}

BoundaryCondition{
  id = 'pressures',
  type = 'node pore pressure',
  mesh = 'layer',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'inlet', dp }, { 'outlet', 0.0 } },
}

BoundaryCondition{
  id = 'temperatures',
  type = 'node temperature',
  mesh = 'layer',
  properties = { { id = 'T', unit = 'K' } },
  nodeValues = { { 'inlet', T0 }, { 'outlet', TL } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

-- One material table for both fields: "thermoPorous" is also the flow's
-- "saturated" material ("K", "gw", "Pht"); "k" is the rock's conductivity.
PhysicalMethod{
  id = 'th',
  typeName = 'ThCoupledFemPhysics.heatFlow',
  type = 'fem',
  mesh = 'layer',
  materials = 'thermoPorous',
  boundaryConditions = { 'pressures', 'temperatures' },
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  -- The advection takes the Darcy flux of the pressures in the state: the
  -- first solve finds them (they do not depend on T), the second the
  -- temperatures they carry.
  fem.solve('th', 'solver')
  fem.solve('th', 'solver')
  local T = modelData:mesh('layer'):nodeValueAccessor('T')
  logMsg('info', string.format('Pe = %.4f', Pe))
  local err = 0
  for _, x in ipairs({ 2.5, 5.0, 7.5 }) do
    local node = math.floor(x / L * n + 0.5) + 1
    local exact = (math.exp(Pe * x / L) - 1) / (math.exp(Pe) - 1)
    local value = T:value(node)
    if type(value) ~= 'number' then value = value(1) end
    local ratio = (value - T0) / (TL - T0)
    logMsg('info', string.format('x = %.1f m: T = %.5f K, (T - T0) / (TL - T0) = %.6f (closed form %.6f)', x, value,
                                 ratio, exact))
    err = Checks.max(err, math.abs(ratio - exact))
  end
  -- The results to open in ParaView.
  local results = FileIO('xdmf')
  results:setNodeData({ 'P', 'T' })
  results:save('$OUTPUT/advection.xdmf', modelData:mesh('layer'))
  if not (err < tolerance) then
    error(string.format('The temperature profile misses the closed form by %.2e (tolerance %.1e)', err, tolerance))
  end
end
