-- Steady flow across a fracture barrier embedded in the elements
-- ("Efem.embeddedHydro"): a column of ten unit quads over [0, 10] x [0, 1],
-- conductivity K1 = 1e-6 m/s left of x = 5 and K2 = 4e-6 m/s right of it,
-- the pressure 100 kPa at x = 0 and 0 at x = 10. A straight fracture
-- crosses the third quad; across it the water sees the transverse
-- resistance Gap Ufw / Kim (aperture, viscosity and the permeability of its
-- filling), so the pressure jumps by [p] = q_n Gap Ufw / Kim, q_n the flux
-- across the fracture. In heads the column is three resistances in series:
--
--   q = dH / (L1 / K1 + |n_x| a / k_n + L2 / K2),  k_n = Kim gw / Ufw,
--
-- with n_x the fracture normal's component along the column (1 for a
-- fracture across it; an oblique one is longer, so it resists less). The
-- run fails when a pressure or the jump misses its closed form by more than
-- the tolerance (relative).
--
-- userParams: angle (degrees from the vertical, default 30), position of
-- the fracture's middle in its quad (0 to 1, default 0.5), condensed
-- (default true: the jumps condensed in the element; false: dofs of "Pd"
-- on ghost copies of the fracture's nodes).
--
--   orva -o <output folder> barrier.lua
--   orva -o <output folder> -u "{angle = 0, position = 0.3, condensed = false}" barrier.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-9
local angle = math.rad(params.angle or 30)
local position = params.position or 0.5
local condensed = params.condensed ~= false

local K1, K2, gw, P0 = 1e-6, 4e-6, 10.0, 100.0  -- m/s, m/s, kN/m3, kPa
local gap, Ufw, Kim = 1e-3, 1e-6, 2e-17         -- m, kPa s, m2

-- The fracture's line through (2 + position, 0.5); it must stay in the third quad.
local xm = 2 + position
local dx = 0.5 * math.tan(angle)
if xm - dx < 2 or xm + dx > 3 then
  error('barrier.lua: the fracture leaves its quad: choose a smaller angle or a central position')
end
local a, b = { xm - 3 * dx, -1 }, { xm + 3 * dx, 2 }

-- The closed form, in pressure: resistances gw L / K and Gap Ufw / Kim.
local nx = math.cos(angle)
local Rf = gap * Ufw / Kim
local q = P0 / (gw * 5 / K1 + nx * Rf + gw * 5 / K2)
local jump = q * nx * Rf
local function exact(x, y)
  if x > 5 then return q * gw * (10 - x) / K2 end
  -- Upstream of the fracture, the side its normal points to, the jump is not yet taken.
  local beyond = x > xm + (y - 0.5) * math.tan(angle)
  return P0 - q * gw * x / K1 - (beyond and jump or 0)
end

Simulation{
  name = 'fracture-barrier',
  description = 'Flow across an embedded fracture barrier against the series resistances',
  options = { maxThreads = 1 },
}

StateVar{ id = 'P', description = 'Pore pressure', unit = 'kPa' }
-- The jump across the fracture; on ghost nodes when the jumps are dofs.
StateVar{ id = 'Pd', description = 'Pore pressure jump', unit = 'kPa',
          affectedNodes = (not condensed) and 'both' or nil }

-- Each row serves the bulk (K, gw, Pht, h: the flow plugin's "saturated")
-- and the fracture (Gap, Ufw, Kim; the mechanical and leak-off entries are
-- required by the material, unused by the flow).
local fracture = { SPMax = 100, Kn = 1000, Ks = 100, Gf = 0.1, Gap = gap, Ufw = Ufw, Lkt = 0, Lkb = 0, Kim = Kim }
local function rock(id, K)
  local row = { id = id, K = K, gw = gw, Pht = 0, h = 1 }
  for k, v in pairs(fracture) do row[k] = v end
  return row
end
PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'h', unit = 'm' },
    { id = 'SPMax', unit = 'kPa' }, { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' },
    { id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' },
    { id = 'Lkt', unit = 'm/(kPa*s)' }, { id = 'Lkb', unit = 'm/(kPa*s)' }, { id = 'Kim', unit = 'm2' },
  },
  values = { rock('left', K1), rock('right', K2) },
}

-- Node i + 1 at (i, 0), node i + 12 at (i, 1).
local nodes, left, right = {}, {}, {}
for row = 0, 1 do
  for i = 0, 10 do nodes[#nodes + 1] = { i, row } end
end
for i = 0, 9 do
  local quad = { i + 1, i + 2, i + 13, i + 12 }
  if i < 5 then left[#left + 1] = quad else right[#right + 1] = quad end
end

Mesh{
  id = 'column',
  typeName = 'Efem.mesh',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'P', 'Pd' },
  cellProperties = { 'mat' },
  nodeData = nodes,
  cellData = {
    { cellType = 'quad4', cellGroup = 'bulk', mat = 'left', cellList = left },
    { cellType = 'quad4', cellGroup = 'bulk', mat = 'right', cellList = right },
  },
}

-- The fracture cuts its quad and adds a line element (and its two nodes) there.
DiscontinuitySet{
  id = 'fractures',
  mesh = 'column',
  addElements = true,
  properties = { 'mat' },
  discontinuityData = { { id = 'barrier', cellGroup = 'fracture', mat = 'left', polyline = { a, b } } },
}

BoundaryCondition{
  id = 'ends',
  type = 'node pore pressure',
  mesh = 'column',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 1, P0 }, { 12, P0 }, { 11, 0.0 }, { 22, 0.0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'column',
  typeName = 'Efem.embeddedHydro',
  type = 'fem',
  mesh = 'column',
  materials = 'poroElastic',
  elementGroups = { 'bulk' },
  discontinuitySet = 'fractures',
  boundaryConditions = { 'ends' },
  staticCondensation = condensed,
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve('column', 'solver')
  local mesh = modelData:mesh('column')
  local P, Pd = mesh:nodeValueAccessor('P'), mesh:nodeValueAccessor('Pd')
  local err = 0
  for n = 1, #nodes do
    err = Checks.max(err, math.abs(P:value(n) - exact(nodes[n][1], nodes[n][2])) / P0)
  end
  -- After the step the fracture's two nodes (after the grid's) hold the jump.
  for n = #nodes + 1, #nodes + 2 do
    err = Checks.max(err, math.abs(Pd:value(n) - jump) / jump)
  end
  logMsg('info', string.format('flux %.6e m/s, jump %.4f kPa (closed form %.4f kPa)', q, Pd:value(#nodes + 1), jump))
  logMsg('info', string.format('max relative error: %.3e', err))
  local results = FileIO('xdmf')
  results:setNodeData({ 'P', 'Pd' })
  results:save('$OUTPUT/barrier.xdmf', mesh)
  Checks.within(err, tolerance, 'The column misses the series resistances')
end
