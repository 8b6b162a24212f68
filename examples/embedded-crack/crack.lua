-- A bar with an inclined crack: four unit quads over [0, 4] x [0, 1] in
-- plane strain (E = 200 kPa, nu = 0), the left end held in x (its lower
-- corner also in y), a traction of 10 kPa pulling the right end. The second
-- quad is crossed by a straight crack from (1.2, 0) to (1.8, 1) with normal
-- stiffness Kn = 1000 kPa/m and shear stiffness Ks = 100 kPa/m. The stress
-- stays uniform (sigma_xx = 10 kPa), so the crack carries the traction
-- sigma n_x (1, 0) and opens and slides by
--   normal jump = sigma n_x^2 / Kn = 7.352941e-3 m,
--   slip        = sigma n_x s_x / Ks = -4.411765e-2 m,
-- while the right end moves by sigma L / E plus the jump,
-- (0.229003, 0.034048) m. The run fails when a result misses its closed
-- form by more than the tolerance (relative to the largest component of
-- each jump, traction and the end displacement).
--
-- userParams.physics chooses how the crack enters the model:
--   'solid'           the solid plugin's "EmbeddedPE", the crack an int2dl4
--                     cell of "elasticInterface" listed for its quad;
--   'efem_condensed'  the enriched plugin's "embeddedPE", the crack a
--                     discontinuity polyline, its jumps condensed in the quad;
--   'efem_full'       the same with the jumps as dofs of ghost nodes.
-- userParams.cells = 'tri3' splits each quad along its rising diagonal: the
-- crack then crosses two triangles, a piece in each (the solid lists an
-- int2dl4 per triangle), and the closed form is the same.
-- Every run also reads the jump and the traction kept at the crack's
-- points (slip and shear in xy, opening and normal traction in yy):
--   normal traction = sigma n_x^2 = 7.352941 kPa, shear = sigma n_x s_x = -4.411765 kPa.
-- userParams.cracks = 'two' crosses the second quad by two vertical cracks
-- instead, x = 1.3 and x = 1.7 (the solid lists an int2dl4 for each, the
-- enriched plugin takes two polylines): each opens sigma / Kn = 0.01 m
-- without slip, and in series the right end moves sigma L / E + 2 sigma /
-- Kn = 0.22 m.
--
-- The results go to crack.xdmf: "Em" at the crack's points holds the same
-- local jump (opening in yy, slip in xy), which a viewer reads as it is:
-- unlike a continuum strain's engineering shear, the slip is not halved.
-- checkCrack.py reads it back from the HDF5 file:
--   orva -o <output folder> -u "{physics = 'efem_full', cells = 'tri3'}" crack.lua
--   python3 checkCrack.py <output folder>/crack.xdmf

local params = userParams or {}
local physics = params.physics or 'efem_condensed'
local triangles = params.cells == 'tri3'
local tolerance = params.tolerance or 1e-9

local E, sigma, L = 200.0, 10.0, 4.0       -- kPa, kPa, m
local Kn, Ks = 1000.0, 100.0               -- kPa/m
-- The cracks' end points (m).
local cracks = { { a = { 1.2, 0.0 }, b = { 1.8, 1.0 } } }
if params.cracks == 'two' then
  cracks = { { a = { 1.3, 0.0 }, b = { 1.3, 1.0 } }, { a = { 1.7, 0.0 }, b = { 1.7, 1.0 } } }
elseif params.cracks ~= nil and params.cracks ~= 'one' then
  error(string.format("crack.lua: unknown cracks '%s' (one or two)", tostring(params.cracks)))
end

-- Each crack's frame: s from a to b, n = s turned by +90 degrees, its
-- opening and slip; the jump w = u+ - u-, + being the side n points to
-- (the left one here): the right end moves by -w of each crack on top of
-- the bar's stretch.
local tip = { sigma * L / E, 0.0 }
for _, c in ipairs(cracks) do
  local a, b = c.a, c.b
  local len = math.sqrt((b[1] - a[1]) ^ 2 + (b[2] - a[2]) ^ 2)
  c.s = { (b[1] - a[1]) / len, (b[2] - a[2]) / len }
  c.n = { -c.s[2], c.s[1] }
  c.normal = sigma * c.n[1] ^ 2 / Kn
  c.slip = sigma * c.n[1] * c.s[1] / Ks
  tip[1] = tip[1] - (c.normal * c.n[1] + c.slip * c.s[1])
  tip[2] = tip[2] - (c.normal * c.n[2] + c.slip * c.s[2])
end

local solid = physics == 'solid'
local embedded = nil   -- the solid's cut cells and their crack cells
if not solid and physics ~= 'efem_condensed' and physics ~= 'efem_full' then
  error(string.format("crack.lua: unknown physics '%s' (solid, efem_condensed or efem_full)", tostring(physics)))
