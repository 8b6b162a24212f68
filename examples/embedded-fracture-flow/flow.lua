-- A conductive fracture along the flow in the enhanced dual-porosity
-- physics ("EnhancedDualFlow"): a block of low permeability, 4 m long and
-- 1 m high (K = 1e-9 m/s and one horizontal fracture set of spacing 1 m and
-- aperture 2e-5 m), crossed along y = 0.5 by one straight fracture of
-- aperture a = 1e-3 m, meshed as bar2 cells of "interfaceFlow", one inside
-- each quad of the middle row and listed for it in "embeddedElementData".
-- The physics condenses each cell's cubic law onto its quad's fracture
-- pressures and exchanges water between the two pressures across it.
--
-- Both pressures are 100 kPa at x = 0 and 0 at x = 4: they stay linear and
-- equal, so nothing is exchanged, and the inflow is the matrix's, the set's
-- and the fracture's, each its conductance times the gradient dp / L:
--
--   Q = (K / gw) H + (b^3 / (12 s uf)) H + a^3 / (12 uf)   (per unit width).
--
-- The fracture is counted once: its cells' discrete terms carry it, the
-- material's smeared form of listed cells is not added. The run fails when
-- the inflow, the pressures or the fracture cells' flux miss the closed
-- form by more than the tolerance (relative; the run gives about 1e-10).
--
--   orva -o <output folder> flow.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-8

local L, H, nx, ny = 4.0, 1.0, 8, 3   -- block (m) and cells
local K, gw, uf = 1e-9, 10.0, 1e-6    -- m/s, kN/m3, kPa s
local s, b, a = 1.0, 2e-5, 1e-3       -- set spacing and aperture, fracture aperture (m)
local p0 = 100.0                      -- inlet pressure (kPa)

Simulation{
  name = 'embedded-fracture-flow',
  description = 'Flow along an embedded fracture against the summed conductances',
  options = { maxThreads = 1 },
}

StateVar{ id = 'P', description = 'Matrix pore pressure', unit = 'kPa' }
StateVar{ id = 'Pf', description = 'Fracture pore pressure', unit = 'kPa' }

-- material: the flow plugin's ids of "enhancedDualPorosity" (8) and "interfaceFlow" (2).
local rock = { K = K, gw = gw, Pht = 0.1, Bp = 1e-6, Bpf = 1e-6, uf = uf, shpFacType = 1, Sfr = s, bfr = b,
               Dip = 0, Strike = 0, Gap = a, h = 1.0 }
local function row(id, material)
  local r = { id = id, material = material }
  for k, v in pairs(rock) do r[k] = v end
  return r
end
PropertySet{
  id = 'rock',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' }, { id = 'Bp', unit = '1/kPa' },
    { id = 'Bpf', unit = '1/kPa' }, { id = 'uf', unit = 'kPa*s' }, { id = 'shpFacType' },
    { id = 'Sfr', unit = 'm' }, { id = 'bfr', unit = 'm' }, { id = 'Dip', unit = 'rad' },
    { id = 'Strike', unit = 'rad' }, { id = 'Gap', unit = 'm' }, { id = 'h', unit = 'm' }, { id = 'material' },
  },
  values = { row('block', 8), row('fracture', 2) },
}

