-- A block pulled to a large stretch: the nonlinear solver, load step by load
-- step, with the large-displacement plane-strain solid in its total
-- Lagrangian form. The stretch is homogeneous, x = lambda X along the pull
-- and y = mu Y across it. The second Piola-Kirchhoff stress of the elastic
-- material is the elasticity matrix times the Green-Lagrange strain
-- (Ex, Ey, 0): the free side leaves Sy = 0, so Ey = -nu / (1 - nu) Ex, and
-- the nominal stress is
--   P = lambda Sx = E / (1 - nu^2) lambda (lambda^2 - 1) / 2,
--   mu^2 = 1 - nu / (1 - nu) (lambda^2 - 1).
-- The dead load t q on the right face thus reaches the stretch lambda(t)
-- that solves P = t q. The run fails when a converged step misses it by more
-- than the tolerance. Each converged step is a result set of the series
-- <output folder>/stretch.xdmf, at its load factor.
--
--   orva -o <output folder> stretch.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-8

local L, H = 2.0, 1.0          -- block length and height (m)
local nx, ny = 4, 2            -- quad4 cells along and across
local E, nu = 200.0, 0.3       -- kPa, -
local Ep = E / (1 - nu * nu)   -- plane-strain modulus
local q = 100.0                -- nominal traction at load factor 1 (kPa)
local steps = 10

Simulation{
  name = 'stretch',
  description = 'Uniaxial large stretch against the hyperelastic closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' } },
  values = { { id = 'rubber', E = E, nu = nu, h = 1.0 } },
}

-- Nodes row by row; the left face is held along x, the bottom along y.
local nodes, left, bottom, right = {}, {}, {}, {}
for j = 0, ny do
  for i = 0, nx do
    nodes[#nodes + 1] = { L * i / nx, H * j / ny }
    if i == 0 then left[#left + 1] = #nodes end
    if j == 0 then bottom[#bottom + 1] = #nodes end
    if i == nx then right[#right + 1] = { node = #nodes, corner = (j == 0 or j == ny) } end
  end
end
local function node(i, j) return j * (nx + 1) + i + 1 end

local cells = {}
for j = 0, ny - 1 do
  for i = 0, nx - 1 do
    cells[#cells + 1] = { node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1) }
  end
end

-- The traction q on the right face as consistent nodal forces: half a
-- cell's share at the two corners.
local forces, share = {}, q * H / ny
for _, r in ipairs(right) do
  forces[#forces + 1] = { r.node, { r.corner and share / 2 or share, 0.0 } }
end

Mesh{
  id = 'block',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad4', cellGroup = 'block', mat = 'rubber', cellList = cells } },
  nodeSetData = { { id = 'left', nodeList = left }, { id = 'bottom', nodeList = bottom } },
}

-- A component left at its default stays free; a given value is prescribed.
local free = 1e20
BoundaryCondition{
  id = 'supports',
  type = 'node displacements',
  mesh = 'block',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  nodeValues = { { 'left', 0.0 }, { 'bottom', nil, 0.0 } },
}

BoundaryCondition{
  id = 'pull',
  type = 'node concentrated forces',
  mesh = 'block',
  properties = { { id = 'f', unit = 'kN', dim = 2 } },
  nodeValues = forces,
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'block',
  typeName = 'SolidFemPhysics.PlaneStrainLD',
  type = 'fem',
  mesh = 'block',
  materials = { 'elastic' },
  largeDisplacementReference = 'totalLagrangian',
  boundaryConditions = { 'supports', 'pull' },
}

-- The stretches reached at load factor t: lambda the root above 1 of
-- Ep lambda (lambda^2 - 1) / 2 = t q, by Newton's method from lambda = 1,
-- and the lateral one.
local function stretch(t)
  local lambda = 1.0
  for _ = 1, 50 do
    local f = Ep * lambda * (lambda * lambda - 1) / 2 - t * q
    lambda = lambda - f / (Ep * (3 * lambda * lambda - 1) / 2)
  end
  return lambda, math.sqrt(1 - nu / (1 - nu) * (lambda * lambda - 1))
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  -- Ten equal load steps with full Newton-Raphson iterations.
  local s = fem.init('block', 'solver', {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0 / steps,
    loadMaxIncrement = 1.0 / steps,
    tolerance = 1e-10,       -- residual norm relative to the load
  })
  local mesh = modelData:mesh('block')
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:open('$OUTPUT/stretch.xdmf', mesh)
  local err = 0
  for step = 1, steps do
    local t, converged = fem.step(s, step)
    if not converged then error(string.format('Load step %d did not converge', step)) end
    results:step(t)
    local lambda, mu = stretch(t)
    err = Checks.max(err, Checks.nodeError(mesh, 'u', function(x) return { (lambda - 1) * x(1), (mu - 1) * x(2) } end,
                                           L))
    logMsg('info', string.format('load %.2f: stretches %.6f, %.6f', t, lambda, mu))
  end
  results:close()
  fem.release(s)
  logMsg('info', string.format('max error of u / L: %.3e', err))
  Checks.within(err, tolerance, 'The displacements miss the closed form')
end