end
if params.cells ~= nil and params.cells ~= 'quad4' and not triangles then
  error(string.format("crack.lua: unknown cells '%s' (quad4 or tri3)", tostring(params.cells)))
end

Simulation{
  name = 'embedded-crack',
  description = 'A bar with an embedded inclined crack against its closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }
-- The jumps; on ghost nodes when they are global dofs.
StateVar{ id = 'w', description = 'Jump displacement', unit = 'm', dim = 2,
          affectedNodes = physics == 'efem_full' and 'both' or nil }

local nodes = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 } }
local quads = { { 1, 2, 7, 6 }, { 2, 3, 8, 7 }, { 3, 4, 9, 8 }, { 4, 5, 10, 9 } }
local bulk, cut = quads, { 2 }
if triangles then
  bulk = {}
  for _, q in ipairs(quads) do
    bulk[#bulk + 1] = { q[1], q[2], q[3] }
    bulk[#bulk + 1] = { q[1], q[3], q[4] }
  end
  -- The second quad's lower and upper triangles, each holding a piece.
  cut = { 3, 4 }
end
local cells = { { cellType = triangles and 'tri3' or 'quad4', cellGroup = 'bulk', mat = 'rock', cellList = bulk } }
-- The cracks' cells (the int2dl4 cells, or the line elements the set
-- adds), numbered after the bulk cells, one per crack and cut cell.
local crackCells = {}
for k = 1, #cut * #cracks do crackCells[k] = #bulk + k end
-- Each crack meets the diagonal y = x - 1 at m.
for _, c in ipairs(cracks) do
  local a, b = c.a, c.b
  local tm = (a[1] - 1) / (1 - b[1] + a[1])
  c.m = { a[1] + tm * (b[1] - a[1]), a[2] + tm * (b[2] - a[2]) }
end

if solid then
  PropertySet{
    id = 'mat',
    typeName = 'OrvaPropertySet.ps',
    properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'material' },
                   { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' } },
    -- material: the solid plugin's ids of "elastic" (0) and "elasticInterface" (2).
    values = { { id = 'rock', E = E, nu = 0.0, h = 1.0, material = 0, Kn = 0.0, Ks = 0.0 },
               { id = 'crack', E = 0.0, nu = 0.0, h = 1.0, material = 2, Kn = Kn, Ks = Ks } },
  }
  -- Each crack: lower face a -> b, upper face over it on nodes of its
  -- own; in triangles a piece a -> m in the lower one and a piece m -> b in
  -- the upper one. The cut cells list their pieces, one per crack.
  local list, pieces = {}, {}
  local function piece(p, q, cell)
    nodes[#nodes + 1], nodes[#nodes + 2] = p, q
    list[#list + 1] = { #nodes - 1, #nodes, #nodes, #nodes - 1 }
    pieces[cell] = pieces[cell] or { cut[cell] }
    table.insert(pieces[cell], #bulk + #list)
  end
  for cell = 1, #cut do
    for _, c in ipairs(cracks) do
      if not triangles then piece(c.a, c.b, cell)
      elseif cell == 1 then piece(c.a, c.m, cell)
      else piece(c.m, c.b, cell) end
    end
  end
  embedded = { pieces }
  cells[2] = { cellType = 'int2dl4', cellGroup = 'crack', mat = 'crack', cellList = list }
else
  PropertySet{
    id = 'mat',
    typeName = 'OrvaPropertySet.ps',
    properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' },
                   { id = 'SPMax', unit = 'kPa' }, { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' },
                   { id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' } },
    values = { { id = 'rock', E = E, nu = 0.0, h = 1.0, SPMax = 100.0, Kn = Kn, Ks = Ks, Gf = 0.1, Gap = 1e-3 } },
  }
end

Mesh{
  id = 'bar',
  typeName = solid and 'OrvaMesh.elem' or 'Efem.mesh',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u', 'w' },
  cellProperties = { 'mat' },
  nodeData = nodes,
  cellData = cells,
}

local discontinuities = { { id = 'c', cellGroup = 'lines', mat = 'crack', edgeList = { { 1, 1 } } } }
if not solid then
  for k, c in ipairs(cracks) do
    local a, b = c.a, c.b
    discontinuities[k] = { id = k == 1 and 'c' or 'c' .. k, cellGroup = 'lines', mat = 'rock',
                           polyline = { { 2 * a[1] - b[1], 2 * a[2] - b[2] }, { 2 * b[1] - a[1], 2 * b[2] - a[2] } } }
  end
end
-- Both physics bind a discontinuity set. The enriched one cuts the quad by
-- the crack's line (extended past the bar) and adds its line element; the
-- solid's crack is the int2dl4 cell, so its set names only an edge.
DiscontinuitySet{
  id = 'cracks',
  mesh = 'bar',
  addElements = true,
  properties = { 'mat' },
  discontinuityData = discontinuities,
}

local free = 1e20
BoundaryCondition{
  id = 'supports',
  type = 'node displacements',
  mesh = 'bar',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  nodeValues = { { 1, 0.0, 0.0 }, { 6, 0.0 } },
}

-- Half of the 10 kN on the 1 m x 1 m end on each right node.
BoundaryCondition{
  id = 'pull',
  type = 'node concentrated forces',
  mesh = 'bar',
  properties = { { id = 'f', unit = 'kN', dim = 2 } },
  nodeValues = { { 5, { sigma / 2, 0.0 } }, { 10, { sigma / 2, 0.0 } } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'bar',
  typeName = solid and 'SolidFemPhysics.EmbeddedPE' or 'Efem.embeddedPE',
  type = 'fem',
  mesh = 'bar',
  materials = solid and { 'elastic', 'elasticInterface' } or 'elastic',
  elementGroups = { 'bulk' },
  discontinuitySet = 'cracks',
  boundaryConditions = { 'supports', 'pull' },
  staticCondensation = physics ~= 'efem_full',
  -- The solid's cut cells hold the cracks' cells.
  embeddedElementData = embedded,
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve('bar', 'solver')
  local mesh = modelData:mesh('bar')
  local U = mesh:nodeValueAccessor('u')
  local err = 0
  local scale = math.sqrt(tip[1] ^ 2 + tip[2] ^ 2)
  for _, node in ipairs({ 5, 10 }) do
    local u = U:value(node)
    err = Checks.max(err, math.abs(u(1) - tip[1]) / scale, math.abs(u(2) - tip[2]) / scale)
  end
  -- The crack whose line holds the point x, its jump's and traction's
  -- scales.
  local X = mesh:nodeCoordAccessor()
  local function crackAt(x)
    for _, c in ipairs(cracks) do
      if math.abs((x(1) - c.a[1]) * c.n[1] + (x(2) - c.a[2]) * c.n[2]) < 1e-9 then return c end
    end
    error('crack.lua: a crack point off every crack')
  end
  local function scales(c) return math.max(c.normal, math.abs(c.slip)), sigma * math.abs(c.n[1]) end
  local jumps = {}
  -- The cracks' points (the int2dl4 cells, or the line elements the set
  -- added) keep the local jump and traction.
  local Em, S = mesh:gaussAttributeAccessor('Em'), mesh:gaussAttributeAccessor('S')
  for _, k in ipairs(crackCells) do
    local crack = mesh:cell(k)
    local c = crackAt(X:value(crack:nodeIndex(1)))
    local js, ts = scales(c)
    for ip = 1, 2 do
      local e, t = Em:value(crack, ip), S:value(crack, ip)
      jumps.slip, jumps.normal, jumps.shear, jumps.traction = e(4), e(2), t(4), t(2)
      err = Checks.max(err, math.abs(e(2) - c.normal) / js, math.abs(e(4) - c.slip) / js,
                       math.abs(t(2) - Kn * c.normal) / ts, math.abs(t(4) - Ks * c.slip) / ts)
    end
  end
  if physics == 'efem_full' then
    -- The ghost copies of the cracks' ends hold the end jumps.
    local W = mesh:nodeValueAccessor('w')
    for _, k in ipairs(cut) do
      local cell = mesh:cell(k)
      for g = cell:numNodes() + 1, cell:totalNumNodes() do
        local c = crackAt(X:value(cell:nodeIndex(g)))
        local js = scales(c)
        local v = W:value(cell:nodeIndex(g))
        local dn = v(1) * c.n[1] + v(2) * c.n[2]
        local ds = v(1) * c.s[1] + v(2) * c.s[2]
        jumps.slip, jumps.normal = ds, dn
        err = Checks.max(err, math.abs(dn - c.normal) / js, math.abs(ds - c.slip) / js)
      end
    end
  end
  local u = U:value(5)
  logMsg('info', string.format('%s, %s: end (%.6f, %.6f) m, closed form (%.6f, %.6f) m', physics,
                               triangles and 'tri3' or 'quad4', u(1), u(2), tip[1], tip[2]))
  local last = cracks[#cracks]
  logMsg('info', string.format('%s: normal jump %.6e m (%.6e), slip %.6e m (%.6e)', physics, jumps.normal,
                               last.normal, jumps.slip, last.slip))
  logMsg('info', string.format('%s: normal traction %.6f kPa (%.6f), shear %.6f kPa (%.6f)', physics,
                               jumps.traction, Kn * last.normal, jumps.shear, Ks * last.slip))
  logMsg('info', string.format('max relative error: %.3e', err))
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S', 'Em' })
  results:save('$OUTPUT/crack.xdmf', mesh)
  Checks.within(err, tolerance, 'The cracked bar misses the closed form')
end