-- Grid node (i, j) is j (nx + 1) + i + 1; the fracture's nodes follow at y = H / 2.
local nodes, quads, bars, listed = {}, {}, {}, {}
for j = 0, ny do
  for i = 0, nx do nodes[#nodes + 1] = { L * i / nx, H * j / ny } end
end
local grid = #nodes
for i = 0, nx do nodes[#nodes + 1] = { L * i / nx, H / 2 } end
local function node(i, j) return j * (nx + 1) + i + 1 end
for j = 0, ny - 1 do
  for i = 0, nx - 1 do
    quads[#quads + 1] = { node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1) }
  end
end
for i = 0, nx - 1 do
  bars[#bars + 1] = { grid + i + 1, grid + i + 2 }
  -- Quad nx + i + 1 of the middle row holds mesh cell #quads + i + 1.
  listed[#listed + 1] = { nx + i + 1, #quads + i + 1 }
end

Mesh{
  id = 'block',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'P', 'Pf' },
  nodeData = nodes,
  cellProperties = { 'rock' },
  cellData = {
    { cellType = 'quad4', cellGroup = 'rock', rock = 'block', cellList = quads },
    { cellType = 'bar2', cellGroup = 'fracture', rock = 'fracture', cellList = bars },
  },
}

local inlet, outlet = {}, {}
for j = 0, ny do
  inlet[#inlet + 1] = { node(0, j), p0 }
  outlet[#outlet + 1] = { node(nx, j), 0.0 }
end
local ends = {}
for _, v in ipairs(inlet) do ends[#ends + 1] = v end
for _, v in ipairs(outlet) do ends[#ends + 1] = v end
BoundaryCondition{
  id = 'matrix', type = 'node pore pressure', mesh = 'block',
  properties = { { id = 'P', unit = 'kPa' } }, nodeValues = ends,
}
BoundaryCondition{
  id = 'fractures', type = 'node fracture pore pressure', mesh = 'block',
  properties = { { id = 'Pf', unit = 'kPa' } }, nodeValues = ends,
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'block',
  typeName = 'FlowFemPhysics.EnhancedDualFlow',
  type = 'fem',
  mesh = 'block',
  materials = { 'enhancedDualPorosity', 'interfaceFlow' },
  elementGroups = { 'rock' },
  embeddedElementData = { listed },
  boundaryConditions = { 'matrix', 'fractures' },
  -- The nodal flows of both pressures ("vFm", "vFf") and the fracture
  -- cells' flux along them ("qfc").
  volumeFluxMode = 'node',
  flowMode = 'node',
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve('block', 'solver')
  local mesh = modelData:mesh('block')
  local P, Pf = mesh:nodeValueAccessor('P'), mesh:nodeValueAccessor('Pf')
  local Qm, Qf, qfc = mesh:nodeValueAccessor('vFm'), mesh:nodeValueAccessor('vFf'), mesh:nodeValueAccessor('qfc')
  local gradient = p0 / L
  local matrix, fracture = K / gw * H * gradient, (b ^ 3 / (12 * s * uf) * H + a ^ 3 / (12 * uf)) * gradient
  local err = 0
  for n = 1, grid do
    local exact = p0 * (1 - nodes[n][1] / L)
    err = Checks.max(err, math.abs(P:value(n) - exact) / p0, math.abs(Pf:value(n) - exact) / p0)
  end
  -- The inflow: the nodal flows at the inlet.
  local inMatrix, inFracture = 0, 0
  for _, v in ipairs(inlet) do
    inMatrix = inMatrix + Qm:value(v[1])(1)
    inFracture = inFracture + Qf:value(v[1])(1)
  end
  err = Checks.max(err, math.abs(math.abs(inMatrix) - matrix) / matrix,
                   math.abs(math.abs(inFracture) - fracture) / fracture)
  for n = grid + 1, #nodes do
    local flux = qfc:value(n)
    err = Checks.max(err, math.abs(flux(1) - a ^ 3 / (12 * uf) * gradient) / (a ^ 3 / (12 * uf) * gradient))
  end
  logMsg('info', string.format('inflow: matrix %.6e m3/s (closed form %.6e), fractures %.6e m3/s (%.6e)',
                               math.abs(inMatrix), matrix, math.abs(inFracture), fracture))
  logMsg('info', string.format('max relative error: %.3e', err))
  local results = FileIO('xdmf')
  results:setNodeData({ 'P', 'Pf', 'qfc' })
  results:save('$OUTPUT/flow.xdmf', mesh)
  Checks.within(err, tolerance, 'The fractured block misses the summed conductances')
end
