-- Mandel's problem: a saturated layer of width 2a and height 2b squeezed
-- between two rigid, frictionless, impermeable plates by a force 2F, its
-- sides drained and free. A quarter a x b of quad8 cells in plane strain
-- ("HmCoupledFemPhysics.PlaneStrain", "poroElastic", the pressure at the
-- corners), nu = 0.2 (`userParams.nu`), soil and water incompressible. The
-- rigid plate is a stiff elastic strip ("SolidFemPhysics.PlaneStrain") on a
-- joint of no shear stiffness ("SolidFemPhysics.Interface", int2dq6), so
-- that the soil's top moves down evenly and slides freely. The load is
-- first carried by p0 = F / (2a); as the side drains, the centre pressure
-- rises above p0 (the Mandel-Cryer effect) before it decays. With
-- c = K M / gw (M the constrained modulus), t* = c t / a^2 and the roots
-- alpha_n of tan(alpha) = (1 - nu) / (1/2 - nu) alpha (undrained nu_u = 1/2),
-- Mandel's series gives
--   p / p0 = 2 sum sin(an) / (an - sin(an) cos(an)) (cos(an x / a) - cos(an)) exp(-an^2 t*),
--   w = u_y G a / (b F) = -(1 - nu) / 2 + 1/2 sum sin(an) cos(an) / (an - sin(an) cos(an)) exp(-an^2 t*)
-- (at nu = 0 the tabulated p / p0 = 1.0590, 1.1365, 1.1518, 1.0493, 0.7027,
-- 0.3563 at the centre at t* = 0.01, 0.05, 0.1, 0.2, 0.5, 1, the peak 1.1555
-- at t* = 0.083). The pressure profile across the layer (every corner node
-- of the base) and the settlement are compared with the series at those
-- times, the centre's peak with the series' peak; the run fails when an
-- error exceeds the tolerance (p in units of p0, w relative to its drained
-- value (1 - nu) / 2).
--
--   orva -o <output folder> mandel.lua
--   orva -o <output folder> -u "{nu = 0}" mandel.lua

local params = userParams or {}
local tolerance = params.tolerance or 0.01

local a, b, E, k, gw, F = 1.0, 1.0, 1.0e4, 1.0e-7, 10.0, 100.0
local nu = params.nu or 0.2
local G, M = E / (2 * (1 + nu)), E * (1 - nu) / ((1 + nu) * (1 - 2 * nu))
local c = k * M / gw
local p0 = F / (2 * a)
local times = { 0.01, 0.05, 0.1, 0.2, 0.5, 1.0 }

-- The first 200 roots of tan(x) = r x, r = (1 - nu) / (1/2 - nu) > 1: one
-- in each (n pi, n pi + pi / 2), by bisection.
local roots = {}
do
  local r = (1 - nu) / (0.5 - nu)
  for n = 0, 199 do
    local lo, hi = n * math.pi + 1e-12, n * math.pi + 0.5 * math.pi - 1e-12
    for _ = 1, 100 do
      local mid = 0.5 * (lo + hi)
      if math.tan(mid) - r * mid < 0 then lo = mid else hi = mid end
    end
    roots[#roots + 1] = 0.5 * (lo + hi)
  end
end

-- Mandel's series: p / p0 at x and the settlement w at t*.
local function pressure(x, tStar)
  local sum = 0
  for _, an in ipairs(roots) do
    local sn, cn = math.sin(an), math.cos(an)
    sum = sum + sn / (an - sn * cn) * (math.cos(an * x / a) - cn) * math.exp(-an * an * tStar)
  end
  return 2 * sum
end
local function settlement(tStar)
  local sum = 0
  for _, an in ipairs(roots) do
    local sn, cn = math.sin(an), math.cos(an)
    sum = sum + sn * cn / (an - sn * cn) * math.exp(-an * an * tStar)
  end
  return -(1 - nu) / 2 + sum / 2
end

-- The plate: hp thick, stiff enough to stay flat over the layer. The joint:
-- a normal stiffness far above the layer's, next to no shear stiffness.
local hp, Ep, Kn, Ks = 0.5, 1.0e10, 1.0e9, 1.0e-2

Simulation{
  name = 'mandel',
  description = 'Consolidation of a layer between rigid plates against the tabulated centre pressure',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }
StateVar{ id = 'P', description = 'Pore pressure', unit = 'kPa' }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'K', unit = 'm/s' },
    { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' },
  },
  values = {
    { id = 'clay', E = E, nu = nu, h = 1.0, K = k, gw = gw, Pht = 0.3 },
    { id = 'steel', E = Ep, nu = 0.0, h = 1.0 },
    { id = 'slide', Kn = Kn, Ks = Ks, h = 1.0 },
  },
}

