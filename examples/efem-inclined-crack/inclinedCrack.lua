-- A block cut through by an inclined plane crack. The block, 3 x 3 x 3 m
-- in 3 x 3 x 6 hexahedra, is crossed by the plane z = z0 + 0.4 x + y / 4,
-- which meets only its sides, so that the crack parts it into a lower and
-- an upper piece. In the cells it crosses the plane cuts triangles,
-- quadrilaterals, pentagons and hexagons; the model lists, per cut cell,
-- the corners of that polygon (its crossings with the cell's edges, in
-- order around it) as fracture data. The pre-processing of the enriched
-- solver then meshes each cut cell into tetrahedra on both sides of its
-- polygon and integrates the crack over the polygon: one triangle or
-- quadrilateral for 3 or 4 corners, a fan of triangles around the centroid
-- for 5 or 6.
--
-- Closed forms, from the pieces' corners: the crack's area is that of the
-- plane inside the block, L^2 sqrt(1 + ax^2 + ay^2); the tetrahedra below
-- the plane fill the volume under it, L^2 (z0 + (ax + ay) L / 2), and all
-- pieces the block's. Then the bottom is held and the top moved by d. The
-- closed natural crack passes its tension cut-off, opens and carries no
-- traction: both pieces move rigidly, and the crack opens uniformly by the
-- jump d, at every point of every crack piece the normal opening d . n and
-- the slip |d - (d . n) n| (n the unit normal). No stress is left, so the
-- reaction on the top is zero. The run fails when a relative error reaches
-- the tolerance, and on a NaN. The displacements go to inclinedCrack.xdmf.
--
--   orva -o <output folder> inclinedCrack.lua
--   orva -o <output folder> -u "{tolerance = 1e-12}" inclinedCrack.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-10

local nx, ny, nz = 3, 3, 6
local hx, hy, hz = 1.0, 1.0, 0.5          -- m
local z0, ax, ay = 0.33, 0.4, 0.25        -- the crack z = z0 + ax x + ay y (off every node)
local d = { 1e-3, -2e-4, 2e-3 }           -- top displacement (m)

Simulation{
  name = 'efem-inclined-crack',
  description = 'An inclined plane crack through a block of hexahedra, opened uniformly',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 3 }
