-- A strip heated at one end, displacements and temperature solved in one
-- system ("TmCoupledFemPhysics.TMPlaneStress"). The strip, 1 m x 0.1 m of
-- 20 quad8 cells (E = 1e6 kPa, nu = 0.25, alpha = 1e-5 1/K, k = 1), is held
-- at 120 K at x = 0 and at its reference temperature 20 K at x = L; it rests
-- on two points, (0, 0) fixed and (L, 0) on a roller, so it expands freely.
-- Steady conduction gives dT = dT0 (1 - x / L), and a linear temperature in a
-- free body leaves it without stress:
--
--   u_x = alpha dT0 (x - x^2 / (2 L) + y^2 / (2 L)),
--   u_y = alpha dT0 (y - x y / L),   sigma = 0.
--
-- The quad8 cells hold these quadratic fields exactly. The script compares
-- every node with them and fails the run when the error, relative to
-- alpha dT0 L, reaches userParams.tolerance.
--
--   orva -o out examples/thermo-mechanical/heatedStrip.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-9

local L, H, n = 1.0, 0.1, 20
local E, nu, alpha = 1e6, 0.25, 1e-5
local T0, dT0 = 20.0, 100.0

Simulation{
  name = 'heatedStrip',
  description = 'A strip heated at one end, free to expand, against the stress-free closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }
StateVar{ id = 'T', description = 'Temperature', unit = 'K' }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'alpha', unit = '1/K' },
                 { id = 'k', unit = 'W/(m.K)' }, { id = 'h', unit = 'm' } },
  values = { { id = 'steel', E = E, nu = nu, alpha = alpha, k = 1.0, h = 1.0 } },
}

-- Corners of the bottom and top rows, the mid-side nodes of both rows, then
-- those of the vertical edges.
local nodes, cells = {}, {}
local function add(x, y) nodes[#nodes + 1] = { x, y } return #nodes end
local bottom, top, midBottom, midTop, midSide = {}, {}, {}, {}, {}
for i = 0, n do bottom[i] = add(L * i / n, 0) end
for i = 0, n do top[i] = add(L * i / n, H) end
for i = 0, n - 1 do midBottom[i] = add(L * (i + 0.5) / n, 0) end
for i = 0, n - 1 do midTop[i] = add(L * (i + 0.5) / n, H) end
for i = 0, n do midSide[i] = add(L * i / n, H / 2) end
for i = 0, n - 1 do
  cells[#cells + 1] = { bottom[i], bottom[i + 1], top[i + 1], top[i], midBottom[i], midSide[i + 1], midTop[i],
                        midSide[i] }
end

Mesh{
  id = 'strip',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u', 'T' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad8', cellGroup = 'strip', mat = 'steel', cellList = cells } },
  nodeSetData = { { id = 'hot', nodeList = { bottom[0], midSide[0], top[0] } },
                  { id = 'cold', nodeList = { bottom[n], midSide[n], top[n] } } },
}

BoundaryCondition{
  id = 'temperatures',
  type = 'node temperature',
  mesh = 'strip',
  properties = { { id = 'T', unit = 'K' } },
  nodeValues = { { 'hot', T0 + dT0 }, { 'cold', T0 } },
}

BoundaryCondition{
  id = 'supports',
  type = 'node displacements',
  mesh = 'strip',
  properties = { { id = 'ux', unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 } },
  nodeValues = { { bottom[0], 0, 0 }, { bottom[n], nil, 0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'tm',
  typeName = 'TmCoupledFemPhysics.TMPlaneStress',
  type = 'fem',
  mesh = 'strip',
  materials = 'elastic',
  referenceT = T0,
  stressMode = 'node',
  boundaryConditions = { 'temperatures', 'supports' },
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve('tm', 'solver')
  local mesh = modelData:mesh('strip')
  local U, S = mesh:nodeValueAccessor('u'), mesh:nodeValueAccessor('S')
  local scale = alpha * dT0 * L
  local err, stress = 0, 0
  for k = 1, #nodes do
    local x, y = nodes[k][1], nodes[k][2]
    local ux = alpha * dT0 * (x - x * x / (2 * L) + y * y / (2 * L))
    local uy = alpha * dT0 * (y - x * y / L)
    local u, s = U:value(k), S:value(k)
    err = Checks.max(err, math.abs(u(1) - ux) / scale, math.abs(u(2) - uy) / scale)
    for c = 1, 4 do stress = Checks.max(stress, math.abs(s(c)) / (E * alpha * dT0)) end
  end
  local right = U:value(bottom[n])
  logMsg('info', string.format('u_x(L, 0) = %.6e m (closed form %.6e m)', right(1), alpha * dT0 * L / 2))
  logMsg('info', string.format('largest displacement error %.2e, largest stress %.2e (relative)', err, stress))
  -- The results to open in ParaView (the Gauss values interpolated to the nodes).
  local results = FileIO('xdmf')
  results:setNodeData({ 'u', 'T' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/heatedStrip.xdmf', modelData:mesh('strip'), { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  if not (Checks.max(err, stress) < tolerance) then
    error(string.format('The strip misses the stress-free closed form by %.2e (tolerance %.1e)',
                        Checks.max(err, stress), tolerance))
  end
end
