-- A uniform strain on a 2 x 2 (x 2) grid of unit cells, every node but the
-- centre one held at u = eps x: the stress and strain are uniform and known by
-- hand, and the result file must hold them in the columns readers take.
-- With shear = gamma the strain is a pure shear gamma instead (xy in the
-- plane, xz in 3D).
--   orva -o <out> -u "{dim = 2}" uniformStrain.lua   (plane strain; 3 for 3D)
--   orva -o <out> -u "{dim = 3, shear = 2e-3}" uniformStrain.lua

local params = userParams or {}
local dim = params.dim or 2
local E, nu = 1000.0, 0.25
-- Strains with engineering shears: xx yy zz xy xz yz.
local eps = { 1e-3, 2e-3, 3e-3, 4e-3, 5e-3, 6e-3 }
if dim == 2 then eps = { 1e-3, 2e-3, 0, 4e-3, 0, 0 } end
if params.shear then
  eps = { 0, 0, 0, 0, 0, 0 }
  eps[dim == 2 and 4 or 5] = params.shear
end

Simulation{ name = 'uniformStrain', options = { maxThreads = 1 } }

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = dim }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' } },
  values = { { id = 'solid', E = E, nu = nu, h = 1.0 } },
}

local function displacement(x, y, z)
  return eps[1] * x + eps[4] / 2 * y + eps[5] / 2 * z,
         eps[4] / 2 * x + eps[2] * y + eps[6] / 2 * z,
         eps[5] / 2 * x + eps[6] / 2 * y + eps[3] * z
end

local nz = dim == 3 and 2 or 0
local nodes, number, sets, values = {}, {}, {}, {}
for k = 0, nz do
  for j = 0, 2 do
    for i = 0, 2 do
      nodes[#nodes + 1] = dim == 3 and { i, j, k } or { i, j }
      number[i .. ',' .. j .. ',' .. k] = #nodes
      if not (i == 1 and j == 1 and (dim == 2 or k == 1)) then
        local id = 'n' .. #nodes
        local ux, uy, uz = displacement(i, j, k)
        sets[#sets + 1] = { id = id, nodeList = { #nodes } }
        values[#values + 1] = dim == 3 and { id, ux, uy, uz } or { id, ux, uy }
      end
    end
  end
end
local function node(i, j, k) return number[i .. ',' .. j .. ',' .. k] end
local cells = {}
for k = 0, math.max(nz - 1, 0) do
  for j = 0, 1 do
    for i = 0, 1 do
      local cell = { node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k) }
      if dim == 3 then
        for c = 1, 4 do cell[c + 4] = cell[c] + 9 end
      end
      cells[#cells + 1] = cell
    end
  end
end

Mesh{
  id = 'block',
  typeName = 'OrvaMesh.elem',
  coordinateDim = dim,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = { { cellType = dim == 3 and 'hex8' or 'quad4', cellGroup = 'block', mat = 'solid', cellList = cells } },
  nodeSetData = sets,
}

-- A component at its default is free: the default is out of reach.
local free = 1e20
local properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } }
if dim == 3 then properties[3] = { id = 'uz', unit = 'm', defVal = free } end
BoundaryCondition{
  id = 'held',
  type = 'node displacements',
  mesh = 'block',
  properties = properties,
  nodeValues = values,
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'solid',
  typeName = dim == 3 and 'SolidFemPhysics.3D' or 'SolidFemPhysics.PlaneStrain',
  type = 'fem',
  mesh = 'block',
  materials = { 'elastic' },
  boundaryConditions = { 'held' },
}

function ProcessScript()
  fem.solve('solid', 'solver')
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S', 'Em' })
  results:save('$OUTPUT/uniform.xdmf', modelData:mesh('block'),
               { gaussMode = 'node', gaussInterp = { mode = 'element' } })
end
