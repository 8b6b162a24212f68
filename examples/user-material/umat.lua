-- A material written in Lua: "umat1" is linear elasticity, defined by a
-- MechanicalFemUserMaterial block whose id is the material name. A
-- plane-strain soil column (H = 2 m, four quad4 cells, one cell wide) on
-- rollers at the sides and the base, loaded by the pressure p on top.
-- Laterally confined, it settles by the oedometric closed form
--   s = p H (1 + nu) (1 - 2 nu) / (E (1 - nu))
-- with sigma_yy = -p and sigma_xx = sigma_zz = nu / (1 - nu) sigma_yy.
-- The run fails when the largest relative error of the displacements or the
-- Gauss stresses exceeds the tolerance.
--
--   orva -o <output folder> umat.lua
--   orva -o <output folder> -u "{tolerance = 1e-6}" umat.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-9

local E, nu = 1.0e4, 0.3    -- kPa, -
local p = 100.0             -- pressure on top (kPa)
local H, cells = 2.0, 4     -- column height (m) and cells

Simulation{
  name = 'umat',
  description = 'A linear-elastic Lua user material in an oedometer against the closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' } },
  values = { { id = 'soil', E = E, nu = nu, h = 1.0 } },
}

-- The user material. metadataMap declares what it reads (here the cell
-- properties E and nu); constitutiveModel gets input.properties, input.mp
-- (the integration point: strains and stresses, old and new), input.ns (the
-- number of stress components: xx, yy, zz, xy in 2D) and input.ips (plane
-- stress). It returns the tangent in output.De and the stress in
-- output.mp.newStress.
MechanicalFemUserMaterial{
  id = 'umat1',
  description = 'Linear elasticity',
  metadataMap = {
    properties = { { id = 'E', unit = 'kPa', description = 'Young modulus' }, { id = 'nu', description = 'Poisson ratio' } },
  },
  constitutiveModel = function(input, output)
    local E, nu, ns = input.properties.E, input.properties.nu, input.ns
    local lambda, G = E * nu / ((1 + nu) * (1 - 2 * nu)), E / (2 * (1 + nu))
    local D = Matrix(ns, ns)
    for i = 1, 3 do
      for j = 1, 3 do D:set(i, j, lambda) end
      D:set(i, i, lambda + 2 * G)
    end
    for i = 4, ns do D:set(i, i, G) end
    -- The stress of the last converged step plus the elastic increment.
    local mp = input.mp
    output.De = D
    output.mp.newStress = mp.oldStress + D * (mp.newStrain - mp.oldStrain)
  end,
}

-- Two nodes per level, bottom to top; every node sits on a side.
local nodes, sides, cellList = {}, {}, {}
for k = 0, cells do
  nodes[#nodes + 1] = { 0.0, H * k / cells }
  nodes[#nodes + 1] = { 1.0, H * k / cells }
  sides[#sides + 1] = 2 * k + 1
  sides[#sides + 1] = 2 * k + 2
end
for k = 1, cells do cellList[k] = { 2 * k - 1, 2 * k, 2 * k + 2, 2 * k + 1 } end

Mesh{
  id = 'column',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad4', cellGroup = 'soil', mat = 'soil', cellList = cellList } },
  nodeSetData = { { id = 'sides', nodeList = sides }, { id = 'base', nodeList = { 1, 2 } } },
  -- Edge 3 of the top cell runs along the top.
  boundaryEdgeData = { { id = 'top', cellList = { { cells, 3 } } } },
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

-- The physics names the user material like any other.
PhysicalMethod{
  id = 'column',
  typeName = 'SolidFemPhysics.PlaneStrain',
  type = 'fem',
  mesh = 'column',
  materials = { 'umat1' },
  boundaryConditions = { 'rollers', 'load' },
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve('column', 'solver')
  local mesh = modelData:mesh('column')
  local U = mesh:nodeValueAccessor('u')
  local settlement = p * H * (1 + nu) * (1 - 2 * nu) / (E * (1 - nu))
  local errU = Checks.nodeError(mesh, 'u', function(x) return { 0, -settlement * x(2) / H } end, settlement)
  -- Gauss stresses (xx, yy, zz, xy), relative to p.
  local lateral = -nu / (1 - nu) * p
  local errS = Checks.gaussError(mesh, 'S', { lateral, -p, lateral, 0 }, p)
  logMsg('info', string.format('top settlement %.9e m (closed form %.9e m)', -U:value(mesh:numNodes())(2), settlement))
  logMsg('info', string.format('max relative error: displacements %.3e, stresses %.3e', errU, errS))
  local err = Checks.max(errU, errS)
  -- The results to open in ParaView (the Gauss values interpolated to the nodes).
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/umat.xdmf', modelData:mesh('column'), { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  Checks.within(err, tolerance, 'The user material misses the closed form')
end
