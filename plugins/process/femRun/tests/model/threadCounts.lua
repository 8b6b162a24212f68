-- A column of n^3 hex8 cells on rollers (sides and base), a pressure on its
-- top, its interior nodes moved off the grid: solved with fem.solve and as
-- one static linear step on 1 to 15 assembly threads, 8 twice. Every run
-- must give the same bits of every displacement, and the top the
-- oedometric settlement p L / M, M = E (1 - nu) / ((1 + nu) (1 - 2 nu)).
-- threadCounts.cmake runs it and checks in the log that the workers of each
-- run on two threads or more filled elements side by side.

local n = 5
local E, nu, p = 2.0e4, 0.3, 100.0

Simulation{ name = 'threadCounts', options = { maxThreads = 15 } }
StateVar{ id = 'u', unit = 'm', dim = 3 }
PropertySet{
  id = 'mat', typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' } },
  values = { { id = 'soil', E = E, nu = nu } },
}

local function id(i, j, k) return 1 + i + (n + 1) * (j + (n + 1) * k) end
local nodes, xFaces, yFaces, base = {}, {}, {}, {}
for k = 0, n do
  for j = 0, n do
    for i = 0, n do
      local x, y, z = i / n, j / n, k / n
      if i > 0 and i < n and j > 0 and j < n and k > 0 and k < n then
        -- A uniform strain stays exact on a distorted mesh.
        x = x + 0.03 * math.sin(7 * i + 3 * j + k)
        y = y + 0.03 * math.sin(2 * i + 5 * j + 3 * k)
        z = z + 0.03 * math.sin(i + 2 * j + 9 * k)
      end
      nodes[#nodes + 1] = { x, y, z }
      if i == 0 or i == n then xFaces[#xFaces + 1] = id(i, j, k) end
      if j == 0 or j == n then yFaces[#yFaces + 1] = id(i, j, k) end
      if k == 0 then base[#base + 1] = id(i, j, k) end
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
  id = 'column', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'u' },
  nodeData = nodes, cellProperties = { 'mat' },
  cellData = { { cellType = 'hex8', cellGroup = 'all', mat = 1, cellList = cells } },
  nodeSetData = { { id = 'xFaces', nodeList = xFaces }, { id = 'yFaces', nodeList = yFaces },
                  { id = 'base', nodeList = base } },
  boundaryFaceData = { { id = 'top', cellList = top } },
}

local free = 1e20
BoundaryCondition{
  id = 'rollers', type = 'node displacements', mesh = 'column',
  properties = { { id = 'ux', defVal = free }, { id = 'uy', defVal = free }, { id = 'uz', defVal = free } },
  nodeValues = { { 'xFaces', 0 }, { 'yFaces', nil, 0 }, { 'base', nil, nil, 0 } },
}
BoundaryCondition{
  id = 'load', type = 'pressure load', mesh = 'column',
  properties = { { id = 'pl', unit = 'kPa' } },
  faceValues = { { 'top', p } },
}
NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }
PhysicalMethod{
  id = 'solid', typeName = 'SolidFemPhysics.3D', type = 'fem', mesh = 'column', materials = { 'elastic' },
  boundaryConditions = { 'rollers', 'load' },
}

function ProcessScript()
  local U = modelData:mesh('column'):nodeValueAccessor('u')
  -- Every displacement, to the last bit.
  local function field()
    local values = {}
    for node = 1, #nodes do
      local u = U:value(node)
      values[#values + 1] = string.format('%.17g %.17g %.17g', u(1), u(2), u(3))
    end
    return table.concat(values, '\n')
  end
  local M = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu))
  local expected = -p / M
  local paths = {
    solve = function(threads) fem.solve('solid', 'solver', { numThreads = threads }) end,
    step = function(threads)
      local s = fem.init('solid', 'solver', { type = 'static linear', stepsMax = 1, numThreads = threads })
      fem.step(s, 1)
      fem.release(s)
    end,
  }
  for _, name in ipairs({ 'solve', 'step' }) do
    local first
    for _, threads in ipairs({ 1, 2, 3, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 15 }) do
      logMsg('info', string.format('%s: %d threads asked', name, threads))
      paths[name](threads)
      local settlement = U:value(id(2, 3, n))(3)
      if math.abs(settlement - expected) > 1e-9 * math.abs(expected) then
        error(string.format('%s on %d threads: settlement %.10e m, expected %.10e m', name, threads, settlement, expected))
      end
      local now = field()
      first = first or now
      if now ~= first then
        error(string.format('%s on %d threads: the displacements differ from those on one thread', name, threads))
      end
    end
    logMsg('info', string.format('%s: settlement %.17g m on every thread count', name, U:value(id(2, 3, n))(3)))
  end
end
