-- A penny-shaped crack opened by fluid pressure, with the enriched
-- hydro-mechanics in 3D ("Efem.HydroMechanic3D", material "poroElastic"):
-- a crack of radius a at the centre of a cube of 4 a of hexahedra (a / 5
-- around the crack, growing by 1.5 to the faces), its plane inclined to the
-- mesh (normal (2, 3, 4)), filled with fluid at p. In an infinite body it
-- opens as
--   w(r) = 8 (1 - nu^2) p / (pi E) * sqrt(a^2 - r^2)
-- (w the full opening, r the distance from the centre in the crack's plane).
--
-- The crack is the set of cells whose cut polygon (the plane through the
-- cell) has its centroid within a of the centre; the script writes their
-- polygons as the mesh's fracture data, corners counter-clockwise about the
-- normal, and the pre-processing of `efem.init` enriches them. The inclined
-- plane cuts the cells in triangles, quadrilaterals, pentagons and hexagons.
-- Where a crack cell meets a cell the plane cuts outside the crack, the jump
-- closes on their common edge: the crack front.
--
-- The fracture pressure Pf lives on the crack's ghost nodes, which exist
-- only once `efem.init` has cut the cells: the script then adds each of them
-- to the "node fracture pressure" condition. The crack is open (no traction
-- of its own), drained at the block's faces and leaks nothing, so one static
-- step is the elastic problem. The block's faces are free (three corners
-- hold the rigid motions).
--
-- The opening of a crack cell is the mean of the jump's normal component
-- over its fracture points, compared with w at the centroid of its polygon,
-- for the cells nearest to r = 0 and r = a / 2: 1.7 % and 3.5 % low. The
-- two errors partly cancel: in a cube of 6 a the same cells leave the
-- opening 7.1 % and 8.7 % low (the mesh's share, mostly the jump closing
-- over the front cells), and the free faces of the 4 a cube open the crack
-- about 5 % more than an infinite body. The run fails when a relative error
-- exceeds the tolerance (userParams.tolerance, default 0.05).
--
--   orva -o <output folder> pennyCrack.lua
--   orva -o <output folder> -u "{tolerance = 1e-3}" pennyCrack.lua    (fails)

local params = userParams or {}
local tolerance = params.tolerance or 0.05

local a = 1.0                       -- crack radius (m)
local E, nu, p = 1.0e4, 0.25, 10.0  -- modulus (kPa), Poisson's ratio, fluid pressure (kPa)
local h = a / 5                     -- cell size around the crack (m)
local L = 2 * a                     -- half the cube's side (m)
local growth = 1.5                  -- cell growth away from the crack

local function sneddon(r) return 8 * (1 - nu * nu) * p / (math.pi * E) * math.sqrt(math.max(a * a - r * r, 0)) end

-- The crack's plane and a basis in it.
local function normalised(v)
  local l = math.sqrt(v[1] ^ 2 + v[2] ^ 2 + v[3] ^ 2)
  return { v[1] / l, v[2] / l, v[3] / l }
end
-- Lua 5.2 has math.atan2, later ones math.atan of two arguments.
local atan2 = math.atan2 or math.atan
local function dot(u, v) return u[1] * v[1] + u[2] * v[2] + u[3] * v[3] end
local function cross(u, v)
  return { u[2] * v[3] - u[3] * v[2], u[3] * v[1] - u[1] * v[3], u[1] * v[2] - u[2] * v[1] }
end
local n = normalised({ 2, 3, 4 })
local e1 = normalised(cross(n, { 1, 0, 0 }))
local e2 = cross(n, e1)
-- The plane n . x = c lies half-way between two of the planes n . x = k h /
-- sqrt(29) that hold the grid's nodes: no cut point comes near a node.
local c = 0.5 * h / math.sqrt(29)

Simulation{
  name = 'efem-penny-crack',
  description = "A pressurized penny-shaped crack against Sneddon's solution",
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 3 }
StateVar{ id = 'a1', description = 'Enriched displacement', unit = 'm', dim = 3 }
StateVar{ id = 'P', description = 'Pore pressure', unit = 'kPa' }
StateVar{ id = 'Pa1', description = 'Enriched pore pressure', unit = 'kPa' }
StateVar{ id = 'Pf', description = 'Fracture pressure', unit = 'kPa', affectedNodes = 'both' }

