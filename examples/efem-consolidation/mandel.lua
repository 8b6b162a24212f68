-- Mandel's problem with the enriched hydro-mechanics ("Efem.HydroMechanic",
-- material "poroElastic") on an enriched mesh that no fracture cuts: a
-- saturated layer of width 2a and height 2b squeezed between two rigid,
-- frictionless, impermeable plates by a force 2F, its sides drained and
-- free. A quarter a x b of quad4 cells in plane strain, nu = 0, soil grains
-- and water incompressible (B = 1, nu_u = 0.5). The rigid plate is a stiff
-- elastic strip ("SolidFemPhysics.PlaneStrain") on a joint of next to no
-- shear stiffness ("SolidFemPhysics.Interface", int2dl4), so that the soil's
-- top moves down evenly and slides freely; the three physics are solved
-- together by the enriched solver.
--
-- The load is first carried by p0 = F / (2a); as the side drains, the centre
-- pressure rises above p0 (the Mandel-Cryer effect) before it decays. With
-- c = K M / gw (M the constrained modulus) and t* = c t / a^2, the centre
-- p / p0 is compared with Mandel's series solution at t* = 0.01, 0.05, 0.1,
-- 0.2, 0.5, 1 (1.0590, 1.1365, 1.1518, 1.0493, 0.7027, 0.3563) and the
-- peak, 1.1555 at t* = 0.083; the run fails when an error (in units of p0)
-- exceeds the tolerance.
--
--   orva -o <output folder> mandel.lua
--   orva -o <output folder> -u "{tolerance = 1e-4}" mandel.lua    (fails)

local params = userParams or {}
local tolerance = params.tolerance or 0.01

local a, b, E, k, gw, F = 1.0, 1.0, 1.0e4, 1.0e-7, 10.0, 100.0
local M = E                    -- nu = 0
local c = k * M / gw
local p0 = F / (2 * a)
local pressures = { { 0.01, 1.0590 }, { 0.05, 1.1365 }, { 0.1, 1.1518 }, { 0.2, 1.0493 }, { 0.5, 0.7027 },
                    { 1.0, 0.3563 } }

-- The plate: hp thick, stiff enough to stay flat over the layer. The joint:
-- a normal stiffness far above the layer's, next to no shear stiffness.
local hp, Ep, Kn, Ks = 0.5, 1.0e8, 1.0e8, 1.0e-2

