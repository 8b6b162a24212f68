-- A drained biaxial test on one plane-strain quad4 (1 m x 1 m) of
-- Mohr-Coulomb soil ("mohrCoulomb", dilation angle psi), on rollers at the
-- left and the bottom. First the lateral pressure p acts on the right with
-- the top held, then the top is pushed down to a strain of 1 % in 40 steps.
-- With sigma_xx = -p fixed, -sigma_yy grows by E / (1 - nu^2) |d eps_yy|
-- from nu / (1 - nu) p until it reaches the strength
--   sigma_1 = p (1 + sin phi) / (1 - sin phi) + 2 c cos phi / (1 - sin phi)
-- and stays there. Up to then the sample widens elastically,
-- d eps_xx = -nu / (1 - nu) d eps_yy; once it yields the stresses stand
-- still and the flow rule alone widens it,
--   d eps_xx = -(1 + sin psi) / (1 - sin psi) d eps_yy,
-- so the volume grows by 2 sin psi / (1 - sin psi) |d eps_yy| (none at
-- psi = 0). The run fails when a step misses either closed form by more than
-- the tolerance (the stress relative to sigma_1, the lateral displacement
-- relative to its final value).
--
--   orva -o <output folder> biaxial.lua
--   orva -o <output folder> -u "{psi = 30, tolerance = 1e-6}" biaxial.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-6

local E, nu = 1.0e5, 0.3                 -- kPa, -
local c, phi = 10.0, math.pi / 6          -- kPa, rad
local psi = math.rad(params.psi or 10)   -- dilation angle (given in degrees)
local p = 100.0                          -- lateral pressure (kPa)
local strain, steps = 0.01, 40           -- final vertical shortening, its steps
local strength = p * (1 + math.sin(phi)) / (1 - math.sin(phi)) + 2 * c * math.cos(phi) / (1 - math.sin(phi))

Simulation{
  name = 'biaxial',
  description = 'Drained biaxial test of Mohr-Coulomb soil against its closed-form strength',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' },
    { id = 'Coh', unit = 'kPa' }, { id = 'Phi', unit = 'rad' }, { id = 'Psi', unit = 'rad' },
  },
  values = { { id = 'soil', E = E, nu = nu, h = 1.0, Coh = c, Phi = phi, Psi = psi } },
}

Mesh{
  id = 'sample',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = { { 0.0, 0.0 }, { 1.0, 0.0 }, { 1.0, 1.0 }, { 0.0, 1.0 } },
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad4', cellGroup = 'soil', mat = 'soil', cellList = { { 1, 2, 3, 4 } } } },
  nodeSetData = {
    { id = 'left', nodeList = { 1, 4 } }, { id = 'bottom', nodeList = { 1, 2 } }, { id = 'top', nodeList = { 3, 4 } },
  },
  boundaryEdgeData = { { id = 'right', cellList = { { 1, 2 } } } },  -- edge 2 runs from node 2 to 3
}

local free = 1e20
BoundaryCondition{
  id = 'rollers',
  type = 'node displacements',
  mesh = 'sample',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  -- The top's settlement (the third line) is moved by the script step by step.
  nodeValues = { { 'left', 0.0 }, { 'bottom', nil, 0.0 }, { 'top', nil, 0.0 } },
}

BoundaryCondition{
  id = 'confinement',
  type = 'pressure load',
  mesh = 'sample',
  properties = { { id = 'pl', unit = 'kPa' } },
  edgeValues = { { 'right', p } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'soil',
  typeName = 'SolidFemPhysics.PlaneStrain',
  type = 'fem',
  mesh = 'sample',
  materials = { 'mohrCoulomb' },
  boundaryConditions = { 'rollers', 'confinement' },
}

-- The closed form of -sigma_yy at a vertical strain eps (negative).
local function axialStress(eps)
  return math.min(nu / (1 - nu) * p - E / (1 - nu * nu) * eps, strength)
end

-- The closed form of eps_xx: elastic up to the yield strain, then the flow rule's.
local yieldStrain = -(strength - nu / (1 - nu) * p) * (1 - nu * nu) / E
local function lateralStrain(eps)
  local elastic = -p * (1 + nu) * (1 - 2 * nu) / (E * (1 - nu))
  if eps >= yieldStrain then return elastic - nu / (1 - nu) * eps end
  local dilatancy = (1 + math.sin(psi)) / (1 - math.sin(psi))
  return elastic - nu / (1 - nu) * yieldStrain - dilatancy * (eps - yieldStrain)
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local s = fem.init('soil', 'solver', {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0,
    loadMaxIncrement = 1.0,
    tolerance = 1e-10,
  })
  local mesh = modelData:mesh('sample')
  local S = mesh:gaussAttributeAccessor('S')
  local rollers = modelData:boundaryCondition('rollers')
  local settlement = rollers:propertyAccessor('uy')
  local pressure = modelData:boundaryCondition('confinement'):propertyAccessor('pl')
  local widening = lateralStrain(-strain)
  local err = 0
  -- Step 0 applies the confinement with the top held; each later one moves
  -- the top and keeps the pressure at p.
  for step = 0, steps do
    local eps = -strain * step / steps
    settlement:setValue(3, eps)
    rollers:reloadNodeBoundaryData(3)
    -- The load factor grows by one each step: the pressure is scaled back.
    pressure:setValue(1, p / (step + 1))
    fem.update(s, 'fixedBcsChanged')
    local t, converged = fem.step(s, step + 1)
    if not converged then error(string.format('Step %d did not converge', step)) end
    local expected = axialStress(eps)
    local cell = mesh:cell(1)
    err = Checks.max(err, Checks.gaussError(mesh, 'S', { -p, -expected }, strength, { 1 }))
    -- The right side moves by eps_xx (the sample is 1 m wide).
    local exx = lateralStrain(eps)
    err = Checks.max(err, Checks.nodeError(mesh, 'u', function(x) return { exx * x(1) } end, widening))
    logMsg('info', string.format('eps_yy %.5f: -sigma_yy %.4f (closed form %.4f), eps_xx %.6f, load %.2f', eps,
                                 -S:value(cell, 1)(2), expected, exx, t))
  end
  fem.release(s)
  logMsg('info', string.format('max relative error: %.3e', err))
  -- The results to open in ParaView (the Gauss values interpolated to the nodes).
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/biaxial.xdmf', modelData:mesh('sample'), { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  Checks.within(err, tolerance, 'The biaxial test misses the closed form')
end
