-- A concrete bar pulled apart by "crackingCrushingPlasticDamage": one
-- plane-strain quad4 (0.1 m x 0.1 m, so the element length Lch is 0.1 m),
-- nu = 0 (uniaxial strain is uniaxial stress), on rollers at the left and
-- the bottom, its right side moved to a strain of 2e-3 in 200 steps. The
-- shear surface and the cap are kept far away (large cohesion, cap centre
-- far out), so the effective stress is E eps and the damage of the tensile
-- history alone scales it:
--   sigma = E eps                                  for eps <= eps0 = Ft0 / E
--   sigma = Ft0 exp(-kt (eps - eps0)),  kt = Ft0 Lch / Gf = 3000,  beyond,
-- and Lch times the area beyond eps0, the energy dissipated per unit crack
-- area, is Gf (1 - exp(-kt (eps_end - eps0))), which tends to Gf. The run
-- fails when a step's stress misses the closed form by more than the
-- tolerance (relative to Ft0), or when Lch times the trapezoid area misses
-- the closed-form energy by more than 1e-3 of it.
--
--   orva -o <output folder> plasticDamage.lua
--   orva -o <output folder> -u "{tolerance = 1e-8}" plasticDamage.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-6

local E, nu = 3.0e7, 0.0          -- kPa, -
local Ft0, Gf = 3000.0, 0.1       -- tensile strength (kPa), fracture energy (kN/m)
local h = 0.1                     -- side of the square cell (m), its length Lch
local strain, steps = 2.0e-3, 200
local eps0 = Ft0 / E
local kt = Ft0 * h / Gf

Simulation{
  name = 'plasticDamage',
  description = 'A concrete bar softening in tension against the closed form of its tensile damage',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' },
    -- damage: strengths, the strain at the compressive peak, energies
    { id = 'Fcm', unit = 'kPa' }, { id = 'Rcm' }, { id = 'Ft0', unit = 'kPa' }, { id = 'Fbt', unit = 'kPa' },
    { id = 'Ftc', unit = 'kPa' }, { id = 'Fc0', unit = 'kPa' }, { id = 'Fbc', unit = 'kPa' }, { id = 'Rho' },
    { id = 'Gf', unit = 'kN/m' }, { id = 'Gc', unit = 'kN/m' },
    -- plasticity: the shear surface and its cap
    { id = 'Coh', unit = 'kPa' }, { id = 'Phi', unit = 'rad' }, { id = 'Psi', unit = 'rad' },
    { id = 'Alpha' }, { id = 'Beta' }, { id = 'Gamma' }, { id = 'A', unit = 'kPa' },
    { id = 'InitialCenter', unit = 'kPa' }, { id = 'Ratio' },
  },
  values = { {
    id = 'concrete', E = E, nu = nu, h = 1.0,
    Fcm = 3.0e4, Rcm = 2.2e-3, Ft0 = Ft0, Fbt = 3480, Ftc = 12000, Fc0 = 1.0e4, Fbc = 34800, Rho = 0.6,
    Gf = Gf, Gc = 20,
    Coh = 1.0e8, Phi = 0.5, Psi = 0.3, Alpha = 1, Beta = 0.9, Gamma = 0.2, A = 10,
    InitialCenter = -1.0e9, Ratio = 2,
  } },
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
  typeName = 'SolidFemPhysics.PlaneStrain',
  type = 'fem',
  mesh = 'bar',
  materials = { 'crackingCrushingPlasticDamage' },
  boundaryConditions = { 'supports' },
}

local function closedForm(eps)
  if eps <= eps0 then return E * eps end
  return Ft0 * math.exp(-kt * (eps - eps0))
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
    err = Checks.max(err, Checks.gaussError(mesh, 'S', { expected }, Ft0, { 1 }))
    local sigma = S:value(cell, 1)(1)
    if lastEps >= eps0 * (1 - 1e-12) then
      area = area + 0.5 * (sigma + lastSigma) * (eps - lastEps)
    end
    lastEps, lastSigma = eps, sigma
    if step % 20 == 0 then
      logMsg('info', string.format('eps %.5f: sigma_xx %.6f kPa (closed form %.6f)', eps, sigma, expected))
    end
  end
  fem.release(s)
  local energy = Gf * (1 - math.exp(-kt * (strain - eps0)))
  local energyErr = math.abs(h * area - energy) / energy
  logMsg('info', string.format('max stress error %.3e of Ft0; Lch * area %.6f kN/m against %.6f (%.3e)',
                               err, h * area, energy, energyErr))
  Checks.within(err, tolerance, 'The softening bar misses the closed form')
  if not (energyErr < 1e-3) then
    error(string.format('The dissipated energy misses its closed form by %.3e (tolerance 1e-3)', energyErr))
  end
end
