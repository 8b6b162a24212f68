-- The shear box: a row of four elastic unit cells, 0.5 m high, cut at mid
-- height by one natural fracture from (0, 0.25) to (4, 0.25) (Mohr-Coulomb,
-- Cf = 10 kPa, phi = 30 degrees). The model gives only the fracture line:
-- the pre-processing of the enriched solver finds the cells it crosses,
-- their pieces above and below it and its pieces in them. A normal force
-- of sigma_n = -100 kPa over the top presses the block; then the top is
-- moved along x in 16 steps. Once every fracture point slides, the shear
-- force on the fracture is the closed form
--   F = (Cf - sigma_n tan(phi)) L h = 67.735 L h   (L = 4 m, h = 0.5 m)
-- whatever the spread of the normal traction (the yield line is linear in
-- it and the normal tractions sum to the applied force). Once the block
-- slides the stresses no longer change, so each further step of the top
-- goes wholly into the fracture: over the last step every fracture point
-- slips by slip / steps = 2.5e-4 m and opens by nothing (no dilation). The
-- run fails when the peak shear force misses F, or a point's last slip
-- misses its step, by more than the tolerance (relative).
--
--   orva -o <output folder> shearBox.lua
--   orva -o <output folder> -u "{tolerance = 1e-12}" shearBox.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-6

local cells, height, width = 4, 0.5, 0.5        -- m (width: the plane's thickness h)
local sigma, cohesion, phi = -100.0, 10.0, math.pi / 6 -- kPa, kPa, rad
local slip, steps = 4e-3, 16                     -- final top displacement (m), its steps
local strength = (cohesion - sigma * math.tan(phi)) * cells * width

Simulation{
  name = 'efem-shear-box',
  description = 'A block sliding on a natural fracture found by the enriched pre-processing',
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
  values = { { id = 'rock', E = 1e5, nu = 0.25, h = width, SPMax = 100, Kn = 1e6, Ks = 1e5, Kt = 1e5, Gf = 0.1,
               Gap = 1e-3, Cf = cohesion, Phif = phi, Psif = 0, Tcut = 20 } },
}

-- Node (i, layer) at (i, layer * height), bottom row first.
local function n(i, layer) return layer * (cells + 1) + i + 1 end
local nodes, rows, bottom, top = {}, {}, {}, {}
for layer = 0, 1 do
  for i = 0, cells do
    nodes[#nodes + 1] = { i, layer * height }
    table.insert(layer == 0 and bottom or top, n(i, layer))
  end
end
for i = 0, cells - 1 do rows[#rows + 1] = { n(i, 0), n(i + 1, 0), n(i + 1, 1), n(i, 1) } end

Mesh{
  id = 'box',
  typeName = 'Efem.mesh',
  coordinateDim = 2,
  coordinateUnit = 'm',
  useGhostNodes = true,
  stateVars = { 'u', 'a1' },
  cellProperties = { 'mat' },
  nodeData = nodes,
  cellData = { { cellType = 'quad4', cellGroup = 'all', mat = 1, cellList = rows } },
  naturalFractures = { { { 0, height / 2 }, { cells, height / 2 }, 'NaturalFrac', 'Closed' } },
  nodeSetData = { { id = 'bottom', nodeList = bottom }, { id = 'top', nodeList = top } },
}

local free = 1e20
BoundaryCondition{
  id = 'supports',
  type = 'node displacements',
  mesh = 'box',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  -- The top's slip (the second line) is moved by the script.
  nodeValues = { { 'bottom', 0.0, 0.0 }, { 'top', 0.0 } },
}

-- The normal force spread over the top nodes by tributary lengths.
local forces = {}
for i = 0, cells do
  local share = (i == 0 or i == cells) and 0.5 or 1.0
  forces[#forces + 1] = { n(i, 1), { 0.0, sigma * share * width } }
end
BoundaryCondition{
  id = 'load',
  type = 'node concentrated forces',
  mesh = 'box',
  properties = { { id = 'f', unit = 'kN', dim = 2 } },
  nodeValues = forces,
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'block',
  typeName = 'Efem.PlaneStrain',
  type = 'fem',
  mesh = 'box',
  materials = 'elastic',
  boundaryConditions = { 'supports', 'load' },
}

function ProcessScript()
  -- The whole normal force in the first step; the natural fracture does
  -- not grow, so no post-processing.
  local s = efem.init('block', 'solver', {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0,
    loadMaxIncrement = 0.0,
    tolerance = 1e-11,
    iterationsMax = 200,
  }, { noPostProcessing = true })
  local box = modelData:mesh('box')
  for c = 1, box:numCells() do
    local element = box:element(c)
    if not element:enriched() or box:numFractureSubElements(element) ~= 1 then
      error(string.format('Cell %d is not cut by the fracture once', c))
    end
  end
  -- Fracture tractions at the fracture pieces' points: normal in yy, shear
  -- in xy. A piece's points share its length (one unit per cell) equally.
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local S = box:enrichedGaussAttributeAccessor('S')
  -- The jumps at the same points: slip in xy, opening in yy.
  local Em = box:enrichedGaussAttributeAccessor('Em')
  local function jumps()
    local list = {}
    for c = 1, box:numCells() do
      local element = box:element(c)
      local crack = box:fractureSubElement(element, 1)
      for g = crack:firstGaussPoint() + 1, crack:firstGaussPoint() + crack:numGaussPoints() do
        local e = Em:value(element, g)
        list[#list + 1] = { e(4), e(2) }
      end
    end
    return list
  end
  local function shearForce()
    local force = 0
    for c = 1, box:numCells() do
      local element = box:element(c)
      local crack = box:fractureSubElement(element, 1)
      local points = crack:numGaussPoints()
      for g = crack:firstGaussPoint() + 1, crack:firstGaussPoint() + points do
        force = force + S:value(element, g)(4) * width / points
      end
    end
    return force
  end
  local supports = modelData:boundaryCondition('supports')
  local ux = supports:propertyAccessor('ux')
  local peak, before = 0, nil
  for step = 0, steps do
    if step == steps then before = jumps() end
    ux:setValue(2, slip * step / steps)
    supports:reloadNodeBoundaryData(2)
    local _, _, converged = efem.step(s, step + 1, true)
    if converged ~= 1 then error(string.format('Step %d did not converge', step)) end
    local force = shearForce()
    peak = math.max(peak, math.abs(force))
    logMsg('info', string.format('top slip %.2e m: shear force %.9f kN (strength %.9f kN)', slip * step / steps,
                                 force, strength))
  end
  local err = math.abs(peak - strength) / strength
  logMsg('info', string.format('peak shear force %.12g kN, closed form %.12g kN, relative error %.3e', peak,
                               strength, err))
  local step, jumpErr = slip / steps, 0
  for k, after in ipairs(jumps()) do
    jumpErr = Checks.max(jumpErr, math.abs(math.abs(after[1] - before[k][1]) - step) / step,
                         math.abs(after[2] - before[k][2]) / step)
  end
  logMsg('info', string.format('last slip increment at the fracture points: relative error %.3e (step %.3e m)',
                               jumpErr, step))
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:save('$OUTPUT/shearBox.xdmf', box)
  Checks.within(Checks.max(err, jumpErr), tolerance, 'The shear box misses the closed form')
end
