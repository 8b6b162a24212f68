-- Water and gas pushed together through a core at steady state, the way
-- relative permeabilities are measured ("FlowFemPhysics.TwoPhaseFlow" with
-- "brooksCorey": K = 1e-12 m2, water viscosity 1e-6 kPa s, gas 2e-8 kPa s,
-- Swr = 0.2, Sgr = 0, lambda = 2, entry pressure Pd = 10 kPa). A core 1 m
-- long and 0.1 m high of ten quad4 cells; at its outlet the water pressure is
-- 90 kPa and the gas pressure 110 kPa, at its inlet each phase comes in at
-- the rate that a capillary pressure pc = 20 kPa everywhere carries:
--   Se = (Pd / pc)^lambda = 0.25,  Sw = Swr + (1 - Swr - Sgr) Se = 0.4,
--   krw = Se^((2 + 3 lambda) / lambda) = 3.906e-3,
--   krg = (1 - Se)^2 (1 - Se^((2 + lambda) / lambda)) = 0.5273,
--   q = K kr / mu dp / L with dp = 10 kPa for both phases.
-- So both pressures fall linearly by 10 kPa, the inlet is at 100 and
-- 120 kPa, and the saturation is 0.4 in every cell. The mobilities depend
-- on the saturation, the saturation on the pressures: the script starts
-- from the outlet pressures (pc = 20 kPa, the saturation of the steady
-- state) and repeats the solve with the saturation of the last one until
-- the pressures settle (a second solve changes nothing; from another pc
-- these plain repeats diverge, the mobilities are too steep in pc). The
-- run fails when a pressure misses the
-- closed form by more than the tolerance (relative to dp) or a cell's
-- saturation misses 0.4 by more.
--
--   orva -o <output folder> core.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-6

local L, H, n = 1.0, 0.1, 10
local K, uw, ug = 1e-12, 1e-6, 2e-8        -- m2, kPa s, kPa s
local Swr, Sgr, lambda, Pd = 0.2, 0.0, 2.0, 10.0
local pw0, pg0, dp = 90.0, 110.0, 10.0      -- outlet pressures, drop (kPa)
local pc = pg0 - pw0
local Se = (Pd / pc) ^ lambda
local Sw = Swr + (1 - Swr - Sgr) * Se
local krw = Se ^ ((2 + 3 * lambda) / lambda)
local krg = (1 - Se) ^ 2 * (1 - Se ^ ((2 + lambda) / lambda))
local Qw, Qg = K * krw / uw * dp / L * H, K * krg / ug * dp / L * H   -- m3/s through the core

Simulation{
  name = 'two-phase-core',
  description = 'Steady two-phase flow through a core against the Brooks-Corey closed forms',
  options = { maxThreads = 1 },
}

StateVar{ id = 'P', description = 'Water pressure', unit = 'kPa' }
StateVar{ id = 'Pg', description = 'Gas pressure', unit = 'kPa' }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'K', unit = 'm2' }, { id = 'Pht' }, { id = 'Uw', unit = 'kPa*s' }, { id = 'Ug', unit = 'kPa*s' },
    { id = 'R', unit = 'kJ/(mol*K)' }, { id = 'T', unit = 'K' }, { id = 'Mg', unit = 'kg/mol' },
    { id = 'Rhog', unit = 'kg/m3' }, { id = 'Swr' }, { id = 'Sgr' }, { id = 'Lambda' }, { id = 'Pd', unit = 'kPa' },
    { id = 'h', unit = 'm' },
  },
  values = { {
    id = 'sandstone', K = K, Pht = 0.2, Uw = uw, Ug = ug, R = 8.314e-3, T = 293.15, Mg = 0.029, Rhog = 1.2,
    Swr = Swr, Sgr = Sgr, Lambda = lambda, Pd = Pd, h = 1.0,
  } },
}

