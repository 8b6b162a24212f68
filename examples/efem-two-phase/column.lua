-- A cracked column with the enriched two-phase hydro-mechanics
-- ("Efem.HydroMechanic" with the efem option `multiPhasic`): per node the
-- displacement, the pore pressure P of the wetting phase and the capillary
-- pressure Pa2 (the non-wetting phase's pressure is P + Pa2), each with its
-- enriched value in cut cells; the crack's ghost nodes carry the fracture
-- pressures Pf and Pfnw of both phases.
--
-- The column, 2 m wide and 3 m high in unit quad4 cells, has an edge crack
-- from (0, 1.5) to (1, 1.5), open, leaking off into the rock through both
-- faces. Its base is held, its top pulled up by 1e-4 m and drained (P = 0),
-- and the top's capillary pressure is held at pc. The column drains into
-- its crack and out of its top in three steps of 100 s, both meshes at
-- t = 100, 200 and 300 s.
--
-- With pc <= 0 the retention law keeps it saturated (Sw = 1, no mobility of
-- the non-wetting phase): the two-phase solve must then be the
-- single-phase one. A second mesh of the same cells is solved by the
-- single-phase kernel, and the run fails when a displacement, jump,
-- pressure or fracture pressure differs by more than the tolerance
-- (userParams.tolerance, default 1e-10, relative to each field's largest
-- value). With pc > Pbb (userParams.pc) the non-wetting phase enters
-- through the top, the saturation under the top drops below 1 (0.51 with
-- pc = 30 kPa), its suction pulls on the solid and the check fails, as it
-- must.
--
--   orva -o <output folder> column.lua
--   orva -o <output folder> -u "{pc = 30}" column.lua    (fails)

local params = userParams or {}
local tolerance = params.tolerance or 1e-10
local pc = params.pc or -20.0    -- capillary pressure on the top (kPa)

Simulation{
  name = 'efem-two-phase',
  description = 'A cracked column with the two-phase enriched hydro-mechanics against its single-phase limit',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }
StateVar{ id = 'a1', description = 'Enriched displacement', unit = 'm', dim = 2 }
StateVar{ id = 'P', description = 'Pore pressure', unit = 'kPa' }
StateVar{ id = 'Pa1', description = 'Enriched pore pressure', unit = 'kPa' }
StateVar{ id = 'Pf', description = 'Fracture pressure', unit = 'kPa', affectedNodes = 'both' }
StateVar{ id = 'Pa2', description = 'Capillary pressure', unit = 'kPa' }
StateVar{ id = 'Pa3', description = 'Enriched capillary pressure', unit = 'kPa' }
StateVar{ id = 'Pfnw', description = 'Non-wetting fracture pressure', unit = 'kPa', affectedNodes = 'both' }

-- The bulk and its flow, the crack, and the two fluids: the intrinsic
-- permeability Kim and the wetting viscosity Ufw give the single-phase
-- conductivity K = Kim gw / Ufw; Srw and Pbb (the residual saturation and
-- the pressure scale) set the default van Genuchten-Mualem law.
PropertySet{
  id = 'rock', typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'K', unit = 'm/s' },
    { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'Kww', unit = 'kPa' }, { id = 'SPMax', unit = 'kPa' },
    { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Gf', unit = 'kPa*m' },
    { id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' }, { id = 'Lkt', unit = 'm/(kPa*s)' },
    { id = 'Lkb', unit = 'm/(kPa*s)' }, { id = 'Cf', unit = 'kPa' }, { id = 'Phif', unit = 'rad' },
    { id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' }, { id = 'Srw' }, { id = 'Pbb', unit = 'kPa' },
    { id = 'Ufnw', unit = 'kPa*s' }, { id = 'gnw', unit = 'kN/m3' }, { id = 'Kim', unit = 'm2' },
  },
  values = { { id = 'rock', E = 1000, nu = 0.25, h = 0.5, K = 1e-5, gw = 10, Pht = 0.2, Kww = 2.2e6, SPMax = 100,
               Kn = 1e6, Ks = 1e5, Gf = 0.1, Gap = 1e-3, Ufw = 1e-6, Lkt = 1e-6, Lkb = 1e-6, Cf = 10,
               Phif = 0.5235987755982988, Psif = 0, Tcut = 50, Srw = 0.2, Pbb = 10, Ufnw = 2e-5, gnw = 8,
               Kim = 1e-12 } },
}

local nodes = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 },
                { 0, 3 }, { 1, 3 }, { 2, 3 } }
local cells = { { 1, 2, 5, 4 }, { 2, 3, 6, 5 }, { 4, 5, 8, 7 }, { 5, 6, 9, 8 }, { 7, 8, 11, 10 }, { 8, 9, 12, 11 } }
local free = 1e20

