-- A well pumped at a constant rate from a confined aquifer (Theis): radial
-- transient flow in the axisymmetric saturated physics ("AxFlow"). One row
-- of quad8 cells, 1 m high, over 0.1 m <= r <= 200 m, graded towards the
-- well; the pressure starts at 500 kPa and stays at it on the outer radius.
-- The well extracts Q = 1e-3 m3/s through its wall, a "surface pore flow"
-- of Q / (2 pi r_w b) (positive values extract). After 400 implicit steps,
-- growing from 1 s, that end at 1000 s, the drawdown at 1, 5 and 10 m is
-- compared with Theis' solution and the run fails when the error exceeds
-- the tolerance. The steps' lag is about 1e-3; a storage 2 % off moves the
-- drawdown at 10 m by 1.5 % (e^-u / W(u) of it), which the default
-- tolerance of 0.5 % fails.
--
--   orva -o <output folder> well.lua
--   orva -o <output folder> -restore well.lua    goes on from the state of step 200
--   orva -o <output folder> -u "{tolerance = 0.01}" well.lua

local params = userParams or {}
local tolerance = params.tolerance or 0.005
local steps = 400

local rw, R, b = 0.1, 200.0, 1.0   -- well and outer radius, aquifer height (m)
local k, gw = 1e-5, 10.0           -- conductivity (m/s), unit weight of water (kN/m3)
local porosity, Bp = 0.3, 1e-5     -- the pore compressibility (1/kPa) gives c = k / (gw Bp) = 0.1 m2/s
local Q, p0 = 1e-3, 500.0          -- pumping rate (m3/s), initial pressure (kPa)
local c = k / (gw * Bp)

Simulation{
  name = 'well',
  description = 'Drawdown around a pumped well against the Theis solution',
  options = { maxThreads = 1 },
}

StateVar{ id = 'P', description = 'Pore pressure', unit = 'kPa' }

PropertySet{
  id = 'aquifer',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' },
    { id = 'Bp', unit = '1/kPa' }, { id = 'h', unit = 'm' },
  },
  values = { { id = 'sand', K = k, gw = gw, Pht = porosity, Bp = Bp, h = 1.0 } },
}

