-- A drained triaxial test of a normally consolidated clay ("modifiedCamClay":
-- M = 1.2, lambda = 0.2, kappa = 0.04, e0 = 1, nu = 0.3): one unit hex8 on
-- rollers at x = 0, y = 0 and z = 0, at rest under p0 = 200 kPa with its
-- preconsolidation pressure pc = p0 (set as the initial state of the Gauss
-- points), the cell pressure p0 held on the faces x = 1 and y = 1 while the
-- top is pushed down by its height in 1000 steps (the small-strain measure,
-- far enough to come near the critical state). Compression
-- positive: p = -tr(sigma) / 3, q = sigma_xx - sigma_zz. The closed forms:
--   the drained path  q = 3 (p - p0), towards the critical state q = M p at
--                     p = 3 p0 / (3 - M) = 333.33 kPa, q = 400 kPa;
--   the yield surface q^2 = M^2 p (pc - p) gives pc from (p, q);
--   the void ratio    e = e0 - kappa ln(p / p0) - (lambda - kappa) ln(pc / p0),
--                     so the volumetric strain is ln((1 + e) / (1 + e0))
--                     (-0.1127 at the critical state).
-- The run fails when a step's volumetric strain misses the void-ratio law
-- by more than the tolerance (relative to its critical-state value;
-- default 10 / steps: the steps' error is first order, 2.9e-3 at 1000),
-- the cell pressure or the drained path misses by 1e-6 of p0, or the final
-- q / p misses M by 1e-2.
--
--   orva -o <output folder> triaxial.lua
--   orva -o <output folder> -u "{steps = 4000}" triaxial.lua

local params = userParams or {}
local steps = params.steps or 1000
local tolerance = params.tolerance or 10 / steps

local M, lambda, kappa, e0, nu = 1.2, 0.2, 0.04, 1.0, 0.3
local p0 = 200.0                  -- cell pressure and preconsolidation (kPa)
local strain = 1.0                -- final axial shortening (small-strain measure)

Simulation{
  name = 'cam-clay-triaxial',
  description = 'Drained triaxial test of modified Cam-clay against its critical state and void-ratio law',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 3 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'M', unit = ' ' }, { id = 'l', unit = ' ' },
    { id = 'k', unit = ' ' }, { id = 'e0', unit = ' ' },
  },
  values = { { id = 'clay', E = 1.0e4, nu = nu, M = M, l = lambda, k = kappa, e0 = e0 } },
}

Mesh{
  id = 'sample',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 3,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } },
  cellProperties = { 'mat' },
  cellData = { { cellType = 'hex8', cellGroup = 'clay', mat = 'clay', cellList = { { 1, 2, 3, 4, 5, 6, 7, 8 } } } },
  nodeSetData = {
    { id = 'x0', nodeList = { 1, 4, 5, 8 } }, { id = 'y0', nodeList = { 1, 2, 5, 6 } },
    { id = 'z0', nodeList = { 1, 2, 3, 4 } }, { id = 'top', nodeList = { 5, 6, 7, 8 } },
  },
  -- Faces 3 and 4 of the hex8 lie on x = 1 and y = 1.
  boundaryFaceData = { { id = 'cell', cellList = { { 1, 3 }, { 1, 4 } } } },
}

local free = 1e20
BoundaryCondition{
  id = 'rollers',
  type = 'node displacements',
  mesh = 'sample',
  properties = {
    { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free },
    { id = 'uz', unit = 'm', defVal = free },
  },
  -- The top's settlement (the fourth line) is moved by the script step by step.
  nodeValues = { { 'x0', 0.0 }, { 'y0', nil, 0.0 }, { 'z0', nil, nil, 0.0 }, { 'top', nil, nil, 0.0 } },
}

BoundaryCondition{
  id = 'cellPressure',
  type = 'pressure load',
  mesh = 'sample',
  properties = { { id = 'pl', unit = 'kPa' } },
  faceValues = { { 'cell', p0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'clay',
  typeName = 'SolidFemPhysics.3D',
  type = 'fem',
  mesh = 'sample',
  materials = { 'modifiedCamClay' },
  boundaryConditions = { 'rollers', 'cellPressure' },
}

-- The volumetric strain the void-ratio law gives at (p, q) on the yield surface.
local function volumetricStrain(p, q)
  local pc = p + q * q / (M * M * p)
  local e = e0 - kappa * math.log(p / p0) - (lambda - kappa) * math.log(pc / p0)
  return math.log((1 + e) / (1 + e0))
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local mesh = modelData:mesh('sample')
  local cell = mesh:cell(1)
  local S, Hd, U = mesh:gaussAttributeAccessor('S'), mesh:gaussAttributeAccessor('Hd'), mesh:nodeValueAccessor('u')
  -- The sample at rest under p0, normally consolidated: the state the first
  -- step starts from.
  for ip = 1, S:numPoints(cell) do
    S:setValue(cell, ip, { -p0, -p0, -p0, 0, 0, 0 })
    Hd:setValue(cell, ip, -p0)
  end
  mesh:saveState('copy')
  local s = fem.init('clay', 'solver', {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0,
    loadMaxIncrement = 1.0,
    tolerance = 1e-10,
  })
  local rollers = modelData:boundaryCondition('rollers')
  local settlement = rollers:propertyAccessor('uz')
  local pressure = modelData:boundaryCondition('cellPressure'):propertyAccessor('pl')
  local final = volumetricStrain(3 * p0 / (3 - M), 3 * p0 / (3 - M) * M)
  local err, pathErr, p, q = 0, 0, p0, 0
  for step = 1, steps do
    settlement:setValue(4, -strain * step / steps)
    rollers:reloadNodeBoundaryData(4)
    -- The load factor grows by one each step: the pressure is scaled back.
    pressure:setValue(1, p0 / step)
    fem.update(s, 'fixedBcsChanged')
    local _, converged = fem.step(s, step)
    if not converged then error(string.format('Step %d did not converge', step)) end
    local sig = S:value(cell, 1)
    p, q = -(sig(1) + sig(2) + sig(3)) / 3, sig(1) - sig(3)
    local u = U:value(7)   -- the corner (1, 1, 1): its components are the strains
    local ev = u(1) + u(2) + u(3)
    err = Checks.max(err, math.abs(ev - volumetricStrain(p, q)) / math.abs(final))
    pathErr = Checks.max(pathErr, math.abs(sig(1) + p0) / p0, math.abs(sig(2) + p0) / p0,
                         math.abs(q - 3 * (p - p0)) / p0)
    if step % 100 == 0 then
      logMsg('info', string.format('eps_zz %.3f: p %.3f kPa, q %.3f kPa, q / p %.4f, eps_v %.5f (law %.5f)',
                                   -strain * step / steps, p, q, q / p, ev, volumetricStrain(p, q)))
    end
  end
  fem.release(s)
  local ratioErr = math.abs(q / p - M) / M
  logMsg('info', string.format('max error of eps_v %.3e of %.4f; path %.3e; q / p %.4f against M = %.2f (%.2e)', err,
                               final, pathErr, q / p, M, ratioErr))
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/triaxial.xdmf', mesh, { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  Checks.within(pathErr, 1e-6, 'The stresses leave the drained path')
  Checks.within(err, tolerance, 'The volumetric strain misses the void-ratio law')
  Checks.within(ratioErr, 1e-2, 'The sample misses the critical state')
end
