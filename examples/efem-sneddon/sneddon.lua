-- Sneddon's pressurized crack with the enriched hydro-mechanics
-- ("Efem.HydroMechanic", material "poroElastic"): a straight crack of
-- half-length a in a plate of 20 a x 20 a (plane strain, E = 1e4 kPa,
-- nu = 0.25) is filled with fluid at p = 10 kPa. In an infinite plate it
-- opens as the ellipse
--   w(x) = 4 (1 - nu^2) p / E * sqrt(a^2 - x^2).
-- The plate is symmetric about the crack's centre line x = 0: half of it is
-- meshed (rollers on x = 0), the crack an edge crack from (0, 0) to (a, 0)
-- that the pre-processing of `efem.init` enriches. Cells of a / 32 near the
-- crack grow by 1.3 from 1.5 a on to the plate's edges.
--
-- The fracture pressure Pf lives on the crack's ghost nodes, which exist
-- only once `efem.init` has cut the cells: the script then adds each of
-- them to the "node fracture pressure" condition, which the model file
-- gives without nodes. The crack is open (it carries no traction of its
-- own), so its faces carry the fluid pressure alone, times the bulk's Biot
-- coefficient: without "Kss" the grains are incompressible and alpha = 1.
-- One static step: the plate drains at its edges and the crack leaks
-- nothing (Lkt = Lkb = 0), so the bulk's pore pressure is zero and the
-- plate is the elastic one.
--
-- The opening at the fracture points nearest to x = 0, a / 2 and 3 a / 4
-- is compared with the ellipse there. The plate's finite size opens the
-- crack about 1 % more than in an infinite one (the error at the centre);
-- the mesh leaves about 1 % near a / 2 and 3 a / 4 (3 % with cells of
-- a / 16, 7 % with a / 8 at 3 a / 4, where the jump closes towards the
-- tip's edge). The run fails when a relative error exceeds the tolerance
-- (userParams.tolerance, default 0.02).
--
--   orva -o <output folder> sneddon.lua
--   orva -o <output folder> -u "{tolerance = 1e-3}" sneddon.lua    (fails)

local params = userParams or {}
local tolerance = params.tolerance or 0.02

local a, W = 1.0, 10.0              -- crack half-length, plate half-width (m)
local E, nu, p = 1.0e4, 0.25, 10.0  -- modulus (kPa), Poisson's ratio, fluid pressure (kPa)
local h = a / 32                    -- cell size along the crack (m)

local function sneddon(x) return 4 * (1 - nu * nu) * p / E * math.sqrt(math.max(a * a - x * x, 0)) end

Simulation{
  name = 'efem-sneddon',
  description = "A pressurized crack in a plate against Sneddon's ellipse",
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }
StateVar{ id = 'a1', description = 'Enriched displacement', unit = 'm', dim = 2 }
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
    { id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Ufw', unit = 'kPa*s' },
    { id = 'Lkt', unit = 'm/(kPa*s)' }, { id = 'Lkb', unit = 'm/(kPa*s)' },
    { id = 'Cf', unit = 'kPa' }, { id = 'Phif', unit = 'rad' }, { id = 'Psif', unit = 'rad' },
    { id = 'Tcut', unit = 'kPa' },
  },
  values = { { id = 'rock', E = E, nu = nu, h = 1.0, K = 1e-7, gw = 10, Pht = 0.1, SPMax = 1e9, Kn = 1e6,
               Ks = 1e5, Gf = 1e6, Gap = 1e-3, Ufw = 1e-6, Lkt = 0, Lkb = 0, Cf = 0, Phif = 0.5, Psif = 0,
               Tcut = 0 } },
}

