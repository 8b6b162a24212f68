-- A drained triaxial path on one hex8 cell of the elastic solid, stepped by
-- either nonlinear solver: the cell pressure pc on the lateral faces x = 1
-- and y = 1 (symmetry on x = 0, y = 0 and z = 0), the top platen prescribed
-- through uz and moved between steps (setValue, then fem.update).
--
-- Step 1 applies pc with the platen at the isotropic settlement
-- -(1 - 2 nu) pc H / E, so the stress is isotropic: q = sx - sz = 0. Every
-- later step holds the load (loadMaxIncrement = 0) and moves the platen by
-- delta H, so the axial strain grows by delta with the lateral stresses held:
-- q = E eps_a, sx = sy = -pc. The run fails when the stress of an
-- integration point misses that closed form by more than 1e-9 pc.
--
--   orva -o <folder> -u "{solver = 'first'}" triaxial.lua     (fem.init / fem.step)
--   orva -o <folder> -u "{solver = 'second'}" triaxial.lua    (fem.solverInit / fem.solverStep)

local params = userParams or {}
local solver = params.solver or 'first'

local H = 1.0          -- cell edge (m)
local E = 2.0e4        -- kPa
local nu = 0.3
local pc = 100.0       -- cell pressure (kPa)
local delta = 2.5e-4   -- axial strain added per step: q grows by E delta = 5 kPa
local steps = 5
local tolerance = 1e-9 * pc

Simulation{ name = 'triaxial', options = { maxThreads = 1 } }

StateVar{ id = 'u', unit = 'm', dim = 3 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' } },
  values = { { id = 'soil', E = E, nu = nu } },
}

Mesh{
  id = 'cell', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'u' },
  nodeData = { { 0, 0, 0 }, { H, 0, 0 }, { H, H, 0 }, { 0, H, 0 }, { 0, 0, H }, { H, 0, H }, { H, H, H }, { 0, H, H } },
  cellProperties = { 'mat' },
  cellData = { { cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = { { 1, 2, 3, 4, 5, 6, 7, 8 } } } },
  nodeSetData = {
    { id = 'top', nodeList = { 5, 6, 7, 8 } },
    { id = 'west', nodeList = { 1, 4, 5, 8 } },
    { id = 'south', nodeList = { 1, 2, 5, 6 } },
    { id = 'bottom', nodeList = { 1, 2, 3, 4 } },
  },
  -- hex8 faces 3 (x = H) and 4 (y = H).
  boundaryFaceData = { { id = 'east', cellList = { { 1, 3 } } }, { id = 'north', cellList = { { 1, 4 } } } },
}

-- Row 1 is the platen; a component at its default stays free.
local platenStart = -(1 - 2 * nu) * pc * H / E
BoundaryCondition{
  id = 'supports', type = 'node displacements', mesh = 'cell',
  properties = { { id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 } },
  nodeValues = { { 'top', nil, nil, platenStart }, { 'west', 0 }, { 'south', nil, 0 }, { 'bottom', nil, nil, 0 } },
}
BoundaryCondition{
  id = 'cellPressure', type = 'pressure load', mesh = 'cell',
  properties = { { id = 'pl', unit = 'kPa' } },
  faceValues = { { 'east', pc }, { 'north', pc } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'solid', typeName = 'SolidFemPhysics.3D', type = 'fem', mesh = 'cell', materials = { 'elastic' },
  boundaryConditions = { 'supports', 'cellPressure' },
}

function ProcessScript()
  local options = {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0,   -- the whole cell pressure in step 1
    loadMaxIncrement = 0.0,         -- then the load is held
    tolerance = 1e-12,
  }
  local init, step = fem.init, fem.step
  if solver == 'second' then init, step = fem.solverInit, fem.solverStep end
  local s = init('solid', 'solver', options)
  local mesh = modelData:mesh('cell')
  local cell = mesh:cell(1)
  local S = mesh:gaussAttributeAccessor('S')
  local platen = modelData:boundaryCondition('supports'):propertyAccessor('uz')
  local err = 0
  for n = 1, steps do
    local strain = (n - 1) * delta
    platen:setValue(1, platenStart - strain * H)
    fem.update(s)
    local load = step(s, n)
    if math.abs(load - 1.0) > 1e-12 then
      error(string.format('Step %d reached the load factor %.15g instead of 1', n, load))
    end
    local q = E * strain
    for point = 1, S:numPoints(cell) do
      local sigma = S:value(cell, point)
      err = math.max(err, math.abs(sigma(1) + pc), math.abs(sigma(2) + pc), math.abs(sigma(1) - sigma(3) - q))
    end
    local sigma = S:value(cell, 1)
    logMsg('info', string.format('%s solver, step %d: eps_a %.2e, q %.9f kPa (closed form %.9f)', solver, n, strain,
                                 sigma(1) - sigma(3), q))
  end
  fem.release(s)
  logMsg('info', string.format('max stress error: %.3e kPa', err))
  if not (err < tolerance) then
    error(string.format('The stresses miss the closed form by %.3e kPa (tolerance %.1e)', err, tolerance))
  end
end
