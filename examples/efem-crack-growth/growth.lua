-- Crack growth in a plate: a 12 x 5 plate of unit squares (plane strain,
-- E = 1e5 kPa, nu = 0.25, strength SPMax = 1 kPa) with an open horizontal
-- edge crack from (0, 2.5) to (2, 2.5), its top and bottom moved apart by
-- +-d (d up to 6e-4 m in six steps), or pressed together with the user
-- parameter compression = true. The model gives only the crack line: the
-- pre-processing enriches the cells it crosses, and after every converged
-- step the post-processing grows each tip whose stress ahead exceeds SPMax
-- by one element, along the smallest principal direction.
-- The plate is symmetric about the crack's line, so under tension the
-- crack grows straight: one cell of the row y in [2, 3] per step, every
-- path point on y = 2.5 within the geometric tolerance (1e-6). Under
-- compression the largest principal stress stays below SPMax and the crack
-- does not grow. The run fails otherwise.
--
--   orva -o <output folder> growth.lua
--   orva -o <output folder> -u "{compression = true}" growth.lua
--   orva -o <output folder> -restore 3 growth.lua    goes on from step 3
--
-- A restart state is saved after every step ($SCRIPTS/stateDumps.lua):
-- the mesh with its enrichment (pieces, fractures, ghost nodes, enriched
-- values) and the solver. A run restored from a middle step ends with the
-- same crack and the same numbers as the whole run (the last line,
-- "Final state", prints them).

local params = userParams or {}
local sign = params.compression and -1 or 1
local columns, rows, crackEnd = 12, 5, 2
local line = rows / 2
local step, steps = 1e-4, 6        -- move of top and bottom per step (m), steps
local tol = 1e-6                   -- the solver's geometric tolerance

Simulation{
  name = 'efem-crack-growth',
  description = 'An edge crack growing straight in a plate under tension, not under compression',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }
