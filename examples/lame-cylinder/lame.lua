-- A thick-walled cylinder under internal pressure, in plane strain: a quarter
-- of the ring a <= r <= b meshed with quad8 cells whose mid-side nodes lie on
-- the arcs, the two cut faces on symmetry planes. The displacements are
-- compared with Lame's closed form and the run fails when the largest
-- relative error of the radial displacement reaches the tolerance. The
-- displacements and the stresses are saved for ParaView (and meshio) in the
-- output folder: lame.xdmf holds them at the nodes, the stresses interpolated
-- from the Gauss points; lame_gauss.xdmf holds the stresses at the Gauss
-- points themselves, a second grid of points that meshio's reader (one grid
-- per file) would refuse beside the mesh.
--
--   orva -o <output folder> lame.lua
--   orva -o <output folder> -u "{refine = 2, tolerance = 1e-4}" lame.lua

local params = userParams or {}
local refine = params.refine or 1
local tolerance = params.tolerance or 1e-3

local a, b = 1.0, 2.0        -- inner and outer radius (m)
local E, nu = 2.0e5, 0.3     -- kPa, -
local p = 100.0              -- internal pressure (kPa)
local nr, nt = 4 * refine, 8 * refine

Simulation{
  name = 'lame',
  description = 'Thick cylinder under internal pressure against the Lame solution',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' } },
  values = { { id = 'steel', E = E, nu = nu, h = 1.0 } },
}

-- Nodes on a (2 nr + 1) x (2 nt + 1) grid of radius and angle, less the
-- centres of the cells (quad8 has none).
local nodes, number = {}, {}
local xZero, yZero, arcs = {}, {}, {}
for j = 0, 2 * nt do
  for i = 0, 2 * nr do
    if i % 2 == 0 or j % 2 == 0 then
      local r = a + (b - a) * i / (2 * nr)
      local t = 0.5 * math.pi * j / (2 * nt)
      nodes[#nodes + 1] = { r * math.cos(t), r * math.sin(t) }
      number[i .. ',' .. j] = #nodes
      if j == 2 * nt then xZero[#xZero + 1] = #nodes end
      if j == 0 then yZero[#yZero + 1] = #nodes end
      if i == 0 or i == 2 * nr then arcs[#arcs + 1] = #nodes end
    end
  end
end
local function node(i, j) return number[i .. ',' .. j] end

-- quad8: corners counter-clockwise (outwards, then round), then the
-- mid-side nodes of edges 1-2, 2-3, 3-4, 4-1. Edge 4 of the first ring of
-- cells is the inner arc.
local cells, inner = {}, {}
for j = 0, nt - 1 do
  for i = 0, nr - 1 do
    local r0, r1, t0, t1 = 2 * i, 2 * i + 2, 2 * j, 2 * j + 2
    cells[#cells + 1] = {
      node(r0, t0), node(r1, t0), node(r1, t1), node(r0, t1),
      node(r0 + 1, t0), node(r1, t0 + 1), node(r0 + 1, t1), node(r0, t0 + 1),
    }
    if i == 0 then inner[#inner + 1] = { #cells, 4 } end
  end
end

Mesh{
  id = 'ring',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad8', cellGroup = 'ring', mat = 'steel', cellList = cells } },
  nodeSetData = { { id = 'xZero', nodeList = xZero }, { id = 'yZero', nodeList = yZero } },
  boundaryEdgeData = { { id = 'inner', cellList = inner } },
}

-- A component left at its default (left out here) stays free; a given
-- value, 0 included, is prescribed.
local free = 1e20
BoundaryCondition{
  id = 'symmetry',
  type = 'node displacements',
  mesh = 'ring',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  nodeValues = { { 'xZero', 0.0 }, { 'yZero', nil, 0.0 } },
}

BoundaryCondition{
  id = 'innerPressure',
  type = 'pressure load',
  mesh = 'ring',
  properties = { { id = 'pl', unit = 'kPa' } },
  edgeValues = { { 'inner', p } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'cylinder',
  typeName = 'SolidFemPhysics.PlaneStrain',
  type = 'fem',
  mesh = 'ring',
  materials = { 'elastic' },
  boundaryConditions = { 'symmetry', 'innerPressure' },
}

MonitorRule{
  id = 'arcs',
  description = 'Displacements on the inner and outer arcs',
  mesh = 'ring',
  nodeData = { { 'u', format = '12.4e' } },
  nodeEvalSet = { nodes = arcs },
}

-- Lame: sigma_r = A - B / r^2, sigma_t = A + B / r^2, and in plane strain
-- u_r = p a^2 (1 + nu) / (E (b^2 - a^2)) ((1 - 2 nu) r + b^2 / r).
local function radialDisplacement(r)
  return p * a * a * (1 + nu) / (E * (b * b - a * a)) * ((1 - 2 * nu) * r + b * b / r)
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve('cylinder', 'solver')
  local mesh = modelData:mesh('ring')
  local U = mesh:nodeValueAccessor('u')
  local X = mesh:nodeCoordAccessor()
  local scale = radialDisplacement(a)
  local err = 0
  for n = 1, mesh:numNodes() do
    local x, u = X:value(n), U:value(n)
    local r = math.sqrt(x(1) ^ 2 + x(2) ^ 2)
    local ur = (u(1) * x(1) + u(2) * x(2)) / r
    err = Checks.max(err, math.abs(ur - radialDisplacement(r)) / scale)
  end
  logMsg('info', string.format('max relative error of u_r: %.3e', err))
  evalResults()

  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/lame.xdmf', mesh, { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/lame_gauss.xdmf', mesh)
  Checks.within(err, tolerance, 'The radial displacement misses the closed form')
end
