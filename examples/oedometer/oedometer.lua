-- An oedometer: a column of soil ("porousElastic", 2 m) under a layer of
-- water ("fluid", 1 m), one quad4 cell wide in plane strain, on rollers at
-- the sides and the base, loaded by the pressure p on top. Every cell picks
-- its material by the id of its "material" property (18 soil, 22 water).
-- Laterally confined, the soil compresses with the constrained modulus
-- M = E (1 - nu) / ((1 + nu) (1 - 2 nu)) and the water with 1 / Bf:
--   soil:  eps_yy = -p / M,   sigma_yy = -p, sigma_xx = nu / (1 - nu) sigma_yy
--   water: eps_yy = -p Bf,    sigma_xx = sigma_yy = -p
-- The run fails when the largest relative error of the displacements or the
-- Gauss stresses exceeds the tolerance.
--
--   orva -o <output folder> oedometer.lua
--   orva -o <output folder> -u "{tolerance = 1e-6}" oedometer.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-9

local E, nu = 1.0e4, 0.3        -- soil (kPa, -)
local Bf = 1.0e-5               -- water compressibility (1/kPa)
local p = 100.0                 -- pressure on top (kPa)
local soil, water = 2.0, 1.0    -- layer heights (m)
local nSoil, nWater = 4, 2      -- cells per layer
local M = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu))

Simulation{
  name = 'oedometer',
  description = 'Confined compression of soil under water against the closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

-- Each entry gives the values its material reads; the other material's
-- constants are left at 0.
PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'ksc', unit = 'kPa' }, { id = 'Bf', unit = '1/kPa' },
    { id = 'h', unit = 'm' }, { id = 'material' },
  },
  values = {
    { id = 'soil', E = E, nu = nu, ksc = 0.0, Bf = 0.0, h = 1.0, material = 18 },
    { id = 'water', E = 0.0, nu = 0.0, ksc = 0.0, Bf = Bf, h = 1.0, material = 22 },
  },
}

-- Two nodes per level, bottom to top; every node sits on a side.
local levels, nodes, sides, base = {}, {}, {}, {}
for k = 0, nSoil do levels[#levels + 1] = soil * k / nSoil end
for k = 1, nWater do levels[#levels + 1] = soil + water * k / nWater end
for k, y in ipairs(levels) do
  nodes[#nodes + 1] = { 0.0, y }
  nodes[#nodes + 1] = { 1.0, y }
  sides[#sides + 1] = 2 * k - 1
  sides[#sides + 1] = 2 * k
  if k == 1 then base = { 1, 2 } end
end

local soilCells, waterCells = {}, {}
for k = 1, #levels - 1 do
  local cell = { 2 * k - 1, 2 * k, 2 * k + 2, 2 * k + 1 }
  if k <= nSoil then soilCells[#soilCells + 1] = cell else waterCells[#waterCells + 1] = cell end
end
local top = #levels - 1  -- the top cell; its edge 3 runs from node 3 to 4

Mesh{
  id = 'column',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = {
    { cellType = 'quad4', cellGroup = 'soil', mat = 'soil', cellList = soilCells },
    { cellType = 'quad4', cellGroup = 'water', mat = 'water', cellList = waterCells },
  },
  nodeSetData = { { id = 'sides', nodeList = sides }, { id = 'base', nodeList = base } },
  boundaryEdgeData = { { id = 'top', cellList = { { top, 3 } } } },
}

local free = 1e20
BoundaryCondition{
  id = 'rollers',
  type = 'node displacements',
  mesh = 'column',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  nodeValues = { { 'sides', 0.0 }, { 'base', nil, 0.0 } },
}

BoundaryCondition{
  id = 'load',
  type = 'pressure load',
  mesh = 'column',
  properties = { { id = 'pl', unit = 'kPa' } },
  edgeValues = { { 'top', p } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'oedometer',
  typeName = 'SolidFemPhysics.PlaneStrain',
  type = 'fem',
  mesh = 'column',
  materials = { 'porousElastic', 'fluid' },
  boundaryConditions = { 'rollers', 'load' },
}

-- The settlement at height y.
local function settlement(y)
  if y <= soil then return -p / M * y end
  return -p / M * soil - p * Bf * (y - soil)
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve('oedometer', 'solver')
  local mesh = modelData:mesh('column')
  local scale = math.abs(settlement(soil + water))
  local errU = Checks.nodeError(mesh, 'u', function(x) return { 0, settlement(x(2)) } end, scale)
  -- Gauss stresses (xx, yy, zz, xy), relative to p.
  local errS = Checks.gaussError(mesh, 'S', function(c)
    local lateral = c <= nSoil and nu / (1 - nu) * -p or -p
    return { lateral, -p, lateral, 0 }
  end, p)
  logMsg('info', string.format('max relative error: displacements %.3e, stresses %.3e', errU, errS))
  local err = Checks.max(errU, errS)
  -- The results to open in ParaView (the Gauss values interpolated to the nodes).
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/oedometer.xdmf', modelData:mesh('column'), { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  Checks.within(err, tolerance, 'The oedometer misses the closed form')
end