-- The same column twice: mesh 'single' for the single-phase kernel, mesh
-- 'two' for the two-phase one (its Gauss attribute "Sw" holds the
-- saturation); each with its supports, its drained top and its physics.
for _, id in ipairs({ 'single', 'two' }) do
  local two = id == 'two'
  Mesh{
    id = id, typeName = 'Efem.mesh', coordinateDim = 2, coordinateUnit = 'm', useGhostNodes = true,
    stateVars = { 'u', 'a1', 'P', 'Pa1', 'Pf', 'Pa2', 'Pa3', 'Pfnw' }, nodeData = nodes, cellProperties = { 'rock' },
    cellData = { { cellType = 'quad4', cellGroup = 'rock', rock = 1, cellList = cells } },
    naturalFractures = { { { 0, 1.5 }, { 1, 1.5 }, 'NaturalFrac', 'Open' } },
    gaussAttributes = two and { { id = 'Sw' } } or nil,
  }
  BoundaryCondition{
    id = id .. 'Supports', type = 'node displacements', mesh = id,
    properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
    nodeValues = { { 1, 0, 0 }, { 2, free, 0 }, { 3, free, 0 }, { 10, free, 1e-4 }, { 11, free, 1e-4 },
                   { 12, free, 1e-4 } },
  }
  BoundaryCondition{
    id = id .. 'Top', type = 'node pore pressure', mesh = id,
    properties = { { id = 'P', unit = 'kPa' }, { id = 'Pa2', unit = 'kPa' } },
    nodeValues = { { 10, 0, pc }, { 11, 0, pc }, { 12, 0, pc } },
  }
  PhysicalMethod{
    id = id, typeName = 'Efem.HydroMechanic', type = 'fem', mesh = id, materials = { 'poroElastic' },
    boundaryConditions = { id .. 'Supports', id .. 'Top' }, gaussAttributes = two and { Sw = 'Sw' } or nil,
  }
end

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))

-- The values of one field at the nodes (ghost: at the cut cell's ghost nodes).
local function field(mesh, id, ghost)
  local V, values = mesh:nodeValueAccessor(id), {}
  local first, last = 1, mesh:numNodes()
  if ghost then first, last = mesh:numNodes() + 1, mesh:numNodes() + mesh:numGhostNodes() end
  for n = first, last do
    local v = V:value(n)
    if type(v) == 'number' then values[#values + 1] = v else values[#values + 1] = v(1); values[#values + 1] = v(2) end
  end
  return values
end

function ProcessScript()
  -- Two solvers, one per mesh; the second names its result attributes apart.
  local function options(prefix)
    return { type = 'transient nonlinear', tolerance = 1e-10, iterationsMax = 20, resultAttributePrefix = prefix }
  end
  local solvers = {
    single = efem.init('single', 'solver', options(''), { noPostProcessing = true }),
    two = efem.init('two', 'solver', options('two'), { noPostProcessing = true, multiPhasic = true }),
  }
  -- Both meshes share the simulation's clock, which each step advances:
  -- the second mesh steps from the time the first one started from, so
  -- that both reach t = 100, 200, 300.
  for step = 1, 3 do
    local start, reached = currentTime(), {}
    for _, id in ipairs({ 'single', 'two' }) do
      setCurrentTime(start, false)
      local _, _, converged, n = efem.step(solvers[id], 100, true)
      if converged ~= 1 then error(string.format("Step %d of mesh '%s' did not converge", step, id)) end
      reached[id] = currentTime()
      logMsg('info', string.format("step %d, mesh '%s': t = %g, %d iterations", step, id, reached[id], n))
    end
    if reached.two ~= reached.single then
      error(string.format("Step %d of mesh 'two' reached t = %g, mesh 'single' t = %g", step, reached.two,
                          reached.single))
    end
  end

  -- The saturation under the top, at the Gauss points of the top cells.
  local two = modelData:mesh('two')
  local Sw, lowest = two:gaussAttributeAccessor('Sw'), 1
  for _, c in ipairs({ 5, 6 }) do
    local cell = two:cell(c)
    for ip = 1, Sw:numPoints(cell) do lowest = math.min(lowest, Sw:value(cell, ip)) end
  end
  logMsg('info', string.format('lowest saturation under the top: %.6f', lowest))

  -- Each field of the two-phase column against the single-phase one.
  local worst = 0
  for _, f in ipairs({ { 'u' }, { 'a1' }, { 'P' }, { 'Pa1' }, { 'Pf', true } }) do
    local a, b = field(modelData:mesh('single'), f[1], f[2]), field(two, f[1], f[2])
    local scale, diff = 0, 0
    for k = 1, #a do
      scale = math.max(scale, math.abs(a[k]))
      diff = Checks.max(diff, math.abs(a[k] - b[k]))
    end
    local err = scale > 0 and diff / scale or diff
    logMsg('info', string.format('%-3s largest %.6e, two-phase difference %.3e', f[1], scale, err))
    worst = Checks.max(worst, err)
  end
  Checks.within(worst, tolerance, 'The two-phase column misses the single-phase one')
end
