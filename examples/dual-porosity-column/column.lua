-- Steady flow through a fractured column in the enhanced dual-porosity
-- physics ("EnhancedDualFlow" with the "enhancedDualPorosity" material):
-- a rock matrix of conductivity K = 1e-8 m/s and one horizontal fracture set
-- (spacing s = 1 m, aperture b = 1e-4 m) that conducts along the column,
-- kf = b^3 / (12 s uf), and exchanges water with the matrix through Kazemi's
-- shape factor sigma = 4 K / s^2. 40 quad4 cells over 0 <= x <= 2 m. The
-- fracture pressure is 100 kPa at the inlet and 0 at the outlet; the matrix
-- has no flow through either end, so all water enters and leaves through the
-- fractures and crosses into the matrix on the way.
--
-- With km = K / gw and alpha = sigma / gw the difference d = pm - pf obeys
-- d'' = beta^2 d, beta^2 = alpha (1 / km + 1 / kf), while km pm + kf pf is
-- linear: d = D sinh(beta (x - L / 2)) and both pressures in closed form.
-- The run fails when a pressure misses it by more than the tolerance (a
-- fraction of the inlet pressure; the mesh gives about 1e-4).
--
--   orva -o <output folder> column.lua
--   orva -o <output folder> -u "{tolerance = 2e-4}" column.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-3

local L, H, n = 2.0, 0.1, 40        -- length, height (m), cells
local K, gw = 1e-8, 10.0            -- matrix conductivity (m/s), unit weight of water (kN/m3)
local s, b, uf = 1.0, 1e-4, 1e-6    -- set spacing, aperture (m), viscosity (kPa s)
local p0 = 100.0                    -- inlet fracture pressure (kPa)

Simulation{
  name = 'column',
  description = 'Steady flow through a dual-porosity column against its closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'P', description = 'Matrix pore pressure', unit = 'kPa' }
StateVar{ id = 'Pf', description = 'Fracture pore pressure', unit = 'kPa' }

PropertySet{
  id = 'rock',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'Bp', unit = '1/kPa' },
    { id = 'Bpf', unit = '1/kPa' }, { id = 'uf', unit = 'kPa*s' }, { id = 'shpFacType' },
    { id = 'Sfr', unit = 'm' }, { id = 'bfr', unit = 'm' }, { id = 'Dip', unit = 'rad' },
    { id = 'Strike', unit = 'rad' }, { id = 'Gap', unit = 'm' }, { id = 'h', unit = 'm' },
  },
  -- shpFacType 1: Kazemi's sigma = 4 K / s^2 per set; strike 0: the set's
  -- normal along y, its conductivity along x. "Gap" is the aperture of
  -- fracture cells embedded in the elements, of which this model has none
  -- (the material asks for it all the same).
  values = { { id = 'fractured', K = K, gw = gw, Pht = 0.1, Bp = 1e-6, Bpf = 1e-6, uf = uf, shpFacType = 1,
               Sfr = s, bfr = b, Dip = 0, Strike = 0, Gap = 1e-3, h = 1.0 } },
}

-- One row of cells; node 2i - 1 at the bottom and 2i at the top of x_i.
local nodes, cells = {}, {}
for i = 0, n do
  nodes[#nodes + 1] = { L * i / n, 0 }
  nodes[#nodes + 1] = { L * i / n, H }
end
for i = 1, n do
  cells[#cells + 1] = { 2 * i - 1, 2 * i + 1, 2 * i + 2, 2 * i }
end

Mesh{
  id = 'column',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'P', 'Pf' },
  nodeData = nodes,
  cellProperties = { 'rock' },
  cellData = { { cellType = 'quad4', cellGroup = 'rock', rock = 'fractured', cellList = cells } },
  nodeSetData = {
    { id = 'inlet', nodeList = { 1, 2 } },
    { id = 'outlet', nodeList = { 2 * n + 1, 2 * n + 2 } },
  },
}

BoundaryCondition{
  id = 'ends',
  type = 'node fracture pore pressure',
  mesh = 'column',
  properties = { { id = 'Pf', unit = 'kPa' } },
  nodeValues = { { 'inlet', p0 }, { 'outlet', 0.0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'column',
  typeName = 'FlowFemPhysics.EnhancedDualFlow',
  type = 'fem',
  mesh = 'column',
  materials = { 'enhancedDualPorosity' },
  boundaryConditions = { 'ends' },
}

-- The closed form: km pm + kf pf = A + B x, pm' = 0 at both ends.
local km, kf, alpha = K / gw, b ^ 3 / (12 * s * uf), 4 * K / (s * s * gw)
local beta = math.sqrt(alpha * (1 / km + 1 / kf))
local total = km + kf
local tanh = (math.exp(beta * L) - 1) / (math.exp(beta * L) + 1)
local B = -p0 * total / (L + 2 * km * tanh / (kf * beta))
local A = -B * L - km * B * tanh / (kf * beta)
local D = -B / (kf * beta * 0.5 * (math.exp(beta * L / 2) + math.exp(-beta * L / 2)))
local function exact(x)
  local u = beta * (x - L / 2)
  local d = D * 0.5 * (math.exp(u) - math.exp(-u))
  return (A + B * x + kf * d) / total, (A + B * x - km * d) / total
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve('column', 'solver')
  local mesh = modelData:mesh('column')
  local P, Pf = mesh:nodeValueAccessor('P'), mesh:nodeValueAccessor('Pf')
  local worst = 0
  for node = 1, #nodes do
    local pm, pf = exact(nodes[node][1])
    worst = Checks.max(worst, math.abs(P:value(node) - pm) / p0, math.abs(Pf:value(node) - pf) / p0)
  end
  for _, i in ipairs({ 0, 5, 10, 20 }) do
    local pm, pf = exact(L * i / n)
    logMsg('info', string.format('x = %5.2f m: matrix %8.4f kPa (closed form %8.4f), fracture %8.4f kPa (%8.4f)',
                                 L * i / n, P:value(2 * i + 1), pm, Pf:value(2 * i + 1), pf))
  end
  logMsg('info', string.format('Largest error over the inlet pressure: %.3e', worst))
  -- The results to open in ParaView.
  local results = FileIO('xdmf')
  results:setNodeData({ 'P', 'Pf' })
  results:save('$OUTPUT/column.xdmf', modelData:mesh('column'))
  if not (worst <= tolerance) then
    error(string.format('The pressures miss the closed form by %.3e of the inlet pressure (tolerance %.1e)',
                        worst, tolerance))
  end
end
