-- Stress relaxation of rock salt: one unit hex8 cube of "DPCreep" (one
-- power-law mechanism, rate = A1 (q / So)^3) on rollers at x = 0, y = 0 and
-- z = 0. At t = 0 the top is lowered to eps_zz = -q0 / E (q0 = 1000 kPa) and
-- then held while the salt creeps, in steps up to 5e5 s. Under the held
-- uniaxial strain q' = -E A1 (q / So)^3, so
--   q(t) = (q0^-2 + 2 E A1 t / So^3)^(-1/2),
-- 811.107 kPa at 1e5 s and 527.046 kPa at 5e5 s. The run fails when a step
-- misses this by more than the tolerance (relative).
--
--   orva -o <output folder> relaxation.lua
--   orva -o <output folder> -u "{tolerance = 1e-6}" relaxation.lua

local Checks -- the check helpers, loaded when the script runs

local params = userParams or {}
local tolerance = params.tolerance or 1e-4

local E, nu = 2.6e6, 0.3          -- kPa, -
local A1, So = 1e-9, 1000.0       -- 1/s, kPa
local q0 = 1000.0                 -- initial axial stress (kPa)
local strain = -q0 / E            -- the held axial strain
local steps, duration = 50, 5e5  -- s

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
    id = 'salt', E = E, nu = nu, STol = 1e-6, T = 300,
    A1 = A1, n1 = 3, Q1 = 0, A2 = 0, n2 = 1, Q2 = 0, So = So, R = 8.314,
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

local function relaxed(t)
  return (q0 ^ -2 + 2 * E * A1 * t / So ^ 3) ^ -0.5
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
  Checks.within(err, tolerance, 'The relaxation misses the closed form')
end
