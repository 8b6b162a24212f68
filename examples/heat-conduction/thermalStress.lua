-- Thermal stresses of a heated block in plane strain: a 1 m x 0.2 m block
-- (E = 1e6 kPa, nu = 0.25, alpha = 1e-5 1/K) held between two walls (ux = 0
-- on both ends), free to expand upwards (uy = 0 at the bottom only), is
-- heated 100 K above its stress-free temperature. The temperatures come
-- from a heat physics, the displacements from a solid one, the thermal
-- strain from the one-way coupling placed after them. The closed form:
--   eps_yy = (3 lambda + 2 mu) / (lambda + 2 mu) alpha dT = 1.66667e-3,
--   sigma_xx = sigma_zz = lambda eps_yy - (3 lambda + 2 mu) alpha dT = -1333.33 kPa,
-- sigma_yy = 0. The run fails when a node misses it by more than the
-- tolerance (relative).
--
--   orva -o <output folder> thermalStress.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-9

local L, H, n = 1.0, 0.2, 5
local E, nu, alpha, dT = 1.0e6, 0.25, 1.0e-5, 100.0

Simulation{
  name = 'thermalStress',
  description = 'A heated block between two walls against its closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'T', description = 'Temperature', unit = 'K' }
StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'k', unit = 'W/(m.K)' },
                 { id = 'alpha', unit = '1/K' } },
  values = { { id = 'rock', E = E, nu = nu, h = 1.0, k = 1.0, alpha = alpha } },
}

local nodes, cells, all, walls, bottom = {}, {}, {}, {}, {}
for j = 0, 1 do
  for i = 0, n do
    nodes[#nodes + 1] = { L * i / n, H * j }
    all[#all + 1] = #nodes
    if i == 0 or i == n then walls[#walls + 1] = #nodes end
    if j == 0 then bottom[#bottom + 1] = #nodes end
  end
end
for i = 1, n do cells[#cells + 1] = { i, i + 1, i + n + 2, i + n + 1 } end

Mesh{
  id = 'block',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'T', 'u' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad4', cellGroup = 'block', mat = 'rock', cellList = cells } },
  nodeSetData = { { id = 'all', nodeList = all }, { id = 'walls', nodeList = walls },
                  { id = 'bottom', nodeList = bottom } },
}

BoundaryCondition{
  id = 'heated',
  type = 'node temperature',
  mesh = 'block',
  properties = { { id = 'T', unit = 'K' } },
  nodeValues = { { 'all', dT } },
}

-- A component left at its default stays free.
BoundaryCondition{
  id = 'walls',
  type = 'node displacements',
  mesh = 'block',
  properties = { { id = 'ux', unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 } },
  nodeValues = { { 'walls', 0.0 }, { 'bottom', nil, 0.0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{ id = 'heat', typeName = 'HeatFemPhysics.heat', type = 'fem', mesh = 'block',
                boundaryConditions = { 'heated' } }
PhysicalMethod{ id = 'solid', typeName = 'SolidFemPhysics.PlaneStrain', type = 'fem', mesh = 'block',
                materials = { 'elastic' }, stressMode = 'node', boundaryConditions = { 'walls' } }
-- After the two physics whose dofs it shares; its stresses add to the solid's.
PhysicalMethod{ id = 'thermal', typeName = 'TmCoupledFemPhysics.PlaneStrain', type = 'fem', mesh = 'block',
                materials = { 'elastic' }, stressMode = 'node', referenceT = 0.0 }

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve({ 'heat', 'solid', 'thermal' }, 'solver')
  local lambda = E * nu / ((1 + nu) * (1 - 2 * nu))
  local mu = E / (2 * (1 + nu))
  local epsYY = (3 * lambda + 2 * mu) / (lambda + 2 * mu) * alpha * dT
  local sXX = lambda * epsYY - (3 * lambda + 2 * mu) * alpha * dT
  local mesh = modelData:mesh('block')
  local U, S, X = mesh:nodeValueAccessor('u'), mesh:nodeValueAccessor('S'), mesh:nodeCoordAccessor()
  local err = 0
  for node = 1, mesh:numNodes() do
    local u, s, x = U:value(node), S:value(node), X:value(node)
    err = Checks.max(err, math.abs(u(2) - epsYY * x(2)) / (epsYY * H), math.abs(s(1) - sXX) / -sXX,
                   math.abs(s(2)) / -sXX, math.abs(s(3) - sXX) / -sXX)
  end
  logMsg('info', string.format('sigma_xx closed form %.2f kPa, eps_yy %.6e; max relative error %.3e', sXX, epsYY, err))
  -- The results to open in ParaView (the Gauss values interpolated to the nodes).
  local results = FileIO('xdmf')
  results:setNodeData({ 'u', 'T' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/thermalStress.xdmf', modelData:mesh('block'), { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  Checks.within(err, tolerance, 'The block misses the closed form')
end