-- The bulk, its flow and the crack's properties; "SPMax" is high so that
-- nothing would grow, and the open crack reads no stiffness.
PropertySet{
  id = 'rock', typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' },
    { id = 'K', unit = 'm/s' }, { id = 'gw', unit = 'kN/m3' }, { id = 'Pht' },
    { id = 'SPMax', unit = 'kPa' }, { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' },
    { id = 'Kt', unit = 'kPa/m' }, { id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' },
    { id = 'Ufw', unit = 'kPa*s' }, { id = 'Lkt', unit = 'm/(kPa*s)' }, { id = 'Lkb', unit = 'm/(kPa*s)' },
    { id = 'Cf', unit = 'kPa' }, { id = 'Phif', unit = 'rad' }, { id = 'Psif', unit = 'rad' },
    { id = 'Tcut', unit = 'kPa' },
  },
  values = { { id = 'rock', E = E, nu = nu, h = 1.0, K = 1e-7, gw = 10, Pht = 0.1, SPMax = 1e9, Kn = 1e6,
               Ks = 1e5, Kt = 1e5, Gf = 1e6, Gap = 1e-3, Ufw = 1e-6, Lkt = 0, Lkb = 0, Cf = 0, Phif = 0.5,
               Psif = 0, Tcut = 0 } },
}

-- Grid lines from -L to L: cells of h within `near` of the centre, then
-- each `growth` times the last.
local function lines(near)
  local half, x, d = { 0 }, 0, h
  while x < L - 1e-9 do
    if x >= near - 1e-9 then d = d * growth end
    x = math.min(x + d, L)
    if L - x < 0.5 * d then x = L end
    half[#half + 1] = x
  end
  local all = {}
  for k = #half, 2, -1 do all[#all + 1] = -half[k] end
  for k = 1, #half do all[#all + 1] = half[k] end
  return all
end
-- Across the plane the crack spans |z| <= a |n_xy| / n_z.
local xs, zs = lines(1.2 * a), lines(0.6 * a)
local ys = xs

-- The cells, the crack cells' polygons and the faces' node sets.
local hexEdges = { { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 1 }, { 1, 5 }, { 2, 6 }, { 3, 7 }, { 4, 8 }, { 5, 6 }, { 6, 7 },
                   { 7, 8 }, { 8, 5 } }
local nodes, cells, faces, corner = {}, {}, {}, {}
local points, pointIds, records, crackCells = {}, {}, {}, {}
do
  local nx, ny = #xs, #ys
  local function id(i, j, k) return ((k - 1) * ny + (j - 1)) * nx + i end
  for k, z in ipairs(zs) do
    for j, y in ipairs(ys) do
      for i, x in ipairs(xs) do
        nodes[#nodes + 1] = { x, y, z }
        if i == 1 or i == nx or j == 1 or j == ny or k == 1 or k == #zs then faces[#faces + 1] = id(i, j, k) end
      end
    end
  end
  corner = { id(1, 1, 1), id(nx, 1, 1), id(1, ny, 1) }
  local function pointId(x)
    local key = string.format('%.9f %.9f %.9f', x[1], x[2], x[3])
    if not pointIds[key] then
      points[#points + 1] = x
      pointIds[key] = #points
    end
    return pointIds[key]
  end
  for k = 1, #zs - 1 do
    for j = 1, ny - 1 do
      for i = 1, nx - 1 do
        local cell = { id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1),
                       id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1) }
        cells[#cells + 1] = cell
        -- The plane's cut points on the cell's edges.
        local corners = {}
        for e, edge in ipairs(hexEdges) do
          local xa, xb = nodes[cell[edge[1]]], nodes[cell[edge[2]]]
          local fa, fb = dot(n, xa) - c, dot(n, xb) - c
          if fa * fb < 0 then
            local t = fa / (fa - fb)
            corners[#corners + 1] = { code = e, x = { xa[1] + t * (xb[1] - xa[1]), xa[2] + t * (xb[2] - xa[2]),
                                                     xa[3] + t * (xb[3] - xa[3]) } }
          end
        end
        if #corners >= 3 then
          local o = { 0, 0, 0 }
          for _, c in ipairs(corners) do
            for d = 1, 3 do o[d] = o[d] + c.x[d] / #corners end
          end
          local r = math.sqrt(dot(o, e1) ^ 2 + dot(o, e2) ^ 2)
          if r < a then
            local function angle(x)
              local v = { x[1] - o[1], x[2] - o[2], x[3] - o[3] }
              return atan2(dot(v, e2), dot(v, e1))
            end
            table.sort(corners, function(c, d) return angle(c.x) < angle(d.x) end)
            local record = { #cells, 1, 0 }
            for _, c in ipairs(corners) do
              record[#record + 1] = c.code
              record[#record + 1] = pointId(c.x)
            end
            records[#records + 1] = record
            crackCells[#crackCells + 1] = { cell = #cells, r = r, corners = #corners }
          end
        end
      end
    end
  end
end

Mesh{
  id = 'block', typeName = 'Efem.mesh', coordinateDim = 3, coordinateUnit = 'm', useGhostNodes = true,
  stateVars = { 'u', 'a1', 'P', 'Pa1', 'Pf' }, nodeData = nodes, cellProperties = { 'rock' },
  cellData = { { cellType = 'hex8', cellGroup = 'rock', rock = 1, cellList = cells } },
  naturalFractures = { { { c * n[1], c * n[2], c * n[3] }, { n[1], n[2], n[3] }, 'NaturalFrac', 'Open' } },
  fractureData = { points, records },
  nodeSetData = { { id = 'faces', nodeList = faces }, { id = 'pin', nodeList = { corner[1] } },
                  { id = 'roller', nodeList = { corner[2] } }, { id = 'slider', nodeList = { corner[3] } } },
}

local free = 1e20
BoundaryCondition{
  id = 'supports', type = 'node displacements', mesh = 'block',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free },
                 { id = 'uz', unit = 'm', defVal = free } },
  -- Three corners hold the rigid motions and nothing more.
  nodeValues = { { 'pin', 0.0, 0.0, 0.0 }, { 'roller', free, 0.0, 0.0 }, { 'slider', free, free, 0.0 } },
}
-- Drained faces: with no leak-off from the crack the pore pressure is zero.
BoundaryCondition{
  id = 'drained', type = 'node pore pressure', mesh = 'block',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'faces', 0.0 } },
}
-- The crack's ghost nodes are added after `efem.init`.
BoundaryCondition{
  id = 'crack', type = 'node fracture pressure', mesh = 'block',
  properties = { { id = 'Pf', unit = 'kPa' } },
  nodeValues = {},
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'hm', typeName = 'Efem.HydroMechanic3D', type = 'fem', mesh = 'block',
  materials = { 'poroElastic' }, boundaryConditions = { 'supports', 'drained', 'crack' },
}

local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))

function ProcessScript()
  local mesh = modelData:mesh('block')
  local solver = efem.init('hm', 'solver',
    { type = 'static nonlinear', incrementsStrategy = 'load control', iterationsStrategy = 'load control',
      newtonRaphsonMode = 'full', loadPredictorIncrement = 1.0, loadMaxIncrement = 0.0, tolerance = 1e-10,
      iterationsMax = 20 },
    { noPostProcessing = true })

  -- The fluid pressure on every ghost node of the crack cells.
  local crack = modelData:boundaryCondition('crack')
  local Pf = crack:propertyAccessor('Pf')
  local seen = {}
  local shapes = {}
  for _, c in ipairs(crackCells) do
    local cell = mesh:cell(c.cell)
    shapes[c.corners] = (shapes[c.corners] or 0) + 1
    for k = cell:numNodes() + 1, cell:totalNumNodes() do
      local g = cell:nodeIndex(k)
      if not seen[g] then
        seen[g] = true
        Pf:setValue(crack:addNodeLine(g), p)
      end
    end
  end
  logMsg('info', string.format('%d crack cells: %d triangles, %d quadrilaterals, %d pentagons, %d hexagons',
                               #crackCells, shapes[3] or 0, shapes[4] or 0, shapes[5] or 0, shapes[6] or 0))

  local _, _, converged = efem.step(solver, 1, true)
  if converged ~= 1 then error('The pressurized crack did not converge') end

  -- A crack cell's opening: the mean normal jump ("Em" zz in the crack's
  -- frame) over its fracture points.
  local Em = mesh:enrichedGaussAttributeAccessor('Em')
  local function opening(c)
    local element = mesh:element(c)
    local sum, count = 0, 0
    for f = 1, mesh:numFractureSubElements(element) do
      local piece = mesh:fractureSubElement(element, f)
      for g = piece:firstGaussPoint() + 1, piece:firstGaussPoint() + piece:numGaussPoints() do
        sum, count = sum + Em:value(element, g)(3), count + 1
      end
    end
    return sum / count
  end
  local worst = 0
  for _, place in ipairs({ 0.0, a / 2 }) do
    local nearest
    for _, c in ipairs(crackCells) do
      if not nearest or math.abs(c.r - place) < math.abs(nearest.r - place) then nearest = c end
    end
    local w, exact = opening(nearest.cell), sneddon(nearest.r)
    local err = math.abs(w - exact) / exact
    logMsg('info', string.format('r = %.4f m: opening %.6e m, Sneddon %.6e m, error %.2f %%', nearest.r, w, exact,
                                 100 * err))
    worst = Checks.max(worst, err)
  end

  local results = FileIO('xdmf')
  results:setNodeData({ 'u', 'P' })
  results:save('$OUTPUT/pennyCrack.xdmf', mesh)
  Checks.within(worst, tolerance, "The crack's opening misses Sneddon's solution")
end
