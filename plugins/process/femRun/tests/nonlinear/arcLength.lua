-- Arc-length steps of both nonlinear solvers on a von Mises block whose
-- prescribed values move: one soft hex8 cell (hardening K) under a top
-- pressure scaled by the load factor, symmetry on x = 0, y = 0 and z = 0,
-- and its east face pushed by 1e-3 m more in every step (setValue, then
-- fem.update). Two copies of the block on two meshes: the first solver
-- (fem.init / fem.step) steps one, the second (fem.solverInit /
-- fem.solverStep) the other, under the same options. Each step's arc
-- length is measured on the increment its iterations start from, the move
-- of the east face included. Every step of both must converge, in
-- equilibrium with the load factor it returns (the uniform stress of the
-- block: szz = -lambda p, syy = 0, to 1e-9 p). Under the cylindrical form,
-- where both keep that increment's length, the two follow one path: the
-- second solver's load factors are the first's to 1e-9. Its spherical
-- constraint also holds the load term lambda^2 Fe.Fe, which the first
-- leaves out of its corrections; on this soft block that term is small
-- next to the displacements' and moves the load factors by some 5e-4, so
-- they stay within 2e-3 of the first's (measured from the increment K^-1 Fe
-- alone, without the move, they part by 6e-2).
--
--   orva -o <folder> -u "{form = 'cylindrical'}" arcLength.lua
--   orva -o <folder> -u "{form = 'spherical'}" arcLength.lua

local params = userParams or {}
local form = params.form or 'cylindrical'

local H = 1.0          -- cell edge (m)
local p = 0.01         -- top pressure at load factor 1 (kPa)
local push = 1e-3      -- east face moved per step (m)
local steps = 4
local tolerance = 1e-9
local sphericalTolerance = 2e-3

Simulation{ name = 'arcLength', options = { maxThreads = 1 } }

StateVar{ id = 'u', unit = 'm', dim = 3 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Sy0', unit = 'kPa' }, { id = 'K', unit = 'kPa' } },
  values = { { id = 'steel', E = 1.0, nu = 0.3, Sy0 = 0.004, K = 0.1 } },
}

local strategy = form .. ' arc length'
local bodies = { 'a', 'b' }
for _, b in ipairs(bodies) do
  Mesh{
    id = b, typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'u' },
    nodeData = { { 0, 0, 0 }, { H, 0, 0 }, { H, H, 0 }, { 0, H, 0 }, { 0, 0, H }, { H, 0, H }, { H, H, H }, { 0, H, H } },
    cellProperties = { 'mat' },
    cellData = { { cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = { { 1, 2, 3, 4, 5, 6, 7, 8 } } } },
    nodeSetData = {
      { id = 'east', nodeList = { 2, 3, 6, 7 } },
      { id = 'west', nodeList = { 1, 4, 5, 8 } },
      { id = 'south', nodeList = { 1, 2, 5, 6 } },
      { id = 'bottom', nodeList = { 1, 2, 3, 4 } },
    },
    -- hex8 face 6 is z = H.
    boundaryFaceData = { { id = 'top', cellList = { { 1, 6 } } } },
  }
  -- Row 1 is the pushed face; a component at its default stays free.
  BoundaryCondition{
    id = 'supports' .. b, type = 'node displacements', mesh = b,
    properties = { { id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 } },
    nodeValues = { { 'east', 0 }, { 'west', 0 }, { 'south', nil, 0 }, { 'bottom', nil, nil, 0 } },
  }
  BoundaryCondition{
    id = 'pressure' .. b, type = 'pressure load', mesh = b,
    properties = { { id = 'pl', unit = 'kPa' } },
    faceValues = { { 'top', p } },
  }
  PhysicalMethod{
    id = 'solid' .. b, typeName = 'SolidFemPhysics.3D', type = 'fem', mesh = b, materials = { 'vonMises' },
    boundaryConditions = { 'supports' .. b, 'pressure' .. b },
  }
end

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

function ProcessScript()
  local options = {
    type = 'static nonlinear',
    incrementsStrategy = strategy,
    iterationsStrategy = strategy,
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 0.25,
    loadMaxIncrement = 0.5,
    loadMax = 10,
    iterationsMax = 30,
    attemptsMax = 3,
    tolerance = 1e-11,
  }
  local first = fem.init('solida', 'solver', options)
  -- Result attributes of its own.
  options.resultAttributePrefix = 'second'
  local solvers = { first, fem.solverInit('solidb', 'solver', options) }
  local steppers = { fem.step, fem.solverStep }
  local east = { modelData:boundaryCondition('supportsa'):propertyAccessor('ux'),
                 modelData:boundaryCondition('supportsb'):propertyAccessor('ux') }
  local stresses = { modelData:mesh('a'):gaussAttributeAccessor('S'), modelData:mesh('b'):gaussAttributeAccessor('S') }
  local cells = { modelData:mesh('a'):cell(1), modelData:mesh('b'):cell(1) }
  local apart, unbalanced = 0, 0
  for n = 1, steps do
    local load = {}
    for k = 1, 2 do
      east[k]:setValue(1, -n * push)
      fem.update(solvers[k])
      load[k] = steppers[k](solvers[k], n)
      for point = 1, stresses[k]:numPoints(cells[k]) do
        local sigma = stresses[k]:value(cells[k], point)
        unbalanced = math.max(unbalanced, math.abs(sigma(3) + load[k] * p) / p, math.abs(sigma(2)) / p)
      end
    end
    logMsg('info', string.format('%s arc length, step %d: load factor %.12f (first) %.12f (second)', form, n,
                                 load[1], load[2]))
    apart = math.max(apart, math.abs(load[2] - load[1]))
  end
  for k = 1, 2 do fem.release(solvers[k]) end
  logMsg('info', string.format('largest stress error %.3e p, load factors apart by %.3e', unbalanced, apart))
  if not (unbalanced < tolerance) then
    error(string.format('The stresses miss the load factors by %.3e p (tolerance %.1e)', unbalanced, tolerance))
  end
  local limit = form == 'cylindrical' and tolerance or sphericalTolerance
  if not (apart < limit) then
    error(string.format('The second solver misses the first load factors by %.3e (tolerance %.1e)', apart, limit))
  end
end
