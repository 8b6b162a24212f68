-- Timed run (not a test) of a nonlinear analysis for the direct solver's
-- kept analysis and factor: a 1 m cube of n^3 hex8 cells of von Mises soil
-- (no hardening), its base fixed, its top pressed down by a prescribed
-- displacement in ten steps of full Newton-Raphson, far into yield. With
-- the solver's trace on (orva -verbose) the log tells the factorisations
-- ("Cholesky factorisation of"), the analyses among them (those without
-- "analysis kept") and the solves by a kept factor; each step logs the
-- top's force to every digit.
--
--   orva -verbose -o <folder> -u "{n = 20}" plasticCube.lua   (27,783 dofs)
--   orva -verbose -o <folder> -u "{n = 30, threads = 8}" plasticCube.lua

local params = userParams or {}
local n = params.n or 20
local steps = params.steps or 10

Simulation{ name = 'plasticCube', options = { maxThreads = params.threads } }

StateVar{ id = 'u', unit = 'm', dim = 3 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'Sy0', unit = 'kPa' },
                 { id = 'K', unit = 'kPa' } },
  values = { { id = 'soil', E = 2.0e4, nu = 0.3, h = 1.0, Sy0 = 20.0, K = 0.0 } },
}

local function id(i, j, k) return 1 + i + (n + 1) * (j + (n + 1) * k) end
local nodes, base, top = {}, {}, {}
for k = 0, n do
  for j = 0, n do
    for i = 0, n do
      nodes[#nodes + 1] = { i / n, j / n, k / n }
      if k == 0 then base[#base + 1] = id(i, j, k) end
      if k == n then top[#top + 1] = id(i, j, k) end
    end
  end
end
local cells = {}
for k = 0, n - 1 do
  for j = 0, n - 1 do
    for i = 0, n - 1 do
      cells[#cells + 1] = { id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                            id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1) }
    end
  end
end

Mesh{
  id = 'cube', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'u' },
  nodeData = nodes, cellProperties = { 'mat' },
  cellData = { { cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = cells } },
  nodeSetData = { { id = 'base', nodeList = base }, { id = 'top', nodeList = top } },
}

-- A component at its default stays free; the top's uz (the last line) is
-- moved by the script.
local free = 1e20
BoundaryCondition{
  id = 'supports', type = 'node displacements', mesh = 'cube',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free },
                 { id = 'uz', unit = 'm', defVal = free } },
  nodeValues = { { 'base', 0, 0, 0 }, { 'top', nil, nil, 0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'solid', typeName = 'SolidFemPhysics.3D', type = 'fem', mesh = 'cube', materials = { 'vonMises' },
  boundaryConditions = { 'supports' }, reactionForceMode = 'node',
}

function ProcessScript()
  local s = fem.init('solid', 'solver', {
    type = 'static nonlinear', incrementsStrategy = 'load control', iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full', loadPredictorIncrement = 1.0, loadMaxIncrement = 0.0, iterationsMax = 30,
    tolerance = 1e-6,
  })
  local supports = modelData:boundaryCondition('supports')
  local uz = supports:propertyAccessor('uz')
  local R = modelData:mesh('cube'):nodeValueAccessor('Rf')
  -- The yield strain is 1e-3: 1 % compression is ten times it.
  for step = 1, steps do
    uz:setValue(2, -0.01 * step / steps)
    supports:reloadNodeBoundaryData(2)
    fem.update(s, 'fixedBcsChanged')
    local _, converged = fem.step(s, step)
    if not converged then error(string.format('Step %d did not converge', step)) end
    -- The top's force, every digit: runs of other builds or threads compare by it.
    local force = 0
    for _, k in ipairs(top) do force = force + R:value(k)(3) end
    logMsg('info', string.format('step %d: top force %.17g kN', step, force))
  end
  fem.release(s)
end
