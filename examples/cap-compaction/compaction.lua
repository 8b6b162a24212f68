-- Hydrostatic compaction of a "capModel" soil: a unit hex8 on rollers at
-- x = 0, y = 0 and z = 0 under a pressure on its other three faces that
-- rises to 1870 kPa in 1000 load steps. The stress stays hydrostatic, the
-- shear surface and the tension cut-off stay inactive and the cap carries
-- the load: its crossing of the I1 axis X(kappa) = kappa - R Fe(kappa),
-- Fe(x) = alpha - lambda exp(beta x) - theta x, follows I1 = -3 p, and the
-- plastic volume change follows the compaction law in closed form,
--   tr Ep = W (exp(D (X(kappa) - X(kappa0))) - 1),
-- with kappa solved here from X(kappa) = -3 p (X grows with kappa; -3910.159
-- kPa at the final load), not read from the model; below the first yield,
-- X(kappa0) = -1752.26 kPa, tr Ep stays 0. The implicit return integrates
-- that law to first order in the load step (about 1.2e-3 relative at 250
-- steps, 3e-4 at 1000), so the default tolerance is 0.5 / steps: an error
-- that does not shrink with the step fails. The run fails when a step
-- misses the law by more than the tolerance, relative to the final plastic
-- volume change.
--
--   orva -o <output folder> compaction.lua
--   orva -o <output folder> -u "{steps = 250}" compaction.lua
--   orva -o <output folder> -u "{tolerance = 1e-5}" compaction.lua   (fails)

local params = userParams or {}
local steps = params.steps or 1000
local tolerance = params.tolerance or 0.5 / steps

local E, nu = 2.0e5, 0.25                       -- kPa, -
local alpha, lambda, beta, theta = 1000.0, 800.0, 1e-4, 0.1
local kappa0, R, T = -1000.0, 2.0, 1000.0       -- cap centre (kPa), axis ratio, cut-off (kPa)
local W, D = 0.05, 1e-4                         -- ultimate plastic volume change, rate (1/kPa)
local p = 1870.0                                -- final pressure (kPa)

local function Fe(x) return alpha - lambda * math.exp(beta * x) - theta * x end
local function X(x) return x - R * Fe(x) end
local function law(kappa) return W * (math.exp(D * (X(kappa) - X(kappa0))) - 1) end

-- The cap position that carries I1 (kappa0 while the cap has not moved), by
-- bisection: X grows with kappa.
local function capPosition(I1)
  if I1 >= X(kappa0) then return kappa0 end
  local lo, hi = -1e5, kappa0
  for _ = 1, 200 do
    local mid = 0.5 * (lo + hi)
    if X(mid) > I1 then hi = mid else lo = mid end
  end
  return 0.5 * (lo + hi)
end

Simulation{
  name = 'cap-compaction',
  description = 'Hydrostatic compaction of a cap model against its compaction law',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 3 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'returnAlgorithm' },
    { id = 'Alpha', unit = 'kPa' }, { id = 'Beta', unit = '1/kPa' }, { id = 'Lambda', unit = 'kPa' },
    { id = 'Theta' }, { id = 'InitialCenter', unit = 'kPa' }, { id = 'Ratio' }, { id = 'CutOff', unit = 'kPa' },
    { id = 'MaxVolStrain' }, { id = 'VolStrainRate', unit = '1/kPa' },
  },
  values = { {
    id = 'soil', E = E, nu = nu, returnAlgorithm = 2, Alpha = alpha, Beta = beta, Lambda = lambda, Theta = theta,
    InitialCenter = kappa0, Ratio = R, CutOff = T, MaxVolStrain = W, VolStrainRate = D,
  } },
}

Mesh{
  id = 'sample',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 3,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } },
  cellProperties = { 'mat' },
  cellData = { { cellType = 'hex8', cellGroup = 'soil', mat = 'soil', cellList = { { 1, 2, 3, 4, 5, 6, 7, 8 } } } },
  nodeSetData = {
    { id = 'x0', nodeList = { 1, 4, 5, 8 } }, { id = 'y0', nodeList = { 1, 2, 5, 6 } },
    { id = 'z0', nodeList = { 1, 2, 3, 4 } },
  },
  -- Faces 3, 4 and 6 of the hex8 lie on x = 1, y = 1 and z = 1.
  boundaryFaceData = { { id = 'loaded', cellList = { { 1, 3 }, { 1, 4 }, { 1, 6 } } } },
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
  nodeValues = { { 'x0', 0.0 }, { 'y0', nil, 0.0 }, { 'z0', nil, nil, 0.0 } },
}

BoundaryCondition{
  id = 'pressure',
  type = 'pressure load',
  mesh = 'sample',
  properties = { { id = 'pl', unit = 'kPa' } },
  faceValues = { { 'loaded', p } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'soil',
  typeName = 'SolidFemPhysics.3D',
  type = 'fem',
  mesh = 'sample',
  materials = { 'capModel' },
  boundaryConditions = { 'rollers', 'pressure' },
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local s = fem.init('soil', 'solver', {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0 / steps,
    loadMaxIncrement = 1.0 / steps,
    tolerance = 1e-10,
  })
  local mesh = modelData:mesh('sample')
  local S = mesh:gaussAttributeAccessor('S')
  local Ep = mesh:gaussAttributeAccessor('Ep')
  local Hd = mesh:gaussAttributeAccessor('Hd')
  local cell = mesh:cell(1)
  local results = {}
  for step = 1, steps do
    local t, converged = fem.step(s, step)
    if not converged then error(string.format('Load step %d did not converge', step)) end
    for ip = 1, S:numPoints(cell) do
      local ep, kappa, sig = Ep:value(cell, ip), Hd:value(cell, ip), S:value(cell, ip)
      results[#results + 1] = { step = step, t = t, trEp = ep(1) + ep(2) + ep(3), kappa = kappa,
                                I1 = sig(1) + sig(2) + sig(3) }
    end
  end
  fem.release(s)
  -- The errors relative to the final plastic volume change.
  local last = results[#results]
  local scale = math.abs(last.trEp)
  local err, loadErr = 0, 0
  for _, r in ipairs(results) do
    err = Checks.max(err, math.abs(r.trEp - law(capPosition(-3 * p * r.t))) / scale)
    loadErr = Checks.max(loadErr, math.abs(r.I1 + 3 * p * r.t) / (3 * p))
  end
  local kappa = capPosition(-3 * p * last.t)
  logMsg('info', string.format('p %.1f kPa: I1 %.3f kPa, kappa %.3f kPa (closed form %.3f), tr Ep %.6f (law %.6f)',
                               p, last.I1, last.kappa, kappa, last.trEp, law(kappa)))
  logMsg('info', string.format('max error of tr Ep against the law: %.3e of |tr Ep|; of I1 against -3 p: %.3e',
                               err, loadErr))
  if not (scale > 0) then error('The cap did not yield') end
  -- The results to open in ParaView (the Gauss values interpolated to the nodes).
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/compaction.xdmf', modelData:mesh('sample'), { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  if not (loadErr < 1e-8) then
    error(string.format('The stress misses the applied pressure by %.3e', loadErr))
  end
  Checks.within(err, tolerance, 'The compaction misses the closed-form law')
end
