-- Cryer's problem: a saturated sphere of radius a, its surface drained and
-- loaded by a pressure P, in the axisymmetric hydro-mechanical physics
-- ("HmCoupledFemPhysics.Axisymmetric", material "poroElastic"). A quarter
-- of the meridian section (r >= 0, z >= 0) of quad8 cells, the pressure at
-- their corners ("isoParametric" false): a square core and two curved
-- patches out to the surface. u_r = 0 on the axis, u_z = 0 on the plane of
-- symmetry. Soil and water incompressible, so the load is first carried by
-- p = P everywhere; as the surface drains, the centre pressure rises above P
-- (the Mandel-Cryer effect) before it decays. With c = K M / gw (M the
-- constrained modulus, G the shear modulus) and t* = c t / a^2, Cryer's
-- series over the roots xi_n of M sin(xi) / xi = 4 G (sin(xi) - xi cos(xi)) / xi^3,
--   p(R) / P = -sum 2 M (j0(xi_n R / a) - j0(xi_n)) exp(-xi_n^2 t*) / (xi_n D'(xi_n)),
-- j0(x) = sin(x) / x and D the difference of the two sides, gives the
-- tabulated centre values (nu = 0: 1.3582, 1.5573, 1.4755, 0.9972, 0.2723 at
-- t* = 0.02, 0.05, 0.1, 0.2, 0.5, the peak 1.5754 at t* = 0.063; nu = 0.25:
-- 1.2186, 1.3075, 1.1179, 0.6066). The pressure of every corner node on the
-- plane of symmetry (the radial profile) is compared with it at those
-- times, and the centre's peak with the series' peak; the run fails when an
-- error exceeds the tolerance (in units of P).
--
--   orva -o <output folder> cryer.lua
--   orva -o <output folder> -u "{nu = 0.25}" cryer.lua

local params = userParams or {}
local tolerance = params.tolerance or 0.015
local nu = params.nu or 0.0

local a, E, k, gw, P = 1.0, 1.0e4, 1.0e-7, 10.0, 100.0
local M = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu))
local c = k * M / gw
local G = E / (2 * (1 + nu))
local times = { 0.02, 0.05, 0.1, 0.2, 0.5 }

-- Cryer's series: the first 200 roots of D(xi) = 0, one in each
-- (n pi, (n + 1) pi), by bisection.
local function D(x) return M * math.sin(x) / x - 4 * G * (math.sin(x) - x * math.cos(x)) / x ^ 3 end
local function dD(x)
  return M * (x * math.cos(x) - math.sin(x)) / x ^ 2 -
         4 * G * (x * x * math.sin(x) - 3 * math.sin(x) + 3 * x * math.cos(x)) / x ^ 4
