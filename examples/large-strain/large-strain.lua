-- A block pulled to a large stretch with a large-strain material: the
-- nonlinear solver, load step by load step, with the large-displacement
-- plane-strain solid in its total or updated Lagrangian form. With nu = 0 the
-- stretch is uniaxial and homogeneous, x = lambda X, and the nominal stress is
--   "hencky":       P = E ln(lambda) / lambda,
--   "hyperelastic": P = E lambda (lambda^2 - 1) / 2.
-- The dead load t q on the right face reaches the stretch lambda(t) of
-- P(lambda) = t q (at full load 1.29586 and 1.15970). The run fails when a
-- converged step misses that root by more than the tolerance.
--
--   orva -o <output folder> -u "{material = 'hencky', reference = 'updatedLagrangian'}" large-strain.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-8
local material = params.material or 'hencky'
local reference = params.reference or 'totalLagrangian'

local L, H = 2.0, 1.0          -- block length and height (m)
local nx, ny = 4, 2            -- quad4 cells along and across
local E = 1000.0               -- kPa
local q = 200.0                -- nominal traction at load factor 1 (kPa)
local steps = 10

-- The nominal stress and its derivative by the stretch.
local laws = {
  hencky = function(l) return E * math.log(l) / l, E * (1 - math.log(l)) / (l * l) end,
  hyperelastic = function(l) return E * l * (l * l - 1) / 2, E * (3 * l * l - 1) / 2 end,
}
local law = laws[material]
if not law then error(string.format("userParams.material: unknown material '%s'", tostring(material))) end

Simulation{
  name = 'large-strain',
  description = 'Uniaxial large stretch of a large-strain material against its closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' } },
  values = { { id = 'rubber', E = E, nu = 0.0, h = 1.0 } },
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

-- The traction q on the right face as consistent nodal forces.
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
  materials = { material },
  largeDisplacementReference = reference,
  boundaryConditions = { 'supports', 'pull' },
}

-- The stretch at load factor t: the root above 1 of P(lambda) = t q, by
-- Newton's method from lambda = 1.
local function stretch(t)
  local lambda = 1.0
  for _ = 1, 50 do
    local P, dP = law(lambda)
    lambda = lambda - (P - t * q) / dP
  end
  return lambda
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local s = fem.init('block', 'solver', {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0 / steps,
    loadMaxIncrement = 1.0 / steps,
    tolerance = 1e-10,
  })
  local mesh = modelData:mesh('block')
  local err = 0
  for step = 1, steps do
    local t, converged = fem.step(s, step)
    if not converged then error(string.format('Load step %d did not converge', step)) end
    local lambda = stretch(t)
    err = Checks.max(err, Checks.nodeError(mesh, 'u', function(x) return { (lambda - 1) * x(1), 0 } end, L))
    logMsg('info', string.format('load %.2f: stretch %.6f', t, lambda))
  end
  fem.release(s)
  logMsg('info', string.format('%s, %s: max error of u / L: %.3e', material, reference, err))
  Checks.within(err, tolerance, 'The displacements miss the closed form')
end