local nodes, cells = {}, {}
for j = 0, 1 do
  for i = 0, n do nodes[#nodes + 1] = { L * i / n, H * j } end
end
for i = 1, n do cells[#cells + 1] = { i, i + 1, i + n + 2, i + n + 1 } end
local inlet, outlet = { 1, n + 2 }, { n + 1, 2 * n + 2 }

Mesh{
  id = 'core',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'P', 'Pg' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad4', cellGroup = 'core', mat = 'sandstone', cellList = cells } },
  nodeSetData = { { id = 'inlet', nodeList = inlet }, { id = 'outlet', nodeList = outlet } },
}

BoundaryCondition{
  id = 'water',
  type = 'node pore pressure',
  mesh = 'core',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'outlet', pw0 } },
}

BoundaryCondition{
  id = 'gas',
  type = 'node gas pore pressure',
  mesh = 'core',
  properties = { { id = 'Pg', unit = 'kPa' } },
  nodeValues = { { 'outlet', pg0 } },
}

-- Half of each rate on each inlet node (positive values extract).
BoundaryCondition{
  id = 'waterIn',
  type = 'node pore flow',
  mesh = 'core',
  properties = { { id = 'qw', unit = 'm3/s' } },
  nodeValues = { { 'inlet', -Qw / 2 } },
}

BoundaryCondition{
  id = 'gasIn',
  type = 'node gas pore flow',
  mesh = 'core',
  properties = { { id = 'qg', unit = 'm3/s' } },
  nodeValues = { { 'inlet', -Qg / 2 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'core',
  typeName = 'FlowFemPhysics.TwoPhaseFlow',
  type = 'fem',
  mesh = 'core',
  materials = { 'brooksCorey' },
  boundaryConditions = { 'water', 'gas', 'waterIn', 'gasIn' },
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local mesh = modelData:mesh('core')
  local P, G = mesh:nodeValueAccessor('P'), mesh:nodeValueAccessor('Pg')
  for k = 1, mesh:numNodes() do
    P:setValue(k, pw0)
    G:setValue(k, pg0)
  end
  -- Each solve takes the saturation of the pressures before it.
  local change, passes = math.huge, 0
  while change > 1e-12 * dp do
    passes = passes + 1
    if passes > 100 then error('The pressures did not settle in 100 solves') end
    local before = {}
    for k = 1, mesh:numNodes() do before[k] = { P:value(k), G:value(k) } end
    fem.solve('core', 'solver')
    change = 0
    for k = 1, mesh:numNodes() do
      change = Checks.max(change, math.abs(P:value(k) - before[k][1]), math.abs(G:value(k) - before[k][2]))
    end
  end
  local X = mesh:nodeCoordAccessor()
  local err = 0
  for k = 1, mesh:numNodes() do
    local x = X:value(k)(1)
    err = Checks.max(err, math.abs(P:value(k) - (pw0 + dp * (L - x) / L)) / dp,
                     math.abs(G:value(k) - (pg0 + dp * (L - x) / L)) / dp)
  end
  local S = mesh:gaussAttributeAccessor('Sw')
  for c = 1, mesh:numCells() do
    for ip = 1, S:numPoints(mesh:cell(c)) do err = Checks.max(err, math.abs(S:value(mesh:cell(c), ip) - Sw)) end
  end
  logMsg('info', string.format('%d solves: inlet water %.6f kPa, gas %.6f kPa (closed form %.1f, %.1f); Sw %.6f ' ..
                               '(closed form %.4f); largest error %.3e', passes, P:value(1), G:value(1), pw0 + dp,
                               pg0 + dp, S:value(mesh:cell(1), 1), Sw, err))
  local results = FileIO('xdmf')
  results:setNodeData({ 'P', 'Pg' })
  results:setGaussData({ 'Sw' })
  results:save('$OUTPUT/core.xdmf', mesh, { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  Checks.within(err, tolerance, 'The core misses the closed form')
end
