-- Terzaghi's one-dimensional consolidation: a 10 m column of saturated soil
-- in plane strain ("HmCoupledFemPhysics.PlaneStrain", material
-- "poroElastic"), 40 quad8 cells high and one wide, the pressure carried by
-- the corner nodes only ("isoParametric" false). Rollers on the sides, the
-- base fixed and sealed, the top drained (P = 0) and loaded by q. Soil and
-- water incompressible (no "Kss", no "Kww"), nu = 0, so the constrained
-- modulus is E and cv = K E / gw = 1e-4 m2/s.
--
-- The time factor Tv = cv t / H^2 grows in 277 implicit steps, the first
-- of 2e-4 (the undrained response p = q, no overshoot below the drained
-- top), then each 1.03 times the last up to 0.005, then steps of 0.005 to
-- Tv = 1. With Mm = pi (2 m + 1) / 2 the closed form is
--   p(z) / q = sum 2 / Mm sin(Mm z / H) exp(-Mm^2 Tv)   (z from the top)
--   U = settlement / (q H / E) = 1 - sum 2 / Mm^2 exp(-Mm^2 Tv)
-- The pressure at every level of corner nodes and U are compared at
-- Tv = 0.01 and 0.05 (early) and 0.5 and 1 (late); the run fails when an
-- error (in units of q, of U) exceeds the tolerance. The displacements and
-- pressures of the last step go to terzaghi.xdmf in the output folder.
--
--   orva -o <output folder> terzaghi.lua
--   orva -o <output folder> -restore terzaghi.lua    goes on from the state of step 100
--   orva -o <output folder> -u "{tolerance = 0.001}" terzaghi.lua
--   orva -o <output folder> -u "{threads = 4}" terzaghi.lua     elements on 4 worker threads
--
-- With -u "{jointed = true}" the column is a jointed rock instead
-- ("equivalentContinuum", "permeabilityUpdate" true): one horizontal set of
-- spacing 1 m, Knf = 1e4 kPa/m and aperture 0.02 m in series with the rock,
-- so the constrained modulus is M = 1 / (1 / E + 1 / (Knf s)) = 5e3 kPa and
-- cv = K M / gw. The set conducts along x only, so the series holds with M
-- while the set closes; a last long step drains the column, and the set has
-- then closed by q / Knf = 0.01 m everywhere.

local params = userParams or {}
local tolerance = params.tolerance or 0.01

local H, width, cells = 10.0, 0.25, 40   -- column height and width (m), cells
local E, k, gw = 1.0e4, 1.0e-7, 10.0     -- modulus (kPa), conductivity (m/s), unit weight of water (kN/m3)
local q = 100.0                          -- load on top (kPa)
local jointed = params.jointed
local Kn, spacing, aperture = 1.0e4, 1.0, 0.02
local M = jointed and 1 / (1 / E + 1 / (Kn * spacing)) or E
local cv = k * M / gw

