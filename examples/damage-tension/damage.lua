-- A bar of concrete-like material pulled apart until it breaks: one
-- plane-stress square quad4 of side h (0.1 m, `userParams.h`; the element
-- size of the regularisation is h too) of "isotropicDamage" with the energy
-- norm (criterion 0) and the exponential law regularised by the fracture
-- energy and the tensile strength (law 4), nu = 0.2, on rollers at the left
-- and the bottom. The right side is pulled to a strain of 1e-3, let back to
-- 0 and pulled again to 5e-3. The stress stays uniaxial, so the equivalent
-- strain is eps and the lateral strain -nu eps; kappa, the largest eps so
-- far, gives the damage
--   D = 0                                                for kappa <= k0
--   D = 1 - k0 / kappa exp(-beta (kappa / k0 - 1))       beyond,
--   beta = 1 / (Gf E / ((k0 E)^2 h) - 1/2)
-- and sigma = (1 - D) E eps: unloading and reloading follow the secant to
-- the origin. The energy dissipated per unit area of the crack, h times the
-- work less the elastic energy left, is
--   h k0 E k0 (1/2 + (1 - g) / beta) - h E k0 g kappa / 2,  g = exp(-beta (kappa / k0 - 1)),
-- which tends to Gf whatever h: the regularisation the model exists for.
-- The run fails when a step's stress or lateral displacement misses the
-- closed form by more than the tolerance (relative to the strength E k0 and
-- to nu h k0), or the dissipated energy (trapezoid rule over the steps)
-- misses its closed form by more than 1e-3 of Gf or Gf by more than 1e-2.
--
--   orva -o <output folder> damage.lua
--   orva -o <output folder> -u "{h = 0.05, tolerance = 1e-8}" damage.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-6

local E, nu = 3.0e7, 0.2         -- kPa, -
local k0, Gf = 1.0e-4, 0.1       -- damage threshold (-), fracture energy (kN/m)
local h = params.h or 0.1        -- side of the square cell (m)
local ft = E * k0
local beta = 1 / (Gf * E / (ft * ft * h) - 0.5)
-- The strain path: the end of each leg and its steps.
local path = { { 1.0e-3, 50 }, { 0.0, 20 }, { 5.0e-3, 250 } }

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

local function damage(kappa)
  if kappa <= k0 then return 0 end
  return 1 - k0 / kappa * math.exp(-beta * (kappa / k0 - 1))
end

local function dissipated(kappa)
  if kappa <= k0 then return 0 end
  local g = math.exp(-beta * (kappa / k0 - 1))
  return h * ft * k0 * (0.5 + (1 - g) / beta) - h * ft * g * kappa / 2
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
  local err, work, lastEps, lastSigma, kappa = 0, 0, 0, 0, 0
  local step = 0
  for _, leg in ipairs(path) do
    local from, to, n = lastEps, leg[1], leg[2]
    for k = 1, n do
      step = step + 1
      local eps = from + (to - from) * k / n
      pull:setValue(3, eps * h)
      supports:reloadNodeBoundaryData(3)
      fem.update(s, 'fixedBcsChanged')
      local _, converged = fem.step(s, step)
      if not converged then error(string.format('Step %d did not converge', step)) end
      kappa = math.max(kappa, eps)
      local expected = (1 - damage(kappa)) * E * eps
      err = Checks.max(err, Checks.gaussError(mesh, 'S', { expected }, ft, { 1 }),
                       Checks.nodeError(mesh, 'u', function(x) return { eps * x(1), -nu * eps * x(2) } end,
                                        nu * h * k0))
      local sigma = S:value(cell, 1)(1)
      work = work + 0.5 * (sigma + lastSigma) * (eps - lastEps)
      lastEps, lastSigma = eps, sigma
      if step % 10 == 0 then
        logMsg('info', string.format('eps %.5f: sigma_xx %.6f kPa (closed form %.6f)', eps, sigma, expected))
      end
    end
  end
  fem.release(s)
  local energy = h * (work - 0.5 * lastSigma * lastEps)
  local energyErr = math.abs(energy - dissipated(kappa)) / Gf
  logMsg('info', string.format('max error %.3e; dissipated %.6f kN/m against %.6f (%.3e of Gf %.6f)', err, energy,
                               dissipated(kappa), energyErr, Gf))
  -- The results to open in ParaView (the Gauss values interpolated to the nodes).
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/damage.xdmf', modelData:mesh('bar'), { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  Checks.within(err, tolerance, 'The softening bar misses the closed form')
  Checks.within(energyErr, 1e-3, 'The dissipated energy misses its closed form')
  Checks.within(math.abs(energy - Gf) / Gf, 1e-2, 'The dissipated energy misses Gf')
end
