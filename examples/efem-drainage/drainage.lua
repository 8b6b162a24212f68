-- Drainage and imbibition of a cracked block with the enriched two-phase
-- hydro-mechanics ("Efem.HydroMechanic3D" with the efem option
-- `multiPhasic`), and the mass balance of each phase after every step.
--
-- The block, 3 m on a side in unit hex8 cells, is cut through by an open
-- vertical crack at x = 1.5 that reaches its top and leaks off into the
-- rock through both faces. It starts saturated; its base is held, its top
-- drained (P = 0) with its capillary pressure Pa2 held there: the
-- non-wetting phase (at P + Pa2) enters through the top while the top is
-- at pc = 20 kPa (three steps of 100 s) and leaves again once the top is
-- back at pc = -20 kPa, saturated (steps of 100 s to 3e4 s). A first step at
-- the start's pressures gives the saturations the balances start from.
--
-- After each step the script compares what the block gained of each phase
-- with what came in through the top:
--   stored: the sum over the Gauss points of (phi + eps_v) Sn dV in the
--     rock (eps_v the volumetric strain, Biot's coefficient 1, Sn = 1 - Sw)
--     and of a Sn dA along the crack (a = Gap + its opening); the wetting
--     phase the same with Sw;
--   inflow: the step's length times the nodal flows of the held top
--     (volumeFluxMode = 'node': "vFm" of both phases, "vFnw" of the
--     non-wetting one; at a held pressure, the phase's inflow: what flows
--     on into the block and what the top nodes' own share of their cells
--     stores, which the stored sums hold too).
-- The leak-off trades between rock and crack and leaves the sums alone.
-- A balance is the difference over the larger of the step's stored change
-- and its inflow (at least a millionth of the pore volume): a step's miss
-- against what that step moved. The water is taken incompressible
-- (Kww = 1e12 kPa) and the rock near rigid (E = 1e12 kPa): the pressures'
-- share of the storage, linearised and not in the sums, then stays below
-- 2e-8 of a step's change. The log shows each step's crack saturation
-- (mean and lowest of its points): the crack drains beside the rock and
-- imbibes again. The run fails when a step does not converge, misses a
-- balance by more than the tolerance (userParams.tolerance, default 1e-6)
-- or keeps more than 1 % of the most non-wetting phase it held. Left out
-- of the sums (crackStorage = false), the crack's storage is a real loss:
-- the non-wetting phase the crack takes in from the draining rock misses
-- that phase's balance by 2e-4 of the first drained step, and the run must
-- fail.
--
--   orva -o <output folder> drainage.lua
--   orva -o <output folder> -u "{crackStorage = false}" drainage.lua    (fails)

local params = userParams or {}
local tolerance = params.tolerance or 1e-6
local pc = params.pc or 20.0          -- capillary pressure on the top while draining (kPa)
local imbibe = params.imbibe or -20.0 -- and while imbibing (kPa)
local start = params.start or 0.0     -- capillary pressure everywhere at the start (kPa)
local crackStorage = params.crackStorage ~= false -- false leaves the crack's storage out of the balance

local n, phi, gap = 3, 0.2, 1e-3      -- cells per side, porosity, crack aperture (m)

Simulation{
  name = 'efem-drainage',
  description = 'Two-phase drainage and imbibition of a cracked block with the mass balance of each phase',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 3 }
StateVar{ id = 'a1', description = 'Enriched displacement', unit = 'm', dim = 3 }
StateVar{ id = 'P', description = 'Pore pressure', unit = 'kPa' }
StateVar{ id = 'Pa1', description = 'Enriched pore pressure', unit = 'kPa' }
StateVar{ id = 'Pf', description = 'Fracture pressure', unit = 'kPa', affectedNodes = 'both' }
StateVar{ id = 'Pa2', description = 'Capillary pressure', unit = 'kPa' }
StateVar{ id = 'Pa3', description = 'Enriched capillary pressure', unit = 'kPa' }
StateVar{ id = 'Pfnw', description = 'Non-wetting fracture pressure', unit = 'kPa', affectedNodes = 'both' }

-- The rock, the crack and the two fluids: the intrinsic permeability Kim
-- and the viscosities Ufw, Ufnw; Srw and Pbb set the van Genuchten-Mualem
-- retention law, Lkt and Lkb the crack's leak-off through its faces.
PropertySet{
  id = 'rock', typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' },
    { id = 'Pht' }, { id = 'Kww', unit = 'kPa' }, { id = 'SPMax', unit = 'kPa' }, { id = 'Kn', unit = 'kPa/m' },
    { id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' }, { id = 'Gf', unit = 'kPa*m' },
    { id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' }, { id = 'Lkt', unit = 'm/(kPa*s)' },
    { id = 'Lkb', unit = 'm/(kPa*s)' }, { id = 'Cf', unit = 'kPa' }, { id = 'Phif', unit = 'rad' },
    { id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }, { id = 'Srw' }, { id = 'Pbb', unit = 'kPa' },
    { id = 'Ufnw', unit = 'kPa*s' }, { id = 'gnw', unit = 'kN/m3' }, { id = 'Kim', unit = 'm2' },
  },
  values = { { id = 'rock', E = 1e12, nu = 0.25, K = 1e-5, gw = 10, Pht = phi, Kww = 1e12, SPMax = 100,
               Kn = 1e6, Ks = 1e5, Kt = 1e5, Gf = 0.1, Gap = gap, Ufw = 1e-6, Lkt = 1e-6, Lkb = 1e-6, Cf = 10,
               Phif = 0.5235987755982988, Psif = 0, Tcut = 50, Srw = 0.2, Pbb = 10, Ufnw = 2e-5, gnw = 8,
               Kim = 1e-12 } },
}

-- Node (i, j, k) at (i, j, k) m; the cells in k, j, i order.
local function node(i, j, k) return i + (n + 1) * (j + (n + 1) * k) + 1 end
local nodes, cells, top, bottom = {}, {}, {}, {}
for k = 0, n do
  for j = 0, n do
    for i = 0, n do
      nodes[#nodes + 1] = { i, j, k }
      if k == 0 then bottom[#bottom + 1] = node(i, j, k) end
      if k == n then top[#top + 1] = node(i, j, k) end
    end
  end
end
for k = 0, n - 1 do
  for j = 0, n - 1 do
    for i = 0, n - 1 do
      cells[#cells + 1] = { node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                            node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1) }
    end
  end
end

-- The crack's fracture data: its points (1.5, y, z) on the cells' edges
-- along x, and per cut cell (the middle column i = 1) its record: cell,
-- enrichment 1, 0, then each cut edge (1-based: 9, 1, 3, 11 are the hex8
-- edges from corner 4 to 5, 0 to 1, 2 to 3, 6 to 7) with its point, in
-- counter-clockwise order about the crack's normal +x.
local points, records = {}, {}
local function point(y, z) return z * (n + 1) + y + 1 end
for z = 0, n do
  for y = 0, n do points[#points + 1] = { 1.5, y, z } end
end
for k = 0, n - 1 do
  for j = 0, n - 1 do
    records[#records + 1] = { n * n * k + n * j + 2, 1, 0, 9, point(j, k + 1), 1, point(j, k), 3, point(j + 1, k),
                              11, point(j + 1, k + 1) }
  end
end

Mesh{
  id = 'block', typeName = 'Efem.mesh', coordinateDim = 3, coordinateUnit = 'm', useGhostNodes = true,
  stateVars = { 'u', 'a1', 'P', 'Pa1', 'Pf', 'Pa2', 'Pa3', 'Pfnw' }, nodeData = nodes, cellProperties = { 'rock' },
  cellData = { { cellType = 'hex8', cellGroup = 'rock', rock = 1, cellList = cells } },
  naturalFractures = { { { 0, 0, 0 }, { 1, 1, 1 }, 'NaturalFrac', 'Open' } },
  fractureData = { points, records },
  nodeSetData = { { id = 'bottom', nodeList = bottom }, { id = 'top', nodeList = top } },
  gaussAttributes = { { id = 'Sw' } },
}

local free = 1e20
BoundaryCondition{
  id = 'supports', type = 'node displacements', mesh = 'block',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free },
                 { id = 'uz', unit = 'm', defVal = free } },
  nodeValues = { { 'bottom', 0, 0, 0 } },
}
-- The top: drained, its capillary pressure set by the script.
BoundaryCondition{
  id = 'top', type = 'node pore pressure', mesh = 'block',
  properties = { { id = 'P', unit = 'kPa' }, { id = 'Pa2', unit = 'kPa' } },
  nodeValues = { { 'top', 0, pc } },
}

PhysicalMethod{
  id = 'block', typeName = 'Efem.HydroMechanic3D', type = 'fem', mesh = 'block', materials = { 'poroElastic' },
  boundaryConditions = { 'supports', 'top' }, gaussAttributes = { Sw = 'Sw' },
  -- The nodal flows "vFm" (both phases) and "vFnw" (the non-wetting one).
  volumeFluxMode = 'node',
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))

-- The stored volumes of both phases. A cell's rule has its points in the
-- unit cube's parent coordinates (weights summing to 8 over the cell, 4
-- over a crack piece); a cut cell's accessors list the crack's points
-- after the rock's, and a crack point's strain holds its jump in the
-- crack's frame, the opening third.
local function stored(mesh, Sw, Em, withCrack)
  local wetting, nonWetting = 0, 0
  for c = 1, mesh:numCells() do
    local cell, e = mesh:cell(c), mesh:element(c)
    local rule = mesh:enrichedElementRegularIntegrationRule(e)
    for q = 1, rule:numPoints() do
      local _, w = rule:integrationPoint(q)
      local s, eps = Sw:value(cell, q), Em:value(cell, q)
      local pores = (phi + eps(1) + eps(2) + eps(3)) * w / 8
      wetting, nonWetting = wetting + pores * s, nonWetting + pores * (1 - s)
    end
    for k = 1, withCrack and mesh:numFractureSubElements(e) or 0 do
      local piece = mesh:fractureSubElement(e, k)
      local crackRule = mesh:enrichedElementFractureIntegrationRule(piece)
      for q = 1, crackRule:numPoints() do
        local _, w = crackRule:integrationPoint(q)
        local point = piece:firstGaussPoint() + q
        local s, a = Sw:value(cell, point), gap + Em:value(cell, point)(3)
        local held = (a > 0 and a or gap) * w / 4
        wetting, nonWetting = wetting + held * s, nonWetting + held * (1 - s)
      end
    end
  end
  return wetting, nonWetting
end

-- The flows in through the held top: wetting and non-wetting.
local function inflows(mesh)
  local both, nonWetting = mesh:nodeValueAccessor('vFm'), mesh:nodeValueAccessor('vFnw')
  local total, nw = 0, 0
  for _, t in ipairs(top) do
    total, nw = total + both:value(t)(1), nw + nonWetting:value(t)
  end
  return total - nw, nw
end

-- The lowest saturation of the rock and the crack.
local function lowestSaturation(mesh, Sw)
  local lowest = 1
  for c = 1, mesh:numCells() do
    local cell = mesh:cell(c)
    for q = 1, Sw:numPoints(cell) do lowest = math.min(lowest, Sw:value(cell, q)) end
  end
  return lowest
end

-- The crack's saturation: the lowest and the mean of its points.
local function crackSaturation(mesh, Sw)
  local lowest, sum, count = 1, 0, 0
  for c = 1, mesh:numCells() do
    local cell, e = mesh:cell(c), mesh:element(c)
    for k = 1, mesh:numFractureSubElements(e) do
      local piece = mesh:fractureSubElement(e, k)
      for q = 1, piece:numGaussPoints() do
        local s = Sw:value(cell, piece:firstGaussPoint() + q)
        lowest, sum, count = math.min(lowest, s), sum + s, count + 1
      end
    end
  end
  return lowest, sum / math.max(count, 1)
end

function ProcessScript()
  local s = efem.init('block', 'solver', { type = 'transient nonlinear', tolerance = 1e-8, iterationsMax = 30 },
                      { noPostProcessing = true, multiPhasic = true })
  local mesh = modelData:mesh('block')
  local Sw, Em = mesh:enrichedGaussAttributeAccessor('Sw'), mesh:enrichedGaussAttributeAccessor('Em')
  -- The start: every node and ghost node at the same capillary pressure.
  local Pa2, Pfnw = mesh:nodeValueAccessor('Pa2'), mesh:nodeValueAccessor('Pfnw')
  for i = 1, mesh:numNodes() do Pa2:setValue(i, start) end
  for i = mesh:numNodes() + 1, mesh:numNodes() + mesh:numGhostNodes() do Pfnw:setValue(i, start) end
  local topBc = modelData:boundaryCondition('top')
  local topPc = topBc:propertyAccessor('Pa2')

  -- { top pc (kPa), step (s) }: the start, drainage, imbibition.
  local schedule = { { start, 100 }, { pc, 100 }, { pc, 100 }, { pc, 100 } }
  for _, dt in ipairs({ 100, 300, 1000, 3000, 10000, 30000 }) do schedule[#schedule + 1] = { imbibe, dt } end

  -- A phase's balance: what the step stored against what came in, over
  -- the larger of the two; a step that moves less than a millionth of the
  -- pore volume is measured against that millionth.
  local volume = n * n * n * phi
  local function miss(change, inflow)
    return math.abs(change - inflow) / math.max(math.abs(change), math.abs(inflow), 1e-6 * volume)
  end
  local wetting, nonWetting, most, crackDrained = nil, nil, 0, 1
  for step, entry in ipairs(schedule) do
    topPc:setValue(1, entry[1])
    topBc:reloadNodeBoundaryData(1)
    local _, _, converged, iterations = efem.step(s, entry[2], true)
    if converged ~= 1 then error(string.format('Step %d did not converge', step)) end
    local w, nw = stored(mesh, Sw, Em, crackStorage)
    local crackLowest, crackMean = crackSaturation(mesh, Sw)
    local line = string.format('step %d (top pc %g kPa, %g s): %d iterations, stored %.6e m3 wetting, %.6e m3 ' ..
                               'non-wetting, crack Sw %.6f (lowest %.6f)', step, entry[1], entry[2], iterations, w,
                               nw, crackMean, crackLowest)
    if wetting then
      local qw, qnw = inflows(mesh)
      local errW = miss(w - wetting, entry[2] * qw)
      local errNw = miss(nw - nonWetting, entry[2] * qnw)
      logMsg('info', string.format('%s; balances %.2e wetting, %.2e non-wetting', line, errW, errNw))
      Checks.within(errNw, tolerance, 'The non-wetting mass balance misses')
      Checks.within(errW, tolerance, 'The wetting mass balance misses')
    else
      logMsg('info', line)
    end
    wetting, nonWetting, most = w, nw, math.max(most, nw)
    crackDrained = math.min(crackDrained, crackLowest)
  end

  -- Imbibed back: the last of the non-wetting phase moves ever slower as
  -- its relative permeability vanishes; the block must have let out all
  -- but 1 % of the most it held.
  logMsg('info', string.format('at the end: %.6e m3 non-wetting (at most %.6e), lowest saturation %.6f', nonWetting,
                               most, lowestSaturation(mesh, Sw)))
  -- The crack drains with the rock beside it: its points take in the
  -- non-wetting phase (their lowest Sw 0.93).
  if crackDrained > 0.99 then
    error(string.format('The crack took in no non-wetting phase (its lowest Sw %.6f)', crackDrained))
  end
  if nonWetting > 0.01 * most then
    error(string.format('The block keeps %.6e m3 of the non-wetting phase', nonWetting))
  end
end