Simulation{
  name = 'efem-mandel',
  description = 'Consolidation of a layer between rigid plates on an enriched mesh against Mandel\'s solution',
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
  id = 'mat', typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' },
    { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' },
    { id = 'SPMax', unit = 'kPa' }, { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' },
    { id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' },
    { id = 'Lkt', unit = 'm/(kPa*s)' }, { id = 'Lkb', unit = 'm/(kPa*s)' },
  },
  values = {
    { id = 'clay', E = E, nu = 0.0, h = 1.0, K = k, gw = gw, Pht = 0.3, SPMax = 100, Kn = 1e6, Ks = 1e5,
      Gf = 0.1, Gap = 1e-3, Ufw = 1e-6, Lkt = 0, Lkb = 0 },
    { id = 'steel', E = Ep, nu = 0.0, h = 1.0 },
    { id = 'slide', Kn = Kn, Ks = Ks, h = 1.0 },
  },
}

-- nx x ny soil cells, the side x = a finer (the pressure changes fastest
-- there), one row of plate cells over them; the joint's upper face has
-- nodes of its own at the plate's bottom.
local nx, ny = params.nx or 24, params.ny or 4
local nodes = {}
local function node(x, y)
  nodes[#nodes + 1] = { x, y }
  return #nodes
end
local function xAt(i) return a * math.sin(0.5 * math.pi * i / nx) end
local grid, plateGrid = {}, {}
for j = 0, ny do
  grid[j] = {}
  for i = 0, nx do grid[j][i] = node(xAt(i), b * j / ny) end
end
for j = 0, 1 do
  plateGrid[j] = {}
  for i = 0, nx do plateGrid[j][i] = node(xAt(i), b + hp * j) end
end
local function quad4(g, i, j) return { g[j][i], g[j][i + 1], g[j + 1][i + 1], g[j + 1][i] } end
local soil, plate, joints, topEdges = {}, {}, {}, {}
for j = 0, ny - 1 do
  for i = 0, nx - 1 do soil[#soil + 1] = quad4(grid, i, j) end
end
for i = 0, nx - 1 do
  plate[#plate + 1] = quad4(plateGrid, i, 0)
  topEdges[#topEdges + 1] = { #soil + #plate, 3 }
  -- int2dl4: the lower face along x, its upper face over it backwards.
  joints[#joints + 1] = { grid[ny][i], grid[ny][i + 1], plateGrid[0][i + 1], plateGrid[0][i] }
end

local soilAxis, plateAxis, base, drained = {}, {}, {}, {}
for j = 0, ny do
  soilAxis[#soilAxis + 1] = grid[j][0]
  drained[#drained + 1] = grid[j][nx]
end
for j = 0, 1 do plateAxis[#plateAxis + 1] = plateGrid[j][0] end
for i = 0, nx do base[#base + 1] = grid[0][i] end
local centre = grid[0][0]

Mesh{
  id = 'layer', typeName = 'Efem.mesh', coordinateDim = 2, coordinateUnit = 'm',
  stateVars = { 'u', 'a1', 'P', 'Pa1', 'Pf' }, nodeData = nodes, cellProperties = { 'mat' },
  cellData = {
    { cellType = 'quad4', cellGroup = 'soil', mat = 'clay', cellList = soil },
    { cellType = 'quad4', cellGroup = 'plate', mat = 'steel', cellList = plate },
    { cellType = 'int2dl4', cellGroup = 'joint', mat = 'slide', cellList = joints },
  },
  nodeSetData = {
    { id = 'soilAxis', nodeList = soilAxis }, { id = 'plateAxis', nodeList = plateAxis },
    { id = 'base', nodeList = base }, { id = 'side', nodeList = drained },
  },
  boundaryEdgeData = { { id = 'plateTop', cellList = topEdges } },
}

local free = 1e20
BoundaryCondition{
  id = 'soilSymmetry', type = 'node displacements', mesh = 'layer',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  nodeValues = { { 'soilAxis', 0.0 }, { 'base', nil, 0.0 } },
}
BoundaryCondition{
  id = 'plateSymmetry', type = 'node displacements', mesh = 'layer',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  nodeValues = { { 'plateAxis', 0.0 } },
}
BoundaryCondition{
  id = 'drained', type = 'node pore pressure', mesh = 'layer',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'side', 0.0 } },
}
BoundaryCondition{
  id = 'load', type = 'pressure load', mesh = 'layer',
  properties = { { id = 'pl', unit = 'kPa' } },
  edgeValues = { { 'plateTop', F / a } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'consolidation', typeName = 'Efem.HydroMechanic', type = 'fem', mesh = 'layer',
  elementGroups = { 'soil' }, materials = { 'poroElastic' }, boundaryConditions = { 'soilSymmetry', 'drained' },
}
PhysicalMethod{
  id = 'plate', typeName = 'SolidFemPhysics.PlaneStrain', type = 'fem', mesh = 'layer',
  elementGroups = { 'plate' }, materials = { 'elastic' }, boundaryConditions = { 'plateSymmetry', 'load' },
}
PhysicalMethod{
  id = 'slide', typeName = 'SolidFemPhysics.Interface', type = 'fem', mesh = 'layer',
  elementGroups = { 'joint' }, materials = { 'elasticInterface' },
}

function ProcessScript()
  -- Its max keeps a NaN, which math.max drops.
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local mesh = modelData:mesh('layer')
  local P = mesh:nodeValueAccessor('P')
  local solver = efem.init({ 'consolidation', 'plate', 'slide' }, 'solver',
    { type = 'transient nonlinear', tolerance = 1e-6, iterationsMax = 20 },
    { noPreProcessing = true, noPostProcessing = true })
  local function step(increment)
    local _, _, converged = efem.step(solver, increment, true)
    if converged ~= 1 then error('A consolidation step did not converge') end
  end
  local dtStar = params.dt or 0.0025
  local dt = dtStar * a * a / c
  step(dt / 1000)
  local undrained = P:value(centre) / p0
  logMsg('info', string.format('undrained: centre p / p0 = %.4f', undrained))
  local worst = math.abs(undrained - 1.0)
  local steps = math.floor(pressures[#pressures][1] / dtStar + 0.5)
  local next = 1
  local peak, peakAt = 0, 0
  for n = 1, steps do
    step(dt)
    local tStar = n * dtStar
    local got = P:value(centre) / p0
    if got > peak then peak, peakAt = got, tStar end
    local check = pressures[next]
    if check and math.abs(tStar - check[1]) < 0.5 * dtStar then
      logMsg('info', string.format('t* = %.3f: centre p / p0 = %.4f (series %.4f)', tStar, got, check[2]))
      worst = Checks.max(worst, math.abs(got - check[2]))
      next = next + 1
    end
  end
  logMsg('info', string.format('peak centre p / p0 = %.4f at t* = %.4f (series 1.1555 at 0.083)', peak, peakAt))
  worst = Checks.max(worst, math.abs(peak - 1.1555))
  logMsg('info', string.format('largest error: %.3e', worst))
  if next <= #pressures then error('mandel.lua: a tabulated time was not reached') end
  local results = FileIO('xdmf')
  results:setNodeData({ 'u', 'P' })
  results:save('$OUTPUT/efemMandel.xdmf', mesh)
  if not (worst <= tolerance) then
    error(string.format('Mandel\'s solution is missed by %.3e (tolerance %.1e)', worst, tolerance))
  end
end
