-- Unloading and reloading a steel bar past its yield: one bar2 of
-- "Plasticity1D" (E = 2e8 kPa, yield stress Sy0 = 2.5e5 kPa, linear
-- isotropic hardening K = 2e7 kPa, section A = 1e-3 m2, length 1 m), fixed
-- at its left end and loaded at its right end by an axial force that goes
--   0 -> 375 kN -> 0 -> -450 kN -> 0 -> 500 kN
-- in steps of 25 kN. The stress is F / A; the yield stress grows to the
-- largest |stress| reached beyond Sy0, so each leg starts elastic,
-- d eps = d sigma / E, and once past that stress hardens,
-- d eps = d sigma (1 / E + 1 / K). Back at F = 0 the bar keeps the residual
-- (plastic) strain: (375 - 250) kN / A / K = 6.25e-3 after the first leg;
-- the compression yields only past -375 kN and takes (450 - 375) kN / A / K
-- off it, 2.5e-3 left; the last leg yields past 450 kN, 5e-3 at 500 kN.
-- Every step is a result set of unloadReload.xdmf. The run fails when a
-- step's end displacement misses the closed form by more than the
-- tolerance (relative to the largest displacement) or the bar's stress
-- misses F / A.
--
--   orva -o <output folder> unloadReload.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-9

local E, Sy0, K = 2.0e8, 2.5e5, 2.0e7   -- kPa
local A, L = 1.0e-3, 1.0                 -- m2, m
local path, dF = { 375.0, 0.0, -450.0, 0.0, 500.0 }, 25.0   -- kN

Simulation{
  name = 'unload-reload',
  description = 'A hardening bar loaded, unloaded, reversed and reloaded against its closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'section',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'A', unit = 'm2' }, { id = 'Sy0', unit = 'kPa' },
    { id = 'K', unit = 'kPa' },
  },
  values = { { id = 'steel', E = E, nu = 0.3, A = A, Sy0 = Sy0, K = K } },
}

Mesh{
  id = 'bar',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = { { 0.0, 0.0 }, { L, 0.0 } },
  cellProperties = { 'section' },
  cellData = { { cellType = 'bar2', cellGroup = 'bar', section = 'steel', cellList = { { 1, 2 } } } },
}

BoundaryCondition{
  id = 'supports',
  type = 'node displacements',
  mesh = 'bar',
  properties = { { id = 'ux', unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 } },
  -- The free end only moves along the bar.
  nodeValues = { { 1, 0.0, 0.0 }, { 2, nil, 0.0 } },
}

BoundaryCondition{
  id = 'load',
  type = 'node concentrated forces',
  mesh = 'bar',
  properties = { { id = 'f', unit = 'kN', dim = 2 } },
  nodeValues = { { 2, { 0.0, 0.0 } } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'bar',
  typeName = 'SolidFemPhysics.Bar',
  type = 'fem',
  mesh = 'bar',
  materials = { 'Plasticity1D' },
  boundaryConditions = { 'supports', 'load' },
}

-- The closed form of the hardening bar under a stress path: the plastic
-- strain grows by d|sigma| / K, with the sign of sigma, only while |sigma|
-- exceeds the largest yield stress reached.
local plastic, yield = 0.0, Sy0
local function strainAt(sigma)
  if math.abs(sigma) > yield then
    local grown = math.abs(sigma) - yield
    plastic = plastic + (sigma > 0 and 1 or -1) * grown / K
    yield = math.abs(sigma)
  end
  return sigma / E + plastic
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  -- Load control: the load factor grows by one each step, so the force
  -- given is the step's force over its factor.
  local s = fem.init('bar', 'solver', {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0,
    loadMaxIncrement = 1.0,
    tolerance = 1e-12,
  })
  local mesh = modelData:mesh('bar')
  local U = mesh:nodeValueAccessor('u')
  local S = mesh:gaussAttributeAccessor('S')
  local force = modelData:boundaryCondition('load'):propertyAccessor('f')
  local scale = 600.0 / A / K   -- beyond the largest displacement
  local err, F, step = 0, 0.0, 0
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:open('$OUTPUT/unloadReload.xdmf', mesh)
  for _, target in ipairs(path) do
    local n = math.floor(math.abs(target - F) / dF + 0.5)
    local from = F
    for k = 1, n do
      step = step + 1
      F = from + (target - from) * k / n
      force:setValue(1, { F / step, 0.0 })
      modelData:boundaryCondition('load'):reloadNodeBoundaryData(1)
      local _, converged = fem.step(s, step)
      if not converged then error(string.format('Step %d did not converge', step)) end
      results:step(step)
      local expected = strainAt(F / A) * L
      err = Checks.max(err, math.abs(U:value(2)(1) - expected) / scale,
                       math.abs(S:value(mesh:cell(1), 1)(1) - F / A) / Sy0)
    end
    logMsg('info', string.format('F = %7.1f kN: u = %.6e m (closed form %.6e), plastic strain %.6e', F,
                                 U:value(2)(1), strainAt(F / A) * L, plastic))
  end
  results:close()
  fem.release(s)
  logMsg('info', string.format('largest error: %.3e', err))
  Checks.within(err, tolerance, 'The bar misses the closed form')
end
