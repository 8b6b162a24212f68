-- The initial stress of a soil layer: a geostatic step under gravity with
-- the horizontal stress set by K0. A plane-strain column 1 m wide and
-- H = 10 m deep of ten quad4 cells ("elastic", E = 5e4 kPa, nu = 0.3,
-- bulk density 2000 kg/m3, g = 9.81 m/s2: gamma = 19.62 kN/m3), on
-- rollers at its sides and its base. `fem.geostatic` finds the equilibrium
-- of the weight; with "K0ManualDeterminat" the material sets the
-- horizontal stresses to K0 times the vertical one (K0 = 0.5, not the
-- elastic nu / (1 - nu) = 0.43) and "resetDisplacementToZero" clears the
-- settlement it took to get there. So
--   sigma_yy = -gamma (H - y),  sigma_xx = sigma_zz = K0 sigma_yy,  u = 0,
-- and a further load step under the same weight leaves u at 0. The
-- stresses, interpolated to the nodes, and u are saved to geostatic.xdmf. Linear cells take the stress of a
-- cell at its centre: each Gauss point is compared with the closed form at
-- its cell's centre. The run fails when a stress misses it by more than
-- the tolerance (relative to gamma H) or a displacement is not 0.
--
--   orva -o <output folder> geostatic.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-9

local H, n = 10.0, 10              -- depth (m), cells
local E, nu, K0 = 5.0e4, 0.3, 0.5  -- kPa, -, -
local rho, g = 2000.0, 9.81        -- kg/m3, m/s2
local gamma = rho * g / 1000       -- kN/m3

Simulation{
  name = 'geostatic',
  description = 'The geostatic stress of a soil column with K0 against its closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'K0', dim = 2 },
    { id = 'rhob', unit = 'kg/m3' }, { id = 'gr', unit = 'm/s2' },
  },
  values = { { id = 'soil', E = E, nu = nu, h = 1.0, K0 = { K0, K0 }, rhob = rho, gr = g } },
}

local nodes, cells, sides, base = {}, {}, {}, {}
for j = 0, n do
  nodes[#nodes + 1] = { 0.0, H * j / n }
  nodes[#nodes + 1] = { 1.0, H * j / n }
  sides[#sides + 1] = 2 * j + 1
  sides[#sides + 1] = 2 * j + 2
end
base = { 1, 2 }
for j = 0, n - 1 do cells[#cells + 1] = { 2 * j + 1, 2 * j + 2, 2 * j + 4, 2 * j + 3 } end

Mesh{
  id = 'column',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad4', cellGroup = 'soil', mat = 'soil', cellList = cells } },
  nodeSetData = { { id = 'sides', nodeList = sides }, { id = 'base', nodeList = base } },
}

BoundaryCondition{
  id = 'rollers',
  type = 'node displacements',
  mesh = 'column',
  properties = { { id = 'ux', unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 } },
  nodeValues = { { 'sides', 0.0 }, { 'base', 0.0, 0.0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'soil',
  typeName = 'SolidFemPhysics.PlaneStrain',
  type = 'fem',
  mesh = 'column',
  materials = { 'elastic' },
  enabledGravity = true,
  K0ManualDeterminat = true,
  boundaryConditions = { 'rollers' },
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local s = fem.init('soil', 'solver', {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0,
    loadMaxIncrement = 1.0,
    tolerance = 1e-10,
    resetDisplacementToZero = true,
  })
  local mesh = modelData:mesh('column')
  local X = mesh:nodeCoordAccessor()
  local function expected(c)
    local cell = mesh:cell(c)
    local y = 0
    for k = 1, 4 do y = y + X:value(cell:nodeIndex(k))(2) / 4 end
    local syy = -gamma * (H - y)
    return { K0 * syy, syy, K0 * syy, 0.0 }
  end
  local scale = gamma * H
  if not fem.geostatic(s) then error('The geostatic step failed') end
  local err = Checks.max(Checks.gaussError(mesh, 'S', expected, scale),
                         Checks.nodeError(mesh, 'u', function() return { 0.0, 0.0 } end, 1.0))
  logMsg('info', string.format('geostatic: sigma_yy at the base cell %.4f kPa (closed form %.4f), error %.3e',
                               mesh:gaussAttributeAccessor('S'):value(mesh:cell(1), 1)(2), expected(1)[2], err))
  -- The weight stays balanced: a load step moves nothing.
  local _, converged = fem.step(s, 1)
  if not converged then error('The step after the geostatic one did not converge') end
  err = Checks.max(err, Checks.gaussError(mesh, 'S', expected, scale),
                   Checks.nodeError(mesh, 'u', function() return { 0.0, 0.0 } end, 1.0))
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/geostatic.xdmf', mesh, { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  fem.release(s)
  logMsg('info', string.format('largest error: %.3e', err))
  Checks.within(err, tolerance, 'The geostatic stress misses the closed form')
end
