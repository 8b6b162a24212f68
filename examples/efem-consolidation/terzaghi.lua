-- Terzaghi's one-dimensional consolidation with the enriched hydro-mechanics
-- ("Efem.HydroMechanic", material "poroElastic") on an enriched mesh that no
-- fracture cuts: a 10 m column of 40 quad4 cells, one wide, with the
-- displacement and the pore pressure on every node. Rollers on the sides,
-- the base fixed and sealed, the top drained (P = 0) and loaded by q. Soil
-- grains and water incompressible (no "Kss", no "Kww"), nu = 0, so the
-- constrained modulus is Eoed = K + 4 G / 3 = E and cv = k Eoed / gw.
--
-- A first step of dt / 10 (Tv = 2e-4) gives the undrained response p = q;
-- then implicit steps of dt carry the time factor Tv = cv t / H^2 to 1. The
-- first step is no shorter than the time the pressure takes to cross a
-- cell, (H / cells)^2 / (6 cv) (Tv = 1e-4): equal-order cells (displacement
-- and pressure both bilinear, the only cells the enriched physics takes)
-- give a chequerboard of pressures below the drained top after a shorter
-- one (dt / 1000: 1.8 q and 0.37 q on the first two levels). With
-- Mm = pi (2 m + 1) / 2 the closed form is
--   p(z) / q = sum 2 / Mm sin(Mm z / H) exp(-Mm^2 Tv)   (z from the top)
--   U = settlement / (q H / Eoed) = 1 - sum 2 / Mm^2 exp(-Mm^2 Tv)
-- The degree of consolidation U and the base pressure are compared at
-- Tv = 0.1, 0.5 and 1, and at every step the pressure must grow with depth
-- (no chequerboard) without exceeding q; the run fails when an error (in
-- units of q, of U) exceeds the tolerance.
--
--   orva -o <output folder> terzaghi.lua
--   orva -o <output folder> -u "{tolerance = 1e-4}" terzaghi.lua    (fails)
--   orva -o <output folder> -restore terzaghi.lua    goes on from the state of step 100
--
-- The state after step 100 is saved ($SCRIPTS/stateDumps.lua): the mesh
-- with its enriched values and the solver. A restored run ends with the
-- same pressures and displacements as the whole run ("Final state").

local params = userParams or {}
local tolerance = params.tolerance or 5e-3

local H, width, cells = 10.0, 1.0, 40    -- column height and width (m), cells
local E, k, gw = 1.0e4, 1.0e-7, 10.0     -- modulus (kPa), conductivity (m/s), unit weight of water (kN/m3)
local q = 100.0                          -- load on top (kPa)
local cv = k * E / gw
local dTv = 0.002                        -- time factor of one step
local dt = dTv * H * H / cv

Simulation{
  name = 'efem-consolidation',
  description = 'One-dimensional consolidation on an enriched mesh against the closed-form series',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }
StateVar{ id = 'a1', description = 'Enriched displacement', unit = 'm', dim = 2 }
StateVar{ id = 'P', description = 'Pore pressure', unit = 'kPa' }
StateVar{ id = 'Pa1', description = 'Enriched pore pressure', unit = 'kPa' }
StateVar{ id = 'Pf', description = 'Fracture pressure', unit = 'kPa' }

