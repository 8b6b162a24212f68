-- Pressure-driven flow along a porous channel between two no-slip walls
-- ("Brinkman"). A channel of 0.02 m between walls at y = -h and y = h,
-- h = 2e-3 m, holds a medium of permeability k = 1e-6 m2 and a fluid of
-- viscosity mu = mue = 1e-6 kPa s. The pressure falls from 0.02 kPa to 0
-- along it (G = 1 kPa/m): a "pressure load" on each end gives the end its
-- traction -p n and fixes the pressure of its corners (a fixed pressure
-- alone would leave the end free of traction, which the fully developed
-- flow is not). The velocity is 0 on the walls. 8 x 4 quad8
-- cells carry the velocity at every node and the pressure at their corners
-- (isoParametric false). Away from the ends the flow is the closed form
--   u(y) = (G k / mu) (1 - cosh(y / delta) / cosh(h / delta)),
-- delta = sqrt(mue k / mu) = 1e-3 m: 0.734198 m/s on the axis, 0.589846
-- m/s at y = +-1e-3 m. The run fails when the error exceeds the tolerance.
--
--   orva -o <output folder> channel.lua
--   orva -o <output folder> -u "{tolerance = 0.002}" channel.lua

local params = userParams or {}
local tolerance = params.tolerance or 0.005

local L, h = 0.02, 2e-3             -- length, half width (m)
local nx, ny = 8, 4                 -- cells along and across
local k, mu, mue = 1e-6, 1e-6, 1e-6 -- permeability (m2), viscosities (kPa s)
local p0 = 0.02                     -- inlet pressure (kPa); 0 at the outlet
local free = 1e20                   -- a velocity component left free

Simulation{
  name = 'channel',
  description = 'Brinkman flow between two walls against its closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'P', description = 'Pressure', unit = 'kPa' }
StateVar{ id = 'V', description = 'Velocity', unit = 'm/s', dim = 2 }

PropertySet{
  id = 'medium',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'K', unit = 'm2' }, { id = 'muf', unit = 'kPa*s' }, { id = 'mufef', unit = 'kPa*s' },
    { id = 'h', unit = 'm' },
  },
  values = { { id = 'porous', K = k, muf = mu, mufef = mue, h = 1.0 } },
}

-- The nodes of a grid of half cells, without the cell centres; node(i, j)
-- numbers the node at x = i L / (2 nx), y = -h + j h / ny.
local nodes, index = {}, {}
local function key(i, j) return i * (2 * ny + 1) + j end
for i = 0, 2 * nx do
  for j = 0, 2 * ny do
    if i % 2 == 0 or j % 2 == 0 then
      nodes[#nodes + 1] = { i * L / (2 * nx), -h + j * h / ny }
      index[key(i, j)] = #nodes
    end
  end
end
local function node(i, j) return index[key(i, j)] end

-- quad8: the corners counter-clockwise, then the mid-sides from the first edge on.
local cells = {}
for a = 0, nx - 1 do
  for b = 0, ny - 1 do
    local i, j = 2 * a, 2 * b
    cells[#cells + 1] = { node(i, j), node(i + 2, j), node(i + 2, j + 2), node(i, j + 2),
                          node(i + 1, j), node(i + 2, j + 1), node(i + 1, j + 2), node(i, j + 1) }
  end
end

local walls, inlet, outlet = {}, {}, {}
for i = 0, 2 * nx do
  walls[#walls + 1] = node(i, 0)
  walls[#walls + 1] = node(i, 2 * ny)
end
-- The ends: edge 4 (left) of the first column of cells, edge 2 (right) of the last.
for b = 1, ny do
  inlet[#inlet + 1] = { b, 4 }
  outlet[#outlet + 1] = { (nx - 1) * ny + b, 2 }
end

Mesh{
  id = 'channel',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'P', 'V' },
  nodeData = nodes,
  cellProperties = { 'medium' },
  cellData = { { cellType = 'quad8', cellGroup = 'channel', medium = 'porous', cellList = cells } },
  nodeSetData = { { id = 'walls', nodeList = walls } },
  boundaryEdgeData = { { id = 'inlet', cellList = inlet }, { id = 'outlet', cellList = outlet } },
}

BoundaryCondition{
  id = 'ends',
  type = 'pressure load',
  mesh = 'channel',
  properties = { { id = 'pl', unit = 'kPa' } },
  edgeValues = { { 'inlet', p0 }, { 'outlet', 0.0 } },
}

BoundaryCondition{
  id = 'noSlip',
  type = 'nodal velocities',
  mesh = 'channel',
  properties = { { id = 'vx', unit = 'm/s', defVal = free }, { id = 'vy', unit = 'm/s', defVal = free } },
  nodeValues = { { 'walls', 0.0, 0.0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'channel',
  typeName = 'FlowFemPhysics.Brinkman',
  type = 'fem',
  mesh = 'channel',
  materials = { 'brinkman' },
  isoParametric = false,
  boundaryConditions = { 'ends', 'noSlip' },
}

local G = p0 / L
local delta = math.sqrt(mue * k / mu)
local function exact(y) return G * k / mu * (1 - math.cosh(y / delta) / math.cosh(h / delta)) end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve('channel', 'solver')
  local V = modelData:mesh('channel'):nodeValueAccessor('V')
  -- Across the middle of the channel, away from the ends.
  local worst = 0
  for j = 1, 2 * ny - 1 do
    local y = -h + j * h / ny
    local u = V:value(node(nx, j))(1)
    worst = Checks.max(worst, math.abs(u - exact(y)) / exact(0))
    logMsg('info', string.format('y = %7.4f mm: u %9.6f m/s, closed form %9.6f m/s', 1e3 * y, u, exact(y)))
  end
  logMsg('info', string.format('Largest error relative to the axis velocity: %.3e', worst))
  -- The results to open in ParaView.
  local results = FileIO('xdmf')
  results:setNodeData({ 'P', 'V' })
  results:save('$OUTPUT/channel.xdmf', modelData:mesh('channel'))
  if not (worst <= tolerance) then
    error(string.format('The velocity misses the closed form by %.3e (tolerance %.1e)', worst, tolerance))
  end
end
