-- A block pulled to a large stretch with a large-strain material: the
-- nonlinear solver, load step by load step, with the large-displacement
-- plane-strain solid in its total or updated Lagrangian form. The dead
-- traction t q pulls the right face ("uniaxial") or the right and the top
-- faces ("biaxial"); the stretch is homogeneous, x = lambda X, y = mu Y, and
-- with the Lame constants L = E nu / ((1 + nu) (1 - 2 nu)), G = E / (2 (1 + nu))
-- the nominal stress along the pull is
--   "hencky" (Kirchhoff stress 2 G ln + L ln J):
--     uniaxial: P = E / (1 - nu^2) ln(lambda) / lambda, mu = lambda^(-nu / (1 - nu));
--     biaxial:  P = 2 (G + L) ln(lambda) / lambda, mu = lambda;
--   "hyperelastic" (Saint Venant-Kirchhoff, S = L tr(E) + 2 G E):
--     uniaxial: P = E / (1 - nu^2) lambda (lambda^2 - 1) / 2,
--               mu^2 = 1 - nu / (1 - nu) (lambda^2 - 1);
--     biaxial:  P = (G + L) lambda (lambda^2 - 1), mu = lambda.
-- The volumetric constant L enters every one of them once nu > 0. The run
-- fails when a converged step misses the root of P(lambda) = t q by more
-- than the tolerance.
--
--   orva -o <output folder> -u "{material = 'hencky', reference = 'updatedLagrangian'}" large-strain.lua
--   orva -o <output folder> -u "{material = 'hyperelastic', path = 'biaxial'}" large-strain.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-8
local material = params.material or 'hencky'
local reference = params.reference or 'totalLagrangian'
local path = params.path or 'uniaxial'

local L, H = 2.0, 1.0          -- block length and height (m)
local nx, ny = 4, 2            -- quad4 cells along and across
local E, nu = 1000.0, params.nu or 0.3  -- kPa, -
local q = 200.0                -- nominal traction at load factor 1 (kPa)
local steps = 10

-- The nominal stress along the pull and the stretch across it, by the
-- stretch along it.
local Lame, G = E * nu / ((1 + nu) * (1 - 2 * nu)), E / (2 * (1 + nu))
local Ep = E / (1 - nu * nu)
local laws = {
  hencky = {
    uniaxial = function(l) return Ep * math.log(l) / l, l ^ (-nu / (1 - nu)) end,
    biaxial = function(l) return 2 * (G + Lame) * math.log(l) / l, l end,
  },
  hyperelastic = {
    uniaxial = function(l) return Ep * l * (l * l - 1) / 2, math.sqrt(1 - nu / (1 - nu) * (l * l - 1)) end,
    biaxial = function(l) return (G + Lame) * l * (l * l - 1), l end,
  },
}
if not laws[material] then error(string.format("userParams.material: unknown material '%s'", tostring(material))) end
local law = laws[material][path]
if not law then error(string.format("userParams.path: unknown path '%s'", tostring(path))) end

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
  values = { { id = 'rubber', E = E, nu = nu, h = 1.0 } },
}

-- Nodes row by row; the left face is held along x, the bottom along y.
local nodes, left, bottom, right, top = {}, {}, {}, {}, {}
for j = 0, ny do
  for i = 0, nx do
    nodes[#nodes + 1] = { L * i / nx, H * j / ny }
    if i == 0 then left[#left + 1] = #nodes end
    if j == 0 then bottom[#bottom + 1] = #nodes end
    if i == nx then right[#right + 1] = { node = #nodes, corner = (j == 0 or j == ny) } end
    if j == ny then top[#top + 1] = { node = #nodes, corner = (i == 0 or i == nx) } end
  end
end
local function node(i, j) return j * (nx + 1) + i + 1 end

local cells = {}
for j = 0, ny - 1 do
  for i = 0, nx - 1 do
    cells[#cells + 1] = { node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1) }
  end
end

-- The traction q on the right face (and the top) as consistent nodal forces.
local load = {}
local function addForces(face, share, k)
  for _, r in ipairs(face) do
    load[r.node] = load[r.node] or { 0.0, 0.0 }
    load[r.node][k] = load[r.node][k] + (r.corner and share / 2 or share)
  end
end
addForces(right, q * H / ny, 1)
if path == 'biaxial' then addForces(top, q * L / nx, 2) end
local forces = {}
for n, f in pairs(load) do forces[#forces + 1] = { n, f } end
table.sort(forces, function(a, b) return a[1] < b[1] end)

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
-- bisection (P grows with lambda over [1, 2] in every case here).
local function stretch(t)
  local lo, hi = 1.0, 2.0
  for _ = 1, 100 do
    local mid = 0.5 * (lo + hi)
    if law(mid) > t * q then hi = mid else lo = mid end
  end
  return 0.5 * (lo + hi)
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
    local _, mu = law(lambda)
    err = Checks.max(err, Checks.nodeError(mesh, 'u', function(x) return { (lambda - 1) * x(1), (mu - 1) * x(2) } end,
                                           L))
    logMsg('info', string.format('load %.2f: stretches %.6f, %.6f', t, lambda, mu))
  end
  fem.release(s)
  logMsg('info', string.format('%s, %s, %s: max error of u / L: %.3e', material, reference, path, err))
  -- The results to open in ParaView.
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:save('$OUTPUT/large-strain.xdmf', modelData:mesh('block'))
  Checks.within(err, tolerance, 'The displacements miss the closed form')
end