StateVar{ id = 'a1', description = 'Enriched displacements', unit = 'm', dim = 3 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'SPMax', unit = 'kPa' },
    { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' },
    { id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Cf', unit = 'kPa' },
    { id = 'Phif', unit = 'rad' }, { id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' },
  },
  values = { { id = 'rock', E = 1e5, nu = 0.25, h = 1, SPMax = 100, Kn = 1e6, Ks = 1e5, Kt = 1e5, Gf = 0.1,
               Gap = 1e-3, Cf = 10, Phif = math.pi / 6, Psif = 0, Tcut = 20 } },
}

-- Nodes (i, j, k) in x-fastest order; cells in the hex8 node order.
local function node(i, j, k) return (k * (ny + 1) + j) * (nx + 1) + i + 1 end
local nodes, bottom, top = {}, {}, {}
for k = 0, nz do
  for j = 0, ny do
    for i = 0, nx do
      nodes[#nodes + 1] = { i * hx, j * hy, k * hz }
      if k == 0 then bottom[#bottom + 1] = node(i, j, k) end
      if k == nz then top[#top + 1] = node(i, j, k) end
    end
  end
end
local cells = {}
for k = 0, nz - 1 do
  for j = 0, ny - 1 do
    for i = 0, nx - 1 do
      cells[#cells + 1] = { node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                            node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1) }
    end
  end
end

-- The crack's polygon in every cell: where the plane f(x) = 0 crosses the
-- cell's edges, one point per mesh edge (shared by the cells around it),
-- sorted by angle around the polygon's mean in the plane.
local function f(x) return z0 + ax * x[1] + ay * x[2] - x[3] end
local normal = { -ax, -ay, 1 }
local length = math.sqrt(ax * ax + ay * ay + 1)
for c = 1, 3 do normal[c] = normal[c] / length end
local t1 = { 1 / math.sqrt(1 + ax * ax), 0, ax / math.sqrt(1 + ax * ax) }
local t2 = { normal[2] * t1[3] - normal[3] * t1[2], normal[3] * t1[1] - normal[1] * t1[3],
             normal[1] * t1[2] - normal[2] * t1[1] }
local edges = { { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 1 }, { 5, 6 }, { 6, 7 }, { 7, 8 }, { 8, 5 },
                { 1, 5 }, { 2, 6 }, { 3, 7 }, { 4, 8 } }
local points, pointOfEdge, records = {}, {}, {}
for e, cell in ipairs(cells) do
  local polygon = {}
  for _, edge in ipairs(edges) do
    local a, b = cell[edge[1]], cell[edge[2]]
    local fa, fb = f(nodes[a]), f(nodes[b])
    if fa * fb < 0 then
      local key = math.min(a, b) .. ':' .. math.max(a, b)
      if not pointOfEdge[key] then
        local s = fa / (fa - fb)
        local x = {}
        for c = 1, 3 do x[c] = nodes[a][c] + s * (nodes[b][c] - nodes[a][c]) end
        points[#points + 1] = x
        pointOfEdge[key] = #points
      end
      polygon[#polygon + 1] = pointOfEdge[key]
    end
  end
  if #polygon > 0 then
    local mean = { 0, 0, 0 }
    for _, p in ipairs(polygon) do
      for c = 1, 3 do mean[c] = mean[c] + points[p][c] / #polygon end
    end
    local function angle(p)
      local u, v = 0, 0
      for c = 1, 3 do
        u = u + (points[p][c] - mean[c]) * t1[c]
        v = v + (points[p][c] - mean[c]) * t2[c]
      end
      return math.atan2(v, u)
    end
    table.sort(polygon, function(p, q) return angle(p) < angle(q) end)
    -- {cell, fracture, (not read), then (position code, point) pairs}: the
    -- points lie on the cell's edges, not at its nodes.
    local record = { e, 1, 0 }
    for _, p in ipairs(polygon) do
      record[#record + 1] = 1
      record[#record + 1] = p
    end
    records[#records + 1] = record
  end
end

Mesh{
  id = 'block',
  typeName = 'Efem.mesh',
  coordinateDim = 3,
  coordinateUnit = 'm',
  useGhostNodes = true,
  stateVars = { 'u', 'a1' },
  cellProperties = { 'mat' },
  nodeData = nodes,
  cellData = { { cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = cells } },
  -- In 3D the fracture's path is its fracture data; its two points only
  -- name it.
  naturalFractures = { { { 0, 0, z0 }, { nx * hx, ny * hy, z0 + ax * nx * hx + ay * ny * hy }, 'NaturalFrac',
                         'Closed' } },
  fractureData = { points, records },
  nodeSetData = { { id = 'bottom', nodeList = bottom }, { id = 'top', nodeList = top } },
}

BoundaryCondition{
  id = 'supports',
  type = 'node displacements',
  mesh = 'block',
  -- A default other than 0 (free), so that the bottom's zeros hold it.
  properties = { { id = 'ux', unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 },
                 { id = 'uz', unit = 'm', defVal = 1e20 } },
  nodeValues = { { 'bottom', 0.0, 0.0, 0.0 }, { 'top', d[1], d[2], d[3] } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'block',
  typeName = 'Efem.3D',
  type = 'fem',
  mesh = 'block',
  materials = 'elastic',
  boundaryConditions = { 'supports' },
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local s = efem.init('block', 'solver', {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0,
    loadMaxIncrement = 0.0,
    tolerance = 1e-11,
    iterationsMax = 50,
  }, { noPostProcessing = true })
  local block = modelData:mesh('block')
  -- Cartesian corner c of a piece of cell e: the cells are boxes, so the
  -- natural coordinates scale to the cell's sides.
  local function corner(e, piece, c)
    local X, lo = piece:nodeCoordinates(), nodes[cells[e][1]]
    return { lo[1] + (X(1, c) + 1) * hx / 2, lo[2] + (X(2, c) + 1) * hy / 2, lo[3] + (X(3, c) + 1) * hz / 2 }
  end
  local function sub(a, b) return { a[1] - b[1], a[2] - b[2], a[3] - b[3] } end
  local function cross(a, b)
    return { a[2] * b[3] - a[3] * b[2], a[3] * b[1] - a[1] * b[3], a[1] * b[2] - a[2] * b[1] }
  end
  local function dot(a, b) return a[1] * b[1] + a[2] * b[2] + a[3] * b[3] end
  local function norm(a) return math.sqrt(dot(a, a)) end

  local area, below, volume, corners = 0, 0, 0, {}
  for e = 1, block:numCells() do
    local element = block:element(e)
    -- An uncut cell lies on one side: its centre tells which.
    if not element:enriched() then
      local lo = nodes[cells[e][1]]
      volume = volume + hx * hy * hz
      if f({ lo[1] + hx / 2, lo[2] + hy / 2, lo[3] + hz / 2 }) > 0 then below = below + hx * hy * hz end
    end
    for k = 1, block:numRegularSubElements(element) do
      local piece = block:subElement(element, k)
      if piece:nodeCoordinates():ncol() == 4 then
        local p = { corner(e, piece, 1), corner(e, piece, 2), corner(e, piece, 3), corner(e, piece, 4) }
        local v = math.abs(dot(sub(p[2], p[1]), cross(sub(p[3], p[1]), sub(p[4], p[1])))) / 6
        volume = volume + v
        local mid = { (p[1][1] + p[2][1] + p[3][1] + p[4][1]) / 4, (p[1][2] + p[2][2] + p[3][2] + p[4][2]) / 4,
                      (p[1][3] + p[2][3] + p[3][3] + p[4][3]) / 4 }
        if f(mid) > 0 then below = below + v end
      end
    end
  end
  for _, record in ipairs(records) do
    local e, n = record[1], (#record - 3) / 2
    local element = block:element(e)
    corners[n] = true
    local pieces = block:numFractureSubElements(element)
    if pieces ~= (n <= 4 and 1 or n) then
      error(string.format('Cell %d, cut in %d corners, has %d crack pieces', e, n, pieces))
    end
    for k = 1, pieces do
      local piece = block:fractureSubElement(element, k)
      local count = piece:nodeCoordinates():ncol()
      local p = {}
      for c = 1, count do p[c] = corner(e, piece, c) end
      -- A triangle, or a plane quadrilateral: half the diagonals' cross.
      local a = count == 3 and cross(sub(p[2], p[1]), sub(p[3], p[1])) or cross(sub(p[3], p[1]), sub(p[4], p[2]))
      area = area + norm(a) / 2
    end
  end
  for n = 3, 6 do
    if not corners[n] then error(string.format('No cell is cut in a polygon of %d corners', n)) end
  end
  local L2 = nx * hx * ny * hy
  local exactArea = L2 * math.sqrt(1 + ax * ax + ay * ay)
  local exactBelow = L2 * (z0 + (ax * nx * hx + ay * ny * hy) / 2)
  local exactVolume = L2 * nz * hz
  local err = Checks.max(math.abs(area - exactArea) / exactArea, math.abs(below - exactBelow) / exactBelow,
                         math.abs(volume - exactVolume) / exactVolume)
  logMsg('info', string.format('%d cut cells; crack area %.12g m2 (closed form %.12g), volume below %.12g m3 '
                               .. '(%.12g), relative error %.3e', #records, area, exactArea, below, exactBelow, err))

  -- The pull: the crack passes its tension cut-off, opens and carries no
  -- traction; both pieces move rigidly and the crack opens by the jump d,
  -- so that no stress (and no reaction) is left.
  local _, _, converged = efem.step(s, 1, true)
  if converged ~= 1 then error('The step did not converge') end
  local dn = dot(d, normal)
  local slip = norm(sub(d, { dn * normal[1], dn * normal[2], dn * normal[3] }))
  -- "Em" at the crack pieces' points holds the jump in each piece's frame:
  -- the tangents first, the normal third (then the shears 5 and 6).
  local Em = block:enrichedGaussAttributeAccessor('Em')
  local jump = 0
  for _, record in ipairs(records) do
    local element = block:element(record[1])
    for k = 1, block:numFractureSubElements(element) do
      local piece = block:fractureSubElement(element, k)
      for g = piece:firstGaussPoint() + 1, piece:firstGaussPoint() + piece:numGaussPoints() do
        local w = Em:value(element, g)
        jump = Checks.max(jump, math.abs(w(3) - dn), math.abs(math.sqrt(w(5) ^ 2 + w(6) ^ 2) - slip))
      end
    end
  end
  jump = jump / norm(d)
  -- A NaN among the stresses fails the check.
  local stress = Checks.gaussError(block, 'S', { 0, 0, 0, 0, 0, 0 }, 1e5)
  logMsg('info', string.format('opening %.6e m, slip %.6e m (closed forms): largest jump error %.3e (relative to '
                               .. '|d|), largest stress %.3e E', dn, slip, jump, stress))

  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:save('$OUTPUT/inclinedCrack.xdmf', block)
  Checks.within(err, tolerance, 'The crack pieces miss the closed forms')
  Checks.within(jump, tolerance, 'The crack opening misses the closed form')
  Checks.within(stress, tolerance, 'The stress misses zero')
end