-- The bulk ("E", "nu", "h"), the flow ("K", "gw", "Pht") and the fracture
-- properties the enriched material asks for, though nothing here is cut.
PropertySet{
  id = 'soil', typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' },
    { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' },
    { id = 'SPMax', unit = 'kPa' }, { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' },
    { id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' },
    { id = 'Lkt', unit = 'm/(kPa*s)' }, { id = 'Lkb', unit = 'm/(kPa*s)' },
  },
  values = { { id = 'clay', E = E, nu = 0.0, h = 1.0, K = k, gw = gw, Pht = 0.4, SPMax = 100, Kn = 1e6, Ks = 1e5,
               Gf = 0.1, Gap = 1e-3, Ufw = 1e-6, Lkt = 0, Lkb = 0 } },
}

local nodes, sides, base, top, quads = {}, {}, {}, {}, {}
for j = 0, cells do
  local y = H * j / cells
  nodes[#nodes + 1] = { 0.0, y }
  nodes[#nodes + 1] = { width, y }
  sides[#sides + 1] = 2 * j + 1
  sides[#sides + 1] = 2 * j + 2
end
base = { 1, 2 }
top = { 2 * cells + 1, 2 * cells + 2 }
for j = 0, cells - 1 do
  -- Counter-clockwise; edge 3 of the top cell is the loaded, drained top.
  quads[#quads + 1] = { 2 * j + 1, 2 * j + 2, 2 * j + 4, 2 * j + 3 }
end

Mesh{
  id = 'column', typeName = 'Efem.mesh', coordinateDim = 2, coordinateUnit = 'm',
  stateVars = { 'u', 'a1', 'P', 'Pa1', 'Pf' }, nodeData = nodes, cellProperties = { 'soil' },
  cellData = { { cellType = 'quad4', cellGroup = 'soil', soil = 'clay', cellList = quads } },
  nodeSetData = { { id = 'sides', nodeList = sides }, { id = 'base', nodeList = base }, { id = 'top', nodeList = top } },
  boundaryEdgeData = { { id = 'top', cellList = { { cells, 3 } } } },
}

local free = 1e20
BoundaryCondition{
  id = 'supports', type = 'node displacements', mesh = 'column',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  nodeValues = { { 'sides', 0.0 }, { 'base', 0.0, 0.0 } },
}
BoundaryCondition{
  id = 'drained', type = 'node pore pressure', mesh = 'column',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'top', 0.0 } },
}
BoundaryCondition{
  id = 'load', type = 'pressure load', mesh = 'column',
  properties = { { id = 'pl', unit = 'kPa' } },
  edgeValues = { { 'top', q } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'consolidation', typeName = 'Efem.HydroMechanic', type = 'fem', mesh = 'column',
  materials = { 'poroElastic' }, boundaryConditions = { 'supports', 'drained', 'load' },
}

-- The closed-form series at time factor Tv: base pressure / q and U.
local function terzaghi(Tv)
  local p, U = 0.0, 1.0
  for m = 0, 200 do
    local M = math.pi * (2 * m + 1) / 2
    local decay = math.exp(-M * M * Tv)
    p = p + 2 / M * math.sin(M) * decay
    U = U - 2 / (M * M) * decay
  end
  return p, U
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local mesh = modelData:mesh('column')
  local U = mesh:nodeValueAccessor('u')
  local P = mesh:nodeValueAccessor('P')
  local solver = efem.init('consolidation', 'solver',
    { type = 'transient nonlinear', tolerance = 1e-10, iterationsMax = 20 },
    { noPreProcessing = true, noPostProcessing = true })
  local function step(increment)
    local _, _, converged = efem.step(solver, increment, true)
    if converged ~= 1 then error('A consolidation step did not converge') end
  end
  -- The largest drop of p / q from one level of the left side to the next
  -- below it, and the largest excess over q: both 0 without a chequerboard.
  local function oscillation()
    local worst = 0
    for j = cells, 1, -1 do
      worst = Checks.max(worst, P:value(2 * j + 1) / q - P:value(2 * j - 1) / q, P:value(2 * j - 1) / q - 1)
    end
    return worst
  end
  local StateDumps = dofile(translatePath('$SCRIPTS/stateDumps.lua'))
  local dumps = StateDumps.new{ items = function(dump)
    dump:addGroupItem(mesh)
    dump:addGroupItem(solver)
  end }
  local first, worst = 1, 0
  if dumps:restoreRequested() then
    if not dumps:restore() then return end   -- -restorelist: nothing to compute
    first = dumps.restored and dumps.restored.step + 1 or 1
    logMsg('info', 'Going on from step ' .. first)
  else
    step(dt / 10)
    local undrained = P:value(1) / q
    logMsg('info', string.format('undrained base pressure p / q = %.6f, oscillation %.2e', undrained, oscillation()))
    worst = Checks.max(math.abs(undrained - 1.0), oscillation())
  end
  local checks = { [math.floor(0.1 / dTv + 0.5)] = true, [math.floor(0.5 / dTv + 0.5)] = true,
                   [math.floor(1.0 / dTv + 0.5)] = true }
  for n = first, math.floor(1.0 / dTv + 0.5) do
    step(dt)
    if n == 100 then dumps:save(n, 'Tv = 0.2') end
    worst = Checks.max(worst, oscillation())
    if checks[n] then
      local Tv = cv * (dt / 10 + n * dt) / (H * H)
      local pExact, uExact = terzaghi(Tv)
      local p = P:value(1) / q
      local degree = -U:value(top[1])(2) / (q * H / E)
      logMsg('info', string.format('Tv = %.4f: base p / q = %.6f (exact %.6f), U = %.6f (exact %.6f)', Tv, p,
                                   pExact, degree, uExact))
      worst = Checks.max(worst, math.abs(p - pExact), math.abs(degree - uExact))
    end
  end
  -- What a restored run must reproduce, to the last digit.
  local middle = 2 * math.floor(cells / 2) + 1
  logMsg('info', string.format('Final state: base p %.17g, middle p %.17g, top u %.17g, middle u %.17g',
                               P:value(1), P:value(middle), U:value(top[1])(2), U:value(middle)(2)))
  logMsg('info', string.format('largest error: %.3e', worst))
  local results = FileIO('xdmf')
  results:setNodeData({ 'u', 'P' })
  results:save('$OUTPUT/efemTerzaghi.xdmf', mesh)
  if not (worst <= tolerance) then
    error(string.format('The consolidation misses the closed form by %.3e (tolerance %.1e)', worst, tolerance))
  end
end