-- Grid lines from 0 to `far`: cells of h up to 1.5 a, then each 1.3 times
-- the last.
local function spacing(far)
  local lines, x, d = { 0 }, 0, h
  while x < far - 1e-9 do
    if x >= 1.5 * a - 1e-9 then d = d * 1.3 end
    x = math.min(x + d, far)
    if far - x < 0.5 * d then x = far end
    lines[#lines + 1] = x
  end
  return lines
end
-- Across the crack: a row of h centred on y = 0, then the same grading
-- up and down.
local xs, ys = spacing(W), {}
do
  local up = spacing(W - h / 2)
  for k = #up, 1, -1 do ys[#ys + 1] = -(up[k] + h / 2) end
  for k = 1, #up do ys[#ys + 1] = up[k] + h / 2 end
end

do
  local nodes, cells, symmetry, drained = {}, {}, {}, {}
  local nx = #xs
  local function n(i, j) return (j - 1) * nx + i end
  for j, y in ipairs(ys) do
    for i, x in ipairs(xs) do
      nodes[#nodes + 1] = { x, y }
      if i == 1 then symmetry[#symmetry + 1] = n(i, j) end
      if i == nx or j == 1 or j == #ys then drained[#drained + 1] = n(i, j) end
    end
  end
  for j = 1, #ys - 1 do
    for i = 1, nx - 1 do cells[#cells + 1] = { n(i, j), n(i + 1, j), n(i + 1, j + 1), n(i, j + 1) } end
  end
  Mesh{
    id = 'plate', typeName = 'Efem.mesh', coordinateDim = 2, coordinateUnit = 'm', useGhostNodes = true,
    stateVars = { 'u', 'a1', 'P', 'Pa1', 'Pf' }, nodeData = nodes, cellProperties = { 'rock' },
    cellData = { { cellType = 'quad4', cellGroup = 'rock', rock = 1, cellList = cells } },
    naturalFractures = { { { 0, 0 }, { a, 0 }, 'NaturalFrac', 'Open' } },
    nodeSetData = { { id = 'symmetry', nodeList = symmetry }, { id = 'drained', nodeList = drained },
                    { id = 'pin', nodeList = { n(1, 1) } } },
  }
end

local free = 1e20
BoundaryCondition{
  id = 'supports', type = 'node displacements', mesh = 'plate',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  -- Rollers on the symmetry line; one corner held along y.
  nodeValues = { { 'symmetry', 0.0 }, { 'pin', 0.0, 0.0 } },
}
-- The plate drained at its edges: with no leak-off from the crack the
-- steady pore pressure is zero everywhere.
BoundaryCondition{
  id = 'drained', type = 'node pore pressure', mesh = 'plate',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'drained', 0.0 } },
}
-- The crack's ghost nodes are added after `efem.init`.
BoundaryCondition{
  id = 'crack', type = 'node fracture pressure', mesh = 'plate',
  properties = { { id = 'Pf', unit = 'kPa' } },
  nodeValues = {},
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'hm', typeName = 'Efem.HydroMechanic', type = 'fem', mesh = 'plate',
  materials = { 'poroElastic' }, boundaryConditions = { 'supports', 'drained', 'crack' },
}

local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))

function ProcessScript()
  local mesh = modelData:mesh('plate')
  local solver = efem.init('hm', 'solver',
    { type = 'static nonlinear', incrementsStrategy = 'load control', iterationsStrategy = 'load control',
      newtonRaphsonMode = 'full', loadPredictorIncrement = 1.0, loadMaxIncrement = 0.0, tolerance = 1e-10,
      iterationsMax = 20 },
    { noPostProcessing = true })

  -- The fluid pressure on every ghost node of the cut cells.
  local crack = modelData:boundaryCondition('crack')
  local Pf = crack:propertyAccessor('Pf')
  local seen, cut = {}, {}
  for c = 1, mesh:numCells() do
    local cell = mesh:cell(c)
    if cell:numGhostNodes() > 0 then
      cut[#cut + 1] = c
      for k = cell:numNodes() + 1, cell:totalNumNodes() do
        local g = cell:nodeIndex(k)
        if not seen[g] then
          seen[g] = true
          Pf:setValue(crack:addNodeLine(g), p)
        end
      end
    end
  end
  if #cut ~= math.floor(a / h + 0.5) then
    error(string.format('%d cut cells instead of %d', #cut, math.floor(a / h + 0.5)))
  end

  local _, _, converged = efem.step(solver, 1, true)
  if converged ~= 1 then error('The pressurized crack did not converge') end

  -- The opening (yy of the fracture points' jump) against the ellipse, at
  -- the points nearest to each place: a point's coordinate s along its
  -- piece gives the parent coordinate xi between the piece's ends, and
  -- x = x0 + (xi + 1) h / 2 in its cell.
  local X = mesh:nodeCoordAccessor()
  local Em = mesh:enrichedGaussAttributeAccessor('Em')
  local places, nearest = { 0.0, a / 2, 3 * a / 4 }, {}
  for _, c in ipairs(cut) do
    local element = mesh:element(c)
    local x0 = X:value(mesh:cell(c):nodeIndex(1))(1)
    for f = 1, mesh:numFractureSubElements(element) do
      local piece = mesh:fractureSubElement(element, f)
      local rule, V = mesh:enrichedElementFractureIntegrationRule(piece), piece:nodeCoordinates()
      for g = piece:firstGaussPoint() + 1, piece:firstGaussPoint() + piece:numGaussPoints() do
        local s = rule:integrationPoint(g - piece:firstGaussPoint())(1)
        local xi = V(1, 1) + (s + 1) / 2 * (V(1, 2) - V(1, 1))
        local x = x0 + (xi + 1) * h / 2
        local w = Em:value(element, g)(2)
        for k, place in ipairs(places) do
          if not nearest[k] or math.abs(x - place) < math.abs(nearest[k].x - place) then
            nearest[k] = { x = x, w = w }
          end
        end
      end
    end
  end
  local worst = 0
  for k in ipairs(places) do
    local point = nearest[k]
    local exact = sneddon(point.x)
    local err = math.abs(point.w - exact) / exact
    logMsg('info', string.format('x = %.4f m: opening %.6e m, Sneddon %.6e m, error %.2f %%', point.x, point.w,
                                 exact, 100 * err))
    worst = Checks.max(worst, err)
  end

  local results = FileIO('xdmf')
  results:setNodeData({ 'u', 'P' })
  results:save('$OUTPUT/sneddon.xdmf', mesh)
  Checks.within(worst, tolerance, "The crack's opening misses Sneddon's ellipse")
end