end
local roots = {}
for n = 0, 199 do
  local lo, hi = n * math.pi + 1e-9, (n + 1) * math.pi - 1e-9
  if D(lo) * D(hi) < 0 then
    for _ = 1, 100 do
      local mid = 0.5 * (lo + hi)
      if D(lo) * D(mid) <= 0 then hi = mid else lo = mid end
    end
    roots[#roots + 1] = 0.5 * (lo + hi)
  end
end
local function j0(x) return x == 0 and 1 or math.sin(x) / x end
local function pressure(R, tStar)
  local sum = 0
  for _, x in ipairs(roots) do
    sum = sum - 2 * M * (j0(x * R / a) - j0(x)) * math.exp(-x * x * tStar) / (x * dD(x))
  end
  return sum
end

Simulation{
  name = 'cryer',
  description = 'Consolidation of a sphere against the tabulated centre pressure',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }
StateVar{ id = 'P', description = 'Pore pressure', unit = 'kPa' }

PropertySet{
  id = 'soil',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' },
    { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' },
  },
  values = { { id = 'clay', E = E, nu = nu, h = 1.0, K = k, gw = gw, Pht = 0.3 } },
}

-- Patches of n x n quad8 cells, each a map (u, v) in [0, 1]^2 -> (r, z);
-- shared nodes are found by their coordinates.
local n = params.cells or 8
local nodes, index = {}, {}
local function node(x, y)
  local key = string.format('%.9f %.9f', x, y)
  if not index[key] then
    nodes[#nodes + 1] = { x, y }
    index[key] = #nodes
  end
  return index[key]
end
local s = 0.5 * a
local function blend(inner, theta)
  return function(u, v)
    local x0, y0 = inner(u)
    local t = theta(u)
    return x0 + v * (a * math.cos(t) - x0), y0 + v * (a * math.sin(t) - y0)
  end
end
local patches = {
  { map = function(u, v) return s * u, s * v end, outer = false },
  { map = blend(function(u) return s, s * u end, function(u) return u * math.pi / 4 end), outer = true },
  { map = blend(function(u) return s * (1 - u), s end, function(u) return (1 + u) * math.pi / 4 end), outer = true },
}
local quads, surface = {}, {}
for _, patch in ipairs(patches) do
  local function at(u, v) return node(patch.map(u / (2 * n), v / (2 * n))) end
  for i = 0, n - 1 do
    for j = 0, n - 1 do
      local u0, u1, v0, v1 = 2 * i, 2 * i + 2, 2 * j, 2 * j + 2
      local corners = { at(u0, v0), at(u0, v1), at(u1, v1), at(u1, v0) }
      local mids = { at(u0, v0 + 1), at(u0 + 1, v1), at(u1, v0 + 1), at(u0 + 1, v0) }
      local outerEdge = (patch.outer and j == n - 1) and 2 or nil
      -- Counter-clockwise: flip the cells a map turns the other way.
      local x = {}
      for q = 1, 4 do x[q] = nodes[corners[q]] end
      local area = 0
      for q = 1, 4 do
        local p1, p2 = x[q], x[q % 4 + 1]
        area = area + p1[1] * p2[2] - p2[1] * p1[2]
      end
      if area < 0 then
        corners = { corners[1], corners[4], corners[3], corners[2] }
        mids = { mids[4], mids[3], mids[2], mids[1] }
        if outerEdge then outerEdge = 3 end
      end
      quads[#quads + 1] = { corners[1], corners[2], corners[3], corners[4], mids[1], mids[2], mids[3], mids[4] }
      if outerEdge then surface[#surface + 1] = { #quads, outerEdge } end
    end
  end
end

-- The axis, the plane of symmetry, the drained surface (corner nodes only:
-- the mid-side nodes carry no pressure) and the centre.
local corner = {}
for _, q in ipairs(quads) do for m = 1, 4 do corner[q[m]] = true end end
local axis, plane, drained, centre = {}, {}, {}, nil
for id, x in ipairs(nodes) do
  if math.abs(x[1]) < 1e-9 then axis[#axis + 1] = id end
  if math.abs(x[2]) < 1e-9 then plane[#plane + 1] = id end
  if corner[id] and math.abs(math.sqrt(x[1] ^ 2 + x[2] ^ 2) - a) < 1e-9 then drained[#drained + 1] = id end
  if math.abs(x[1]) < 1e-9 and math.abs(x[2]) < 1e-9 then centre = id end
end

Mesh{
  id = 'sphere',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u', 'P' },
  nodeData = nodes,
  cellProperties = { 'soil' },
  cellData = { { cellType = 'quad8', cellGroup = 'soil', soil = 'clay', cellList = quads } },
  nodeSetData = {
    { id = 'axis', nodeList = axis }, { id = 'plane', nodeList = plane }, { id = 'surface', nodeList = drained },
  },
  boundaryEdgeData = { { id = 'surface', cellList = surface } },
}

local free = 1e20
BoundaryCondition{
  id = 'symmetry',
  type = 'node displacements',
  mesh = 'sphere',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  nodeValues = { { 'axis', 0.0 }, { 'plane', nil, 0.0 } },
}

BoundaryCondition{
  id = 'drained',
  type = 'node pore pressure',
  mesh = 'sphere',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'surface', 0.0 } },
}

BoundaryCondition{
  id = 'load',
  type = 'pressure load',
  mesh = 'sphere',
  properties = { { id = 'pl', unit = 'kPa' } },
  edgeValues = { { 'surface', P } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'consolidation',
  typeName = 'HmCoupledFemPhysics.Axisymmetric',
  type = 'fem',
  mesh = 'sphere',
  materials = { 'poroElastic' },
  isoParametric = false,
  boundaryConditions = { 'symmetry', 'drained', 'load' },
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local Pc = modelData:mesh('sphere'):nodeValueAccessor('P')
  local solver = fem.initTransientSolver('consolidation', 'solver')
  local dtStar = params.dt or 0.0025
  local dt = dtStar * a * a / c
  local t = dt / 1000
  setCurrentTime(t)
  fem.transientStep(solver, t, true)
  logMsg('info', string.format('undrained centre pressure p / P = %.4f', Pc:value(centre) / P))
  local worst = 0
  -- The steps: up to each checked time t_i, equal ones of at most t_i / 100
  -- (the early profile is steep under the surface) and dtStar.
  local stepTimes = {}
  local from = 0
  for _, ti in ipairs(times) do
    local count = math.ceil((ti - from) / math.min(dtStar, ti / 100) - 1e-9)
    for kk = 1, count do stepTimes[#stepTimes + 1] = from + (ti - from) * kk / count end
    from = ti
  end
  local seriesPeak = 0
  for _, tStar in ipairs(stepTimes) do seriesPeak = math.max(seriesPeak, pressure(0, tStar)) end
  local X = modelData:mesh('sphere'):nodeCoordAccessor()
  local next, last = 1, 0
  local peak, peakAt = 0, 0
  for _, tStar in ipairs(stepTimes) do
    dt = (tStar - last) * a * a / c
    last = tStar
    t = t + dt
    setCurrentTime(t)
    fem.transientStep(solver, dt, true)
    if Pc:value(centre) / P > peak then peak, peakAt = Pc:value(centre) / P, tStar end
    if times[next] and math.abs(tStar - times[next]) < 1e-12 then
      local profile = 0
      for _, id in ipairs(plane) do
        if corner[id] then
          local R = math.sqrt(X:value(id)(1) ^ 2 + X:value(id)(2) ^ 2)
          profile = Checks.max(profile, math.abs(Pc:value(id) / P - pressure(R, tStar)))
        end
      end
      logMsg('info', string.format('t* = %.3f: centre p / P = %.4f (series %.4f), profile error %.2e', tStar,
                                   Pc:value(centre) / P, pressure(0, tStar), profile))
      worst = Checks.max(worst, profile)
      next = next + 1
    end
  end
  logMsg('info', string.format('peak centre p / P = %.4f at t* = %.4f (series %.4f)', peak, peakAt, seriesPeak))
  worst = Checks.max(worst, math.abs(peak - seriesPeak))
  logMsg('info', string.format('largest error: %.3e', worst))
  if next <= #times then error('cryer.lua: a checked time was not reached') end
  -- The results to open in ParaView.
  local results = FileIO('xdmf')
  results:setNodeData({ 'u', 'P' })
  results:save('$OUTPUT/cryer.xdmf', modelData:mesh('sphere'))
  if not (worst <= tolerance) then
    error(string.format('The pressure misses Cryer\'s series by %.3e (tolerance %.3f)', worst, tolerance))
  end
end
