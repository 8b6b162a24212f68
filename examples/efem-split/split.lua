-- A 4 x 4 plate of unit squares crossed by a straight fracture from
-- (0, 1.3) to (4, 2.1). The five elements it cuts are enriched: their
-- pieces above and below the line are given as sub-elements whose corners
-- at the six cut points are ghost nodes of the element, the crack in each
-- as a fracture sub-element, and the path of the fracture through them as
-- fracture data. The script prints the sub-elements, copies the plate into
-- an ordinary element mesh, once continuous and once split along the
-- fracture, and checks the copies against the line's closed forms: the
-- areas below and above it (integral of 1.3 + 0.2 x over [0, 4] = 6.8, and
-- 16 - 6.8 = 9.2), one node per cut point after the plate's 25, one more
-- per cut point in the split copy (the faces of the fracture apart), and
-- each cut element's pieces summing to its area of 1. The run fails above
-- the tolerance.
--
--   orva -o <output folder> split.lua

local Checks -- the check helpers, loaded when the script runs

local params = userParams or {}
local tolerance = params.tolerance or 1e-12

Simulation{
  name = 'efem-split',
  description = 'An enriched plate cut by a straight fracture, copied into an element mesh',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

local function y(x) return 1.3 + 0.2 * x end

-- Node (i, j) at (i, j), numbered row by row from 1.
local function n(i, j) return j * 5 + i + 1 end
local nodes = {}
for j = 0, 4 do
  for i = 0, 4 do nodes[#nodes + 1] = { i, j } end
end
-- The cut points, ghost nodes 1 .. 6 (-1 .. -6 in the sub-elements).
local ghosts = { { 0, y(0) }, { 1, y(1) }, { 2, y(2) }, { 3, y(3) }, { 3.5, 2.0 }, { 4, y(4) } }

-- Which ghost nodes lie on each cut cell (i, j).
local cut = { ['0,1'] = { 1, 2 }, ['1,1'] = { 2, 3 }, ['2,1'] = { 3, 4 }, ['3,1'] = { 4, 5 }, ['3,2'] = { 5, 6 } }
local cells = {}
for j = 0, 3 do
  for i = 0, 3 do
    local row = { n(i, j), n(i + 1, j), n(i + 1, j + 1), n(i, j + 1) }
    row.ghostNodes = cut[i .. ',' .. j]
    cells[#cells + 1] = row
  end
end

-- Element of cell (i, j); the pieces counterclockwise, below the line first.
local function e(i, j) return j * 4 + i + 1 end
local pieces = {}
local function piece(element, cellType, vertices, fracture)
  local p = { element = element, cellType = cellType, fracture = fracture }
  for k, v in ipairs(vertices) do p[k] = v end
  pieces[#pieces + 1] = p
end
for i = 0, 2 do
  local a, b = -(i + 1), -(i + 2)
  piece(e(i, 1), 'quad4', { n(i, 1), n(i + 1, 1), b, a })
  piece(e(i, 1), 'quad4', { a, b, n(i + 1, 2), n(i, 2) })
  piece(e(i, 1), 'bar2', { a, b }, true)
end
piece(e(3, 1), 'quad4', { n(3, 1), n(4, 1), n(4, 2), -5 })
piece(e(3, 1), 'tri3', { n(3, 1), -5, -4 })
piece(e(3, 1), 'tri3', { -4, -5, n(3, 2) })
piece(e(3, 1), 'bar2', { -4, -5 }, true)
piece(e(3, 2), 'tri3', { -5, n(4, 2), -6 })
piece(e(3, 2), 'quad4', { -5, -6, n(4, 3), n(3, 3) })
piece(e(3, 2), 'tri3', { -5, n(3, 3), n(3, 2) })
piece(e(3, 2), 'bar2', { -5, -6 }, true)

Mesh{
  id = 'plate',
  typeName = 'Efem.mesh',
  coordinateDim = 2,
  coordinateUnit = 'm',
  useGhostNodes = true,
  stateVars = { 'u' },
  nodeData = nodes,
  ghostData = ghosts,
  cellData = { { cellType = 'quad4', cellList = cells } },
  subElementData = pieces,
  naturalFractures = { { { 0, y(0) }, { 4, y(4) } } },
  -- {element, fracture, 0, side, point, side, point}: sides 1 bottom,
  -- 2 right, 3 top, 4 left; point k is cut point (ghost node) k.
  fractureData = { ghosts, { { e(0, 1), 1, 0, 4, 1, 2, 2 }, { e(1, 1), 1, 0, 4, 2, 2, 3 },
                             { e(2, 1), 1, 0, 4, 3, 2, 4 }, { e(3, 1), 1, 0, 4, 4, 3, 5 },
                             { e(3, 2), 1, 0, 1, 5, 2, 6 } } },
}

for _, id in ipairs({ 'copy', 'split' }) do
  Mesh{
    id = id,
    typeName = 'OrvaMesh.elem',
    coordinateDim = 2,
    coordinateUnit = 'm',
    stateVars = { 'u' },
    nodeData = {},
    cellData = {},
  }
end

-- Twice the signed area of a polygon given as a list of {x, y}.
local function shoelace(points)
  local a = 0
  for k = 1, #points do
    local p, q = points[k], points[k % #points + 1]
    a = a + p[1] * q[2] - q[1] * p[2]
  end
  return a
end

-- The largest miss of the areas below and above the line in a copy.
local function areaError(copy)
  local x = copy:nodeCoordAccessor()
  local below, above = 0, 0
  for c = 1, copy:numCells() do
    local cell = copy:cell(c)
    local points, cx, cy = {}, 0, 0
    for k = 1, cell:numNodes() do
      local p = x:value(cell:nodeIndex(k))
      points[k] = { p(1), p(2) }
      cx, cy = cx + p(1) / cell:numNodes(), cy + p(2) / cell:numNodes()
    end
    local area = shoelace(points) / 2
    if cy < y(cx) then below = below + area else above = above + area end
  end
  logMsg('info', string.format('%s: area below the fracture %.15g (6.8), above %.15g (9.2)', copy:id(), below, above))
  return Checks.max(math.abs(below - 6.8), math.abs(above - 9.2))
end

function ProcessScript()
  Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local plate = modelData:mesh('plate')
  efem.printSubElements(plate, { num_gauss = true })
  efem.copyToElementMesh(plate, 'copy')
  efem.copyToElementMesh(plate, 'split', nil, nil, nil, { splitFractures = true })

  local copy, split = modelData:mesh('copy'), modelData:mesh('split')
  local err = Checks.max(areaError(copy), areaError(split))

  -- Natural coordinates span 2 x 2 in a unit square.
  for _, element in ipairs({ e(0, 1), e(1, 1), e(2, 1), e(3, 1), e(3, 2) }) do
    local el = plate:element(element)
    local sum = 0
    for s = 1, plate:numRegularSubElements(el) do
      local xi = plate:subElement(el, s):nodeCoordinates()
      local points = {}
      for k = 1, xi:ncol() do points[k] = { xi(1, k), xi(2, k) } end
      sum = sum + shoelace(points) / 8
    end
    err = Checks.max(err, math.abs(sum - 1))
  end

  local newNodes, splitNodes = copy:numNodes() - 25, split:numNodes() - copy:numNodes()
  logMsg('info', string.format('%d nodes after the plate\'s 25, %d more when split, %d cells', newNodes, splitNodes,
                               copy:numCells()))
  if newNodes ~= 6 or splitNodes ~= 6 then
    error(string.format('The copies have %d and %d new nodes at the cut points instead of 6', newNodes, splitNodes))
  end
  if not (err < tolerance) then
    error(string.format('The copy misses the closed forms by %.3g (tolerance %.3g)', err, tolerance))
  end
end