-- The enriched physics reads its first enrichment level's jumps at load.
StateVar{ id = 'a1', description = 'Enriched displacements', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'SPMax', unit = 'kPa' },
    { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'Kt', unit = 'kPa/m' },
    { id = 'Gf', unit = 'kPa*m' }, { id = 'Gap', unit = 'm' }, { id = 'Cf', unit = 'kPa' },
    { id = 'Phif', unit = 'rad' }, { id = 'Psif', unit = 'rad' }, { id = 'Tcut', unit = 'kPa' },
  },
  values = { { id = 'rock', E = 1e5, nu = 0.25, h = 1.0, SPMax = 1.0, Kn = 1e6, Ks = 1e5, Kt = 1e5, Gf = 0.1,
               Gap = 1e-3, Cf = 10, Phif = math.pi / 6, Psif = 0, Tcut = 20 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

-- Node (i, j) at (i, j), row by row from 1; cell (i, j) is row j's i-th.
local function n(i, j) return j * (columns + 1) + i + 1 end
local function cell(i, j) return j * columns + i + 1 end

-- The plate, its supports and its physics (locals scoped to the block).
do
  local nodes, cells, bottom, top = {}, {}, {}, {}
  for j = 0, rows do
    for i = 0, columns do nodes[#nodes + 1] = { i, j } end
  end
  for j = 0, rows - 1 do
    for i = 0, columns - 1 do cells[#cells + 1] = { n(i, j), n(i + 1, j), n(i + 1, j + 1), n(i, j + 1) } end
  end
  for i = 0, columns - 1 do
    bottom[#bottom + 1] = n(i, 0)
    top[#top + 1] = n(i, rows)
  end
  Mesh{
    id = 'plate',
    typeName = 'Efem.mesh',
    coordinateDim = 2,
    coordinateUnit = 'm',
    useGhostNodes = true,
    stateVars = { 'u', 'a1' },
    cellProperties = { 'mat' },
    nodeData = nodes,
    cellData = { { cellType = 'quad4', cellGroup = 'all', mat = 1, cellList = cells } },
    naturalFractures = { { { 0, line }, { crackEnd, line }, 'NaturalFrac', 'Open' } },
    nodeSetData = { { id = 'bottom', nodeList = bottom }, { id = 'top', nodeList = top },
                    { id = 'bottomRight', nodeList = { n(columns, 0) } },
                    { id = 'topRight', nodeList = { n(columns, rows) } } },
  }
  local free = 1e20
  BoundaryCondition{
    id = 'supports',
    type = 'node displacements',
    mesh = 'plate',
    properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
    -- Bottom (lines 1, 3) and top (lines 2, 4) moved along y by the
    -- script; the right corners held along x keep the plate symmetric
    -- about the crack's line.
    nodeValues = { { 'bottom', free, 0.0 }, { 'top', free, 0.0 }, { 'bottomRight', 0.0, 0.0 },
                   { 'topRight', 0.0, 0.0 } },
  }
  PhysicalMethod{
    id = 'growth',
    typeName = 'Efem.PlaneStrain',
    type = 'fem',
    mesh = 'plate',
    materials = 'elastic',
    boundaryConditions = { 'supports' },
  }
end

-- The crack's cells after the steps, every ghost node (path point) off the
-- line by more than tol, and the tip's x (the largest path point x).
local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
local function crack()
  local mesh = modelData:mesh('plate')
  local x = mesh:nodeCoordAccessor()
  local cut, off, tip = {}, 0, 0
  for c = 1, mesh:numCells() do
    local cellObject = mesh:cell(c)
    if cellObject:numGhostNodes() > 0 then
      cut[#cut + 1] = c
      for k = cellObject:numNodes() + 1, cellObject:totalNumNodes() do
        local p = x:value(cellObject:nodeIndex(k))
        off = Checks.max(off, math.abs(p(2) - line))
        tip = Checks.max(tip, p(1))
      end
    end
  end
  return cut, off, tip
end

function ProcessScript()
  local options = {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0,
    loadMaxIncrement = 0.0,
    tolerance = 1e-10,
    iterationsMax = 50,
  }
  local name = sign > 0 and 'tension' or 'compression'
  local s = efem.init('growth', 'solver', options, { geometricTol = tol })
  local plate = modelData:mesh('plate')
  local StateDumps = dofile(translatePath('$SCRIPTS/stateDumps.lua'))
  local dumps = StateDumps.new{ items = function(dump)
    dump:addGroupItem(plate)
    dump:addGroupItem(s)
  end }
  local first = 1
  if dumps:restoreRequested() then
    if not dumps:restore() then return end   -- -restorelist: nothing to compute
    first = dumps.restored and dumps.restored.step + 1 or 1
    logMsg('info', 'Going on from step ' .. first)
  end
  local supports = modelData:boundaryCondition('supports')
  local uy = supports:propertyAccessor('uy')
  for k = first, steps do
    local d = sign * step * k
    for line = 1, 4 do
      uy:setValue(line, line % 2 == 1 and -d or d)
      supports:reloadNodeBoundaryData(line)
    end
    local _, _, converged = efem.step(s, k, true)
    if converged ~= 1 then error(string.format('%s step %d did not converge', name, k)) end
    local cut, off, tip = crack()
    logMsg('info', string.format('%s, d = %.1e m: %d cut cells, tip at x = %.9f, path points off the line by %.2e m',
                                 name, d, #cut, tip, off))
    -- Under tension one more cell of the crack's row per step, none under compression.
    local grown = sign > 0 and k or 0
    if #cut ~= crackEnd + grown then
      error(string.format('%s step %d: %d cut cells instead of %d', name, k, #cut, crackEnd + grown))
    end
    dumps:save(k)
    for i, c in ipairs(cut) do
      if c ~= cell(i - 1, math.floor(line)) then
        error(string.format('%s step %d: cell %d is cut, not a cell of the crack\'s row', name, k, c))
      end
    end
    -- The mode-I path is the crack's own line: its points off it and the
    -- tip off its closed-form place, together (a NaN fails).
    Checks.within(Checks.max(off, math.abs(tip - (crackEnd + grown))), tol,
                  string.format('%s step %d: the crack path misses the straight line', name, k))
  end
  local opening = 0
  if sign > 0 then
    -- Mode I: the crack opens without sliding; its jumps at the fracture
    -- points (slip in xy, opening in yy) have no shear part.
    local mesh = modelData:mesh('plate')
    local Em = mesh:enrichedGaussAttributeAccessor('Em')
    local slip = 0
    for c = 1, mesh:numCells() do
      local element = mesh:element(c)
      for f = 1, element:enriched() and mesh:numFractureSubElements(element) or 0 do
        local piece = mesh:fractureSubElement(element, f)
        for g = piece:firstGaussPoint() + 1, piece:firstGaussPoint() + piece:numGaussPoints() do
          local e = Em:value(element, g)
          slip, opening = Checks.max(slip, math.abs(e(4))), Checks.max(opening, math.abs(e(2)))
        end
      end
    end
    logMsg('info', string.format('largest opening %.6e m, largest slip %.3e m', opening, slip))
    Checks.within(slip / opening, tol, 'The mode-I crack slides')
  end
  -- What a restored run must reproduce: the crack's path points and
  -- displacements of the plate, to the last digit.
  local mesh = modelData:mesh('plate')
  local f = mesh:naturalFracture(1)
  local U = mesh:nodeValueAccessor('u')
  local path = {}
  for c = 1, mesh:numCells() do
    local cellObject = mesh:cell(c)
    for k = cellObject:numNodes() + 1, cellObject:totalNumNodes() do
      local p = mesh:nodeCoordAccessor():value(cellObject:nodeIndex(k))
      path[#path + 1] = string.format('(%.17g, %.17g)', p(1), p(2))
    end
  end
  local corner, middle = U:value(n(0, rows)), U:value(n(math.floor(columns / 2), rows))
  logMsg('info', string.format('Final state: %d crack paths, ghost nodes at %s, u at (0, %d) (%.17g, %.17g), '
                               .. 'at (%d, %d) (%.17g, %.17g), largest opening %.17g', f:numCrackPaths(),
                               table.concat(path, ' '), rows, corner(1), corner(2), math.floor(columns / 2), rows, middle(1),
                               middle(2), opening))
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:save('$OUTPUT/growth_' .. name .. '.xdmf', modelData:mesh('plate'))
  logMsg('info', sign > 0 and 'The crack grew straight, one element per step.' or 'The crack did not grow.')
end