Simulation{
  name = 'terzaghi',
  description = 'One-dimensional consolidation of a soil column against the closed-form series',
  options = { maxThreads = params.threads or 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }
StateVar{ id = 'P', description = 'Pore pressure', unit = 'kPa' }

local properties = {
  { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' },
  { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' },
}
local clay = { id = 'clay', E = E, nu = 0.0, h = 1.0, K = k, gw = gw, Pht = 0.4 }
if jointed then
  for _, p in ipairs({ { id = 'Knf', unit = 'kPa/m' }, { id = 'Ksf', unit = 'kPa/m' }, { id = 'Sfr', unit = 'm' },
                       { id = 'Dip' }, { id = 'Strike' }, { id = 'bfr', unit = 'm' }, { id = 'uf' } }) do
    properties[#properties + 1] = p
  end
  clay.Knf, clay.Ksf, clay.Sfr, clay.Dip, clay.Strike, clay.bfr, clay.uf = Kn, Kn, spacing, 0.0, 0.0, aperture, 1e-6
end

PropertySet{ id = 'soil', typeName = 'OrvaPropertySet.ps', properties = properties, values = { clay } }

-- Per level y = j H / cells its two corners and the mid-side node between
-- them; between two levels the mid-side nodes of both sides.
local nodes, sides, base, top = {}, {}, {}, {}
local function add(x, y)
  nodes[#nodes + 1] = { x, y }
  return #nodes
end
local level, between = {}, {}
for j = 0, cells do
  local y = H * j / cells
  level[j] = { add(0.0, y), add(width, y), add(0.5 * width, y) }
  sides[#sides + 1] = level[j][1]
  sides[#sides + 1] = level[j][2]
  if j < cells then
    local ym = H * (j + 0.5) / cells
    between[j] = { add(0.0, ym), add(width, ym) }
    sides[#sides + 1] = between[j][1]
    sides[#sides + 1] = between[j][2]
  end
end
base = { level[0][1], level[0][2], level[0][3] }
top = { level[cells][1], level[cells][2] }
local quads = {}
for j = 0, cells - 1 do
  local a, b, m = level[j], level[j + 1], between[j]
  -- Corners counter-clockwise, then the mid-side nodes of edges 1-2, 2-3,
  -- 3-4 and 4-1; edge 3 of the top cell is the loaded, drained top.
  quads[#quads + 1] = { a[1], a[2], b[2], b[1], a[3], m[2], b[3], m[1] }
end

Mesh{
  id = 'column',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u', 'P' },
  nodeData = nodes,
  cellProperties = { 'soil' },
  cellData = { { cellType = 'quad8', cellGroup = 'soil', soil = 'clay', cellList = quads } },
  nodeSetData = {
    { id = 'sides', nodeList = sides }, { id = 'base', nodeList = base }, { id = 'top', nodeList = top },
  },
  boundaryEdgeData = { { id = 'top', cellList = { { cells, 3 } } } },
}

local free = 1e20
BoundaryCondition{
  id = 'supports',
  type = 'node displacements',
  mesh = 'column',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  nodeValues = { { 'sides', 0.0 }, { 'base', 0.0, 0.0 } },
}

BoundaryCondition{
  id = 'drained',
  type = 'node pore pressure',
  mesh = 'column',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'top', 0.0 } },
}

BoundaryCondition{
  id = 'load',
  type = 'pressure load',
  mesh = 'column',
  properties = { { id = 'pl', unit = 'kPa' } },
  edgeValues = { { 'top', q } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'consolidation',
  typeName = 'HmCoupledFemPhysics.PlaneStrain',
  type = 'fem',
  mesh = 'column',
  materials = { jointed and 'equivalentContinuum' or 'poroElastic' },
  isoParametric = false,
  permeabilityUpdate = jointed or false,
  boundaryConditions = { 'supports', 'drained', 'load' },
}

-- The closed-form series at time factor Tv: the pressure / q at depth z
-- below the drained top, and U.
local function terzaghi(Tv, z)
  local p, U = 0.0, 1.0
  for m = 0, 400 do
    local M = math.pi * (2 * m + 1) / 2
    local decay = math.exp(-M * M * Tv)
    p = p + 2 / M * math.sin(M * z / H) * decay
    U = U - 2 / (M * M) * decay
  end
  return p, U
end

-- The time factors of the steps: from 2e-4, each step 1.03 times the last
-- up to 0.005, then steps of 0.005 to Tv = 1. The first step is the
-- undrained response with the drainage of 2e-4: an implicit step shorter
-- than the time the pressure takes to cross a cell, (H / cells)^2 / (6 cv)
-- in time factor 1e-4, would overshoot q below the drained top, and steps
-- as long as the late ones from the start would miss the early profile
-- (backward Euler's error, not the mesh's, dominates it).
local timeFactors = { 2e-4 }
while timeFactors[#timeFactors] < 1 - 1e-12 do
  local last = timeFactors[#timeFactors]
  local step = #timeFactors == 1 and last or last - timeFactors[#timeFactors - 1]
  timeFactors[#timeFactors + 1] = math.min(1.0, last + math.min(0.005, 1.03 * step))
end
-- The first step at or after each time factor.
local function stepAt(Tv)
  for k, v in ipairs(timeFactors) do if v >= Tv - 1e-12 then return k end end
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local mesh = modelData:mesh('column')
  local U = mesh:nodeValueAccessor('u')
  local P = mesh:nodeValueAccessor('P')
  -- The profile over every level of corner nodes early (Tv = 0.01, 0.05)
  -- and late (0.5, 1); the first step's one cell of drainage is checked
  -- for overshoot only.
  local checks = {}
  for _, Tv in ipairs({ 0.01, 0.05, 0.5, 1.0 }) do checks[stepAt(Tv)] = true end

  -- A state is saved after step 100; run with -restore the model goes on
  -- from it and ends with the same values.
  local StateDumps = dofile(translatePath('$SCRIPTS/stateDumps.lua'))
  local dumps = StateDumps.new{ items = function(dump) dump:addGroupItem(mesh) end }
  local first = 1
  if dumps:restoreRequested() then
    if not dumps:restore() then return end   -- -restorelist: nothing to compute
    first = dumps.restored and dumps.restored.step + 1 or 1
    logMsg('info', 'Going on from step ' .. first)
  end

  local solver = fem.initTransientSolver('consolidation', 'solver')
  logMsg('info', string.format('%d steps to Tv = 1', #timeFactors))
  local worst = 0
  for step = first, #timeFactors do
    local t = timeFactors[step] * H * H / cv
    local dt = t - (step > 1 and timeFactors[step - 1] * H * H / cv or 0)
    setCurrentTime(t)
    fem.transientStep(solver, dt, true)
    if step == 100 then dumps:save(step, 'half') end
    if step == 1 then
      local highest = -math.huge
      for j = 0, cells do highest = math.max(highest, P:value(level[j][1]) / q) end
      logMsg('info', string.format('first step: base p / q = %.6f, highest p / q = %.6f',
                                   P:value(level[0][1]) / q, highest))
      worst = Checks.max(worst, math.abs(P:value(level[0][1]) / q - 1), highest - 1)
    end
    if checks[step] then
      local Tv = cv * t / (H * H)
      local profile, top = 0, 0
      for j = 0, cells do
        local z = H * (1 - j / cells)
        local err = math.abs(P:value(level[j][1]) / q - terzaghi(Tv, z))
        profile = Checks.max(profile, err)
        if j == cells - 1 then top = err end
      end
      local _, uExact = terzaghi(Tv, H)
      local settlement = -U:value(level[cells][1])(2) / (q * H / M)
      logMsg('info', string.format('Tv = %.4f: base p / q = %.6f (exact %.6f), U = %.6f (exact %.6f), '
                                   .. 'profile error %.2e (%.2e just below the top)', Tv,
                                   P:value(level[0][1]) / q, terzaghi(Tv, H), settlement, uExact, profile, top))
      worst = Checks.max(worst, profile, math.abs(settlement - uExact))
    end
  end
  local apertures = ''
  if jointed then
    -- Drained, the set carries q everywhere.
    local t = 1e6 * H * H / cv
    setCurrentTime(t)
    fem.transientStep(solver, t, true)
    local Bfr = mesh:gaussAttributeAccessor('Bfr')
    for i = 1, cells do
      local cell = mesh:cell(i)
      for ip = 1, Bfr:numPoints(cell) do
        worst = Checks.max(worst, math.abs(Bfr:value(cell, ip)(1) + q / Kn) / (q / Kn))
      end
    end
    apertures = string.format(', base set closed by %.15g', -Bfr:value(mesh:cell(1), 1)(1))
  end
  logMsg('info', string.format('Final state: base p %.15g, top u %.15g%s', P:value(level[0][1]),
                               U:value(level[cells][1])(2), apertures))
  logMsg('info', string.format('largest error: %.3e', worst))

  local results = FileIO('xdmf')
  results:setNodeData({ 'u', 'P' })
  results:save('$OUTPUT/terzaghi.xdmf', mesh)
  Checks.within(worst, tolerance, 'The consolidation misses the closed form')
end