-- Radii of the cell borders: geometric runs that end on 1, 5 and 10 m,
-- where the drawdown is checked.
local radii = { rw }
for _, run in ipairs({ { 1.0, 6 }, { 5.0, 4 }, { 10.0, 2 }, { R, 8 } }) do
  local from = radii[#radii]
  for i = 1, run[2] do radii[#radii + 1] = from * (run[1] / from) ^ (i / run[2]) end
end

-- Per border radius its bottom, top and mid-height nodes; between two
-- borders the mid-side nodes of the bottom and the top.
local nodes, outer, checked = {}, {}, {}
local function add(r, z)
  nodes[#nodes + 1] = { r, z }
  return #nodes
end
local corner = {}
for i, r in ipairs(radii) do
  corner[i] = { add(r, 0), add(r, b), add(r, 0.5 * b) }
  if i == #radii then outer = corner[i] end
  for _, at in ipairs({ 1.0, 5.0, 10.0 }) do
    if math.abs(r - at) < 1e-9 then checked[#checked + 1] = { r = at, node = corner[i][1] } end
  end
end
local cells = {}
for i = 1, #radii - 1 do
  local mid = 0.5 * (radii[i] + radii[i + 1])
  local a, e = corner[i], corner[i + 1]
  -- Corners counter-clockwise, then the mid-side nodes of edges 1-2, 2-3,
  -- 3-4 and 4-1; edge 4 of the first cell is the well's wall.
  cells[#cells + 1] = { a[1], e[1], e[2], a[2], add(mid, 0), e[3], add(mid, b), a[3] }
end

Mesh{
  id = 'section',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'P' },
  nodeData = nodes,
  cellProperties = { 'aquifer' },
  cellData = { { cellType = 'quad8', cellGroup = 'aquifer', aquifer = 'sand', cellList = cells } },
  nodeSetData = { { id = 'outer', nodeList = outer } },
  boundaryEdgeData = { { id = 'wall', cellList = { { 1, 4 } } } },
}

BoundaryCondition{
  id = 'farField',
  type = 'node pore pressure',
  mesh = 'section',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'outer', p0 } },
}

BoundaryCondition{
  id = 'pumping',
  type = 'surface pore flow',
  mesh = 'section',
  properties = { { id = 'inflow', unit = 'm3/s/m2' } },
  edgeValues = { { 'wall', Q / (2 * math.pi * rw * b) } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'aquifer',
  typeName = 'FlowFemPhysics.AxFlow',
  type = 'fem',
  mesh = 'section',
  materials = { 'saturated' },
  boundaryConditions = { 'farField', 'pumping' },
}

-- Theis: s = Q gw W(u) / (4 pi k b), u = r^2 / (4 c t), with the well
-- function W(u) = -0.5772... - ln u + sum (-1)^(n+1) u^n / (n n!).
local function wellFunction(u)
  local sum, term = -0.57721566490153286 - math.log(u), 1.0
  for n = 1, 60 do
    term = -term * u / n
    sum = sum - term / n
  end
  return sum
end

local function drawdown(r, t)
  return Q * gw * wellFunction(r * r / (4 * c * t)) / (4 * math.pi * k * b)
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local mesh = modelData:mesh('section')
  local P = mesh:nodeValueAccessor('P')

  -- A state is saved after half the steps; run with -restore the model goes on
  -- from it and ends with the same pressures.
  local StateDumps = dofile(translatePath('$SCRIPTS/stateDumps.lua'))
  local dumps = StateDumps.new{ items = function(dump) dump:addGroupItem(mesh) end }
  local first = 1
  if dumps:restoreRequested() then
    if not dumps:restore() then return end   -- -restorelist: nothing to compute
    first = dumps.restored and dumps.restored.step + 1 or 1
    logMsg('info', 'Going on from step ' .. first)
  else
    for n = 1, mesh:numNodes() do P:setValue(n, p0) end
  end

  -- The first step of 1 s, each later one larger by the ratio q that
  -- makes them end at 1000 s: (q^steps - 1) / (q - 1) = 1000.
  local dt0 = 1.0
  local lo, hi = 1.000001, 2.0
  for _ = 1, 80 do
    local q = 0.5 * (lo + hi)
    if dt0 * (q ^ steps - 1) / (q - 1) > 1000 then hi = q else lo = q end
  end
  local solver = fem.initTransientSolver('aquifer', 'solver')
  local t, dt = 0, dt0
  for step = 1, steps do
    t = t + dt
    if step >= first then
      setCurrentTime(t)
      fem.transientStep(solver, dt, true)
      if step == steps / 2 then dumps:save(step, 'half') end
    end
    dt = dt * lo
  end

  local worst, final = 0, {}
  for _, point in ipairs(checked) do
    local exact = drawdown(point.r, t)
    local got = p0 - P:value(point.node)
    local err = math.abs(got - exact) / exact
    logMsg('info', string.format('r = %5.1f m: drawdown %8.3f kPa, Theis %8.3f kPa, error %.2e', point.r, got,
                                 exact, err))
    worst = Checks.max(worst, err)
    final[#final + 1] = string.format('%.15g', P:value(point.node))
  end
  logMsg('info', 'Final pressures: ' .. table.concat(final, ' '))
  if #checked ~= 3 then error('The mesh lost a checked radius') end
  -- The results to open in ParaView.
  local results = FileIO('xdmf')
  results:setNodeData({ 'P' })
  results:save('$OUTPUT/well.xdmf', modelData:mesh('section'))
  if not (worst <= tolerance) then
    error(string.format('The drawdown misses the Theis solution by %.3e (tolerance %.1e)', worst, tolerance))
  end
end
