-- A bar of concrete-like material pulled apart until it breaks: one
-- plane-stress quad4 (0.1 m x 0.1 m, so the element size h is 0.1 m) of
-- "isotropicDamage" with the energy norm (criterion 0) and the exponential
-- law regularised by the fracture energy and the tensile strength (law 4),
-- nu = 0, on rollers at the left and the bottom. The right side is moved
-- to a strain of 3e-3 in 150 steps. In closed form
--   sigma = E eps                                       for eps <= k0
--   sigma = E k0 exp(-beta (eps / k0 - 1))               beyond,
--   beta  = 1 / (Gf E / ((k0 E)^2 h) - 1/2) = 0.352941,
-- and the energy dissipated per unit volume, h times the area under the
-- curve, is Gf whatever h. The run fails when a step's stress misses the
-- closed form by more than the tolerance (relative to the strength E k0),
-- or when h times the area (trapezoid rule over the steps) misses Gf by
-- more than 1e-3 of Gf.
--
--   orva -o <output folder> damage.lua
--   orva -o <output folder> -u "{tolerance = 1e-8}" damage.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-6

local E, nu = 3.0e7, 0.0         -- kPa, -
local k0, Gf = 1.0e-4, 0.1       -- damage threshold (-), fracture energy (kN/m)
local h = 0.1                    -- side of the square cell (m)
local strain, steps = 3.0e-3, 150
local ft = E * k0
local beta = 1 / (Gf * E / (ft * ft * h) - 0.5)

Simulation{
  name = 'damage',
  description = 'A bar softening in tension against the closed form of exponential damage',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' },
    { id = 'DAMCRT' }, { id = 'DAMLAW' }, { id = 'R0' }, { id = 'Gf', unit = 'kN/m' },
  },
  -- h here is the plane-stress thickness.
  values = { { id = 'concrete', E = E, nu = nu, h = 1.0, DAMCRT = 0, DAMLAW = 4, R0 = k0, Gf = Gf } },
}

Mesh{
  id = 'bar',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = { { 0.0, 0.0 }, { h, 0.0 }, { h, h }, { 0.0, h } },
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad4', cellGroup = 'bar', mat = 'concrete', cellList = { { 1, 2, 3, 4 } } } },
  nodeSetData = {
    { id = 'left', nodeList = { 1, 4 } }, { id = 'bottom', nodeList = { 1, 2 } }, { id = 'right', nodeList = { 2, 3 } },
  },
}

local free = 1e20
BoundaryCondition{
  id = 'supports',
  type = 'node displacements',
  mesh = 'bar',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  -- The right side's pull (the third line) is moved by the script step by step.
  nodeValues = { { 'left', 0.0 }, { 'bottom', nil, 0.0 }, { 'right', 0.0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'bar',
  typeName = 'SolidFemPhysics.PlaneStress',
  type = 'fem',
  mesh = 'bar',
  materials = { 'isotropicDamage' },
  boundaryConditions = { 'supports' },
}

local function closedForm(eps)
  if eps <= k0 then return E * eps end
  return ft * math.exp(-beta * (eps / k0 - 1))
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local s = fem.init('bar', 'solver', {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0,
    loadMaxIncrement = 1.0,
    tolerance = 1e-10,
  })
  local mesh = modelData:mesh('bar')
  local S = mesh:gaussAttributeAccessor('S')
  local supports = modelData:boundaryCondition('supports')
  local pull = supports:propertyAccessor('ux')
  local cell = mesh:cell(1)
  local err, area, lastEps, lastSigma = 0, 0, 0, 0
  for step = 1, steps do
    local eps = strain * step / steps
    pull:setValue(3, eps * h)
    supports:reloadNodeBoundaryData(3)
    fem.update(s, 'fixedBcsChanged')
    local _, converged = fem.step(s, step)
    if not converged then error(string.format('Step %d did not converge', step)) end
    local expected = closedForm(eps)
    err = Checks.max(err, Checks.gaussError(mesh, 'S', { expected }, ft, { 1 }))
    local sigma = S:value(cell, 1)(1)
    area = area + 0.5 * (sigma + lastSigma) * (eps - lastEps)
    lastEps, lastSigma = eps, sigma
    if step % 10 == 0 then
      logMsg('info', string.format('eps %.5f: sigma_xx %.6f kPa (closed form %.6f)', eps, sigma, expected))
    end
  end
  fem.release(s)
  local energyErr = math.abs(h * area - Gf) / Gf
  logMsg('info', string.format('max stress error %.3e of the strength; h * area %.6f kN/m against Gf %.6f (%.3e)',
                               err, h * area, Gf, energyErr))
  Checks.within(err, tolerance, 'The softening bar misses the closed form')
  if not (energyErr < 1e-3) then
    error(string.format('The dissipated energy misses Gf by %.3e (tolerance 1e-3)', energyErr))
  end
end