-- nx x ny soil cells, the side x = a finer (the pressure changes fastest
-- there), one row of plate cells over them; the joint's upper face has
-- nodes of its own at the plate's bottom.
local nx, ny = params.nx or 16, params.ny or 4
local nodes = {}
local function node(x, y)
  nodes[#nodes + 1] = { x, y }
  return #nodes
end
local function xAt(i) -- i in 0 .. 2 nx, half-cell steps; mid-side nodes halfway
  if i % 2 == 1 then return 0.5 * (xAt(i - 1) + xAt(i + 1)) end
  return a * math.sin(0.5 * math.pi * i / (2 * nx))
end
-- grid[j][i]: soil node at half-steps i (x) and j (y); nil where a quad8
-- has none (the cell centres).
local grid = {}
for j = 0, 2 * ny do
  grid[j] = {}
  for i = 0, 2 * nx do
    if i % 2 == 0 or j % 2 == 0 then grid[j][i] = node(xAt(i), b * j / (2 * ny)) end
  end
end
local function quad8(g, i, j)
  local i0, i1, j0, j1 = 2 * i, 2 * i + 2, 2 * j, 2 * j + 2
  return { g[j0][i0], g[j0][i1], g[j1][i1], g[j1][i0], g[j0][i0 + 1], g[j0 + 1][i1], g[j1][i0 + 1], g[j0 + 1][i0] }
end
local soil = {}
for j = 0, ny - 1 do
  for i = 0, nx - 1 do soil[#soil + 1] = quad8(grid, i, j) end
end
local plateGrid = {}
for j = 0, 2 do
  plateGrid[j] = {}
  for i = 0, 2 * nx do
    if i % 2 == 0 or j % 2 == 0 then plateGrid[j][i] = node(xAt(i), b + hp * j / 2) end
  end
end
local plate, topEdges = {}, {}
for i = 0, nx - 1 do
  plate[#plate + 1] = quad8(plateGrid, i, 0)
  topEdges[#topEdges + 1] = { #soil + #plate, 3 }
end
-- int2dq6: the lower face along x, its upper face over it backwards, then
-- the two mid-side nodes.
local joints = {}
local top, bottom = grid[2 * ny], plateGrid[0]
for i = 0, nx - 1 do
  local i0, i1 = 2 * i, 2 * i + 2
  joints[#joints + 1] = { top[i0], top[i1], bottom[i1], bottom[i0], top[i0 + 1], bottom[i0 + 1] }
end

local soilAxis, plateAxis, base, drained = {}, {}, {}, {}
for j = 0, 2 * ny do
  soilAxis[#soilAxis + 1] = grid[j][0]
  if j % 2 == 0 then drained[#drained + 1] = grid[j][2 * nx] end
end
for j = 0, 2 do plateAxis[#plateAxis + 1] = plateGrid[j][0] end
for i = 0, 2 * nx do base[#base + 1] = grid[0][i] end
local centre, corner, edge = grid[0][0], grid[2 * ny][0], grid[2 * ny][2 * nx]

Mesh{
  id = 'layer',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u', 'P' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = {
    { cellType = 'quad8', cellGroup = 'soil', mat = 'clay', cellList = soil },
    { cellType = 'quad8', cellGroup = 'plate', mat = 'steel', cellList = plate },
    { cellType = 'int2dq6', cellGroup = 'joint', mat = 'slide', cellList = joints },
  },
  nodeSetData = {
    { id = 'soilAxis', nodeList = soilAxis }, { id = 'plateAxis', nodeList = plateAxis },
    { id = 'base', nodeList = base }, { id = 'side', nodeList = drained },
  },
  boundaryEdgeData = { { id = 'plateTop', cellList = topEdges } },
}

local free = 1e20
BoundaryCondition{
  id = 'soilSymmetry',
  type = 'node displacements',
  mesh = 'layer',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  nodeValues = { { 'soilAxis', 0.0 }, { 'base', nil, 0.0 } },
}

BoundaryCondition{
  id = 'plateSymmetry',
  type = 'node displacements',
  mesh = 'layer',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  nodeValues = { { 'plateAxis', 0.0 } },
}

BoundaryCondition{
  id = 'drained',
  type = 'node pore pressure',
  mesh = 'layer',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'side', 0.0 } },
}

BoundaryCondition{
  id = 'load',
  type = 'pressure load',
  mesh = 'layer',
  properties = { { id = 'pl', unit = 'kPa' } },
  edgeValues = { { 'plateTop', F / a } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'consolidation',
  typeName = 'HmCoupledFemPhysics.PlaneStrain',
  type = 'fem',
  mesh = 'layer',
  elementGroups = { 'soil' },
  materials = { 'poroElastic' },
  isoParametric = false,
  boundaryConditions = { 'soilSymmetry', 'drained' },
}

PhysicalMethod{
  id = 'plate',
  typeName = 'SolidFemPhysics.PlaneStrain',
  type = 'fem',
  mesh = 'layer',
  elementGroups = { 'plate' },
  materials = { 'elastic' },
  boundaryConditions = { 'plateSymmetry', 'load' },
}

PhysicalMethod{
  id = 'slide',
  typeName = 'SolidFemPhysics.Interface',
  type = 'fem',
  mesh = 'layer',
  elementGroups = { 'joint' },
  materials = { 'elasticInterface' },
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local mesh = modelData:mesh('layer')
  local U = mesh:nodeValueAccessor('u')
  local P = mesh:nodeValueAccessor('P')
  local solver = fem.initTransientSolver({ 'consolidation', 'plate', 'slide' }, 'solver')
  local dtStar = params.dt or 0.0025
  local dt = dtStar * a * a / c
  local scale = b * F / (G * a)
  local t = dt / 1000
  setCurrentTime(t)
  fem.transientStep(solver, t, true)
  local drainedW = (1 - nu) / 2
  local w0 = U:value(corner)(2) / scale
  logMsg('info', string.format('undrained: centre p / p0 = %.4f, w = %.5f (closed form -0.25)', P:value(centre) / p0,
                               w0))
  local worst = Checks.max(math.abs(P:value(centre) / p0 - 1.0), math.abs(w0 + 0.25) / drainedW)
  -- The steps: up to each checked time t_i, equal ones of at most t_i / 100
  -- (the early profile is steep) and dtStar.
  local stepTimes = {}
  local from = 0
  for _, ti in ipairs(times) do
    local n = math.ceil((ti - from) / math.min(dtStar, ti / 100) - 1e-9)
    for kk = 1, n do stepTimes[#stepTimes + 1] = from + (ti - from) * kk / n end
    from = ti
  end
  local next = 1
  local peak, peakAt = 0, 0
  -- The series' peak at the centre, on the steps' grid.
  local seriesPeak = 0
  for _, tStar in ipairs(stepTimes) do seriesPeak = math.max(seriesPeak, pressure(0, tStar)) end
  local X = mesh:nodeCoordAccessor()
  local last = 0
  for _, tStar in ipairs(stepTimes) do
    local dt = (tStar - last) * a * a / c
    last = tStar
    t = t + dt
    setCurrentTime(t)
    fem.transientStep(solver, dt, true)
    if P:value(centre) / p0 > peak then peak, peakAt = P:value(centre) / p0, tStar end
    local check = times[next]
    if check and math.abs(tStar - check) < 1e-12 then
      -- The profile across the layer: every base node that carries a pressure.
      local profile = 0
      for i = 0, 2 * nx, 2 do
        local n = grid[0][i]
        profile = Checks.max(profile, math.abs(P:value(n) / p0 - pressure(X:value(n)(1), tStar)))
      end
      local w, wExact = U:value(corner)(2) / scale, settlement(tStar)
      -- The plate keeps the top flat: its edge goes down as its centre.
      local tilt = math.abs(U:value(edge)(2) / scale - w) / drainedW
      logMsg('info', string.format('t* = %.3f: centre p / p0 = %.4f (series %.4f), profile error %.2e, w = %.5f ' ..
                                   '(series %.5f), tilt %.1e', tStar, P:value(centre) / p0, pressure(0, tStar),
                                   profile, w, wExact, tilt))
      worst = Checks.max(worst, profile, math.abs(w - wExact) / drainedW, tilt)
      next = next + 1
    end
  end
  logMsg('info', string.format('peak centre p / p0 = %.4f at t* = %.4f (series %.4f)', peak, peakAt, seriesPeak))
  worst = Checks.max(worst, math.abs(peak - seriesPeak))
  logMsg('info', string.format('largest error: %.3e', worst))
  if next <= #times then error('mandel.lua: a checked time was not reached') end
  -- The results to open in ParaView: the soil and the plate (the joint's
  -- int2dq6 cells have no XDMF counterpart).
  local results = FileIO('xdmf')
  results:setNodeData({ 'u', 'P' })
  results:save('$OUTPUT/mandel.xdmf', mesh, nil, CellGroupSet(mesh, { 'soil', 'plate' }))
  if not (worst <= tolerance) then
    error(string.format('Mandel\'s solution is missed by %.3e (tolerance %.2f)', worst, tolerance))
  end
end
