-- Timed end-to-end run (not a test): a 1 m cube of n^3 hex8 cells in 3D
-- elasticity, its base fixed, a uniform pressure on the top face.
--
--   orva -o <folder> -u "{n = 20}" cubePressure.lua     (27,783 dofs)
--   orva -o <folder> -u "{n = 40}" cubePressure.lua     (206,763 dofs)
--
-- The log's timer lines give loading, assembly and solve; -u "{threads = 8}"
-- sets the worker threads, "{mode = 'vectorLayout'}" the solver's matrix
-- build mode and "{ordering = 'colamd'}" its column ordering;
-- "{path = 'step'}" solves it as one static linear step (the stepping
-- solvers, which keep fixed dofs as unit rows) and "{fixed = 'sides'}"
-- fixes the four sides as well as the base.

local params = userParams or {}
local n = params.n or 20

-- Without threads the worker threads are the default ones.
Simulation{ name = 'cubePressure', options = { maxThreads = params.threads } }

StateVar{ id = 'u', unit = 'm', dim = 3 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' } },
  values = { { id = 'soil', E = 2.0e4, nu = 0.3 } },
}

local function id(i, j, k) return 1 + i + (n + 1) * (j + (n + 1) * k) end
local nodes, base = {}, {}
for k = 0, n do
  for j = 0, n do
    for i = 0, n do
      nodes[#nodes + 1] = { i / n, j / n, k / n }
      local side = i == 0 or i == n or j == 0 or j == n
      if k == 0 or (params.fixed == 'sides' and side) then base[#base + 1] = id(i, j, k) end
    end
  end
end
local cells, top = {}, {}
for k = 0, n - 1 do
  for j = 0, n - 1 do
    for i = 0, n - 1 do
      cells[#cells + 1] = { id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                            id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1) }
      if k == n - 1 then top[#top + 1] = { #cells, 6 } end
    end
  end
end

Mesh{
  id = 'cube', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'u' },
  nodeData = nodes, cellProperties = { 'mat' },
  cellData = { { cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = cells } },
  nodeSetData = { { id = 'base', nodeList = base } },
  boundaryFaceData = { { id = 'top', cellList = top } },
}

-- A component at its default stays free: the default is not 0.
BoundaryCondition{
  id = 'fixed', type = 'node displacements', mesh = 'cube',
  properties = { { id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 } },
  nodeValues = { { 'base', 0, 0, 0 } },
}
BoundaryCondition{
  id = 'load', type = 'pressure load', mesh = 'cube',
  properties = { { id = 'pl', unit = 'kPa' } },
  faceValues = { { 'top', 100 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns', matrixBuildMode = params.mode, ordering = params.ordering }

PhysicalMethod{
  id = 'solid', typeName = 'SolidFemPhysics.3D', type = 'fem', mesh = 'cube', materials = { 'elastic' },
  boundaryConditions = { 'fixed', 'load' },
}

function ProcessScript()
  if params.path == 'step' then
    -- A static linear step applies (run count / stepsMax) of the load, and
    -- stepsMax defaults to 100: one step of the whole load needs stepsMax 1.
    local s = fem.init('solid', 'solver', { type = 'static linear', stepsMax = 1 })
    fem.step(s, 1)
    fem.release(s)
  else
    fem.solve('solid', 'solver')
  end
  local mesh = modelData:mesh('cube')
  local U = mesh:nodeValueAccessor('u')
  logMsg('info', string.format('top centre settlement: %.6e m', U:value(id(math.floor(n / 2), math.floor(n / 2), n))(3)))
end
