-- Stress relaxation of rock salt: one unit hex8 cube of "DPCreep" on rollers
-- at x = 0, y = 0 and z = 0. At t = 0 the top is lowered to
-- eps_zz = -q0 / E (q0 = 1000 kPa) and then held while the salt creeps, in
-- steps up to 5e5 s. The law has two mechanisms, each activated by the
-- temperature T,
--   rate = A1 exp(-Q1 / (R T)) (q / So)^3 + A2 exp(-Q2 / (R T)) (q / So),
-- and under the held uniaxial strain q' = -E rate = -E (a1 q^3 + a2 q). With
-- the first mechanism alone (the default: a1 = 1e-18 1/(kPa^3 s), a2 = 0)
--   q(t) = (q0^-2 + 2 E a1 t)^(-1/2),
-- 811.107 kPa at 1e5 s and 527.046 kPa at 5e5 s; with both
-- (`userParams.mechanisms` 2: Q1 = 54 kJ/mol, Q2 = 30 kJ/mol, the factors
-- A1, A2 set so that a1 = 1e-18 and a2 = 2e-13 1/(kPa s) at 300 K)
--   q(t) = ((q0^-2 + a1 / a2) exp(2 E a2 t) - a1 / a2)^(-1/2),
-- and at `userParams.T` 330 K both run faster by exp(Q / R (1/300 - 1/330)),
-- 7.16 and 2.99 times. The run fails when a step misses this by more than
-- the tolerance (relative).
--
--   orva -o <output folder> relaxation.lua
--   orva -o <output folder> -u "{mechanisms = 2, T = 330}" relaxation.lua

local Checks -- the check helpers, loaded when the script runs

local params = userParams or {}
local tolerance = params.tolerance or 1e-4

local E, nu = 2.6e6, 0.3          -- kPa, -
local So, R = 1000.0, 8.314       -- kPa, J/(mol K)
local T = params.T or 300.0       -- K
local two = (params.mechanisms or 1) == 2
-- The activation energies and the factors that give the rates at 300 K.
local Q1, Q2 = two and 5.4e4 or 0.0, 3.0e4   -- J/mol
local A1 = 1e-9 * math.exp(Q1 / (R * 300))
local A2 = two and 2e-10 * math.exp(Q2 / (R * 300)) or 0.0
local a1 = A1 * math.exp(-Q1 / (R * T)) / So ^ 3
local a2 = A2 * math.exp(-Q2 / (R * T)) / So
local q0 = 1000.0                 -- initial axial stress (kPa)
local strain = -q0 / E            -- the held axial strain
local steps, duration = params.steps or 50, 5e5  -- s

Simulation{
  name = 'relaxation',
  description = 'Stress relaxation of rock salt against its closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 3 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'STol', unit = ' ' }, { id = 'T', unit = 'K' },
    { id = 'A1', unit = '1/s' }, { id = 'n1' }, { id = 'Q1', unit = 'J/mol' },
    { id = 'A2', unit = '1/s' }, { id = 'n2' }, { id = 'Q2', unit = 'J/mol' },
    { id = 'So', unit = 'kPa' }, { id = 'R', unit = 'J/(mol*K)' },
  },
  values = { {
    id = 'salt', E = E, nu = nu, STol = 1e-6, T = T,
    A1 = A1, n1 = 3, Q1 = Q1, A2 = A2, n2 = 1, Q2 = Q2, So = So, R = R,
  } },
}

Mesh{
  id = 'specimen',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 3,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = {
    { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 },
    { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 },
  },
  cellProperties = { 'mat' },
  cellData = { { cellType = 'hex8', cellGroup = 'salt', mat = 'salt', cellList = { { 1, 2, 3, 4, 5, 6, 7, 8 } } } },
  nodeSetData = {
    { id = 'x0', nodeList = { 1, 4, 5, 8 } }, { id = 'y0', nodeList = { 1, 2, 5, 6 } },
    { id = 'z0', nodeList = { 1, 2, 3, 4 } }, { id = 'top', nodeList = { 5, 6, 7, 8 } },
  },
}

local free = 1e20
BoundaryCondition{
  id = 'rollers',
  type = 'node displacements',
  mesh = 'specimen',
  properties = {
    { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free },
    { id = 'uz', unit = 'm', defVal = free },
  },
  -- The top is lowered by the axial strain of the unit cube.
  nodeValues = { { 'x0', 0.0 }, { 'y0', nil, 0.0 }, { 'z0', nil, nil, 0.0 }, { 'top', nil, nil, strain } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'salt',
  typeName = 'SolidFemPhysics.3D',
  type = 'fem',
  mesh = 'specimen',
  materials = { 'DPCreep' },
  boundaryConditions = { 'rollers' },
}

-- q' = -E (a1 q^3 + a2 q), Bernoulli's equation in q^-2.
local function relaxed(t)
  if a2 == 0 then return (q0 ^ -2 + 2 * E * a1 * t) ^ -0.5 end
  return ((q0 ^ -2 + a1 / a2) * math.exp(2 * E * a2 * t) - a1 / a2) ^ -0.5
end

-- The largest relative error of the Gauss stresses at time t.
local function stressError(mesh, S, t)
  local cell, expected, err = mesh:cell(1), relaxed(t), 0
  for ip = 1, S:numPoints(cell) do
    local sig = S:value(cell, ip)
    err = Checks.max(err, math.abs(-sig(3) - expected) / expected, math.abs(sig(1)) / expected,
                   math.abs(sig(2)) / expected)
  end
  logMsg('info', string.format('t %9.0f s: q %.4f kPa (closed form %.4f)', t, -S:value(cell, 1)(3), expected))
  return err
end

function ProcessScript()
  Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local mesh = modelData:mesh('specimen')
  local S = mesh:gaussAttributeAccessor('S')
  -- At t = 0 the top is lowered: an elastic step of the static solver, whose
  -- converged state the transient solver starts from once it is released.
  setCurrentTime(0)
  local static = fem.init('salt', 'solver', {
    type = 'static nonlinear', incrementsStrategy = 'load control', iterationsStrategy = 'load control',
    loadPredictorIncrement = 1.0, loadMaxIncrement = 1.0, tolerance = 1e-12,
  })
  local _, converged = fem.step(static, 1)
  if not converged then error('The elastic step did not converge') end
  fem.release(static)
  local err = stressError(mesh, S, 0)
  -- Then the top is held while the salt creeps: implicit time steps.
  local s = fem.init('salt', 'solver', { type = 'transient nonlinear', tolerance = 1e-8, iterationsMax = 50 })
  for step = 1, steps do
    local t = duration * step / steps
    local _, converged = fem.step(s, duration / steps)
    if not converged then error(string.format('The step to t = %g s did not converge', t)) end
    err = Checks.max(err, stressError(mesh, S, t))
  end
  fem.release(s)
  logMsg('info', string.format('max relative error: %.3e', err))
  -- The results to open in ParaView (the Gauss values interpolated to the nodes).
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/relaxation.xdmf', modelData:mesh('specimen'), { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  Checks.within(err, tolerance, 'The relaxation misses the closed form')
end
