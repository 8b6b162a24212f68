-- Two solid physics on two cell groups of one mesh, each stepped by its own
-- second nonlinear solver: a left and a right von Mises hex8 cell (their
-- own nodes; symmetry on their faces x = x0, y = 0 and z = 0), each pressed
-- down at two of its top nodes. Both physics write the same Gauss values
-- (S, the plastic strain, ...). The run mesh takes, between the elastic
-- steps of the left block, a step that pushes it past yield and does not
-- converge in the two iterations allowed (elastic steps converge at their
-- prediction), so it is taken back, its prescribed values too; the right
-- solver steps before the left one takes its step again. The reference
-- mesh, a copy, runs the same steps without the rejected one. The right
-- solver's acceptance must leave the left cell's history where its own
-- solver put it: at the end the stresses of both blocks are those of the
-- reference, to 1e-9 of the yield stress.
--
--   orva -o <folder> groupedBlocks.lua

local H = 1.0          -- cell edge (m)
local Sy0 = 10.0
local pushes = { 2e-4, 4e-4, 6e-4 }   -- settlement of the elastic steps (m)
local rejected = 5e-3                  -- past yield
local tolerance = 1e-9 * Sy0

Simulation{ name = 'groupedBlocks', options = { maxThreads = 1 } }

StateVar{ id = 'u', unit = 'm', dim = 3 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'Sy0', unit = 'kPa' }, { id = 'K', unit = 'kPa' } },
  values = { { id = 'steel', E = 1.0e4, nu = 0.3, Sy0 = Sy0, K = 100.0 } },
}

-- The nodes of one cell at x0, numbered from first.
local function cube(x0)
  return { { x0, 0, 0 }, { x0 + H, 0, 0 }, { x0 + H, H, 0 }, { x0, H, 0 },
           { x0, 0, H }, { x0 + H, 0, H }, { x0 + H, H, H }, { x0, H, H } }
end
local function shifted(list, by)
  local out = {}
  for i, n in ipairs(list) do out[i] = n + by end
  return out
end

local copies = { 'run', 'ref' }
local sides = { left = 0, right = 8 }
for _, c in ipairs(copies) do
  local nodes = cube(0)
  for _, n in ipairs(cube(2 * H)) do nodes[#nodes + 1] = n end
  local sets = {}
  for side, first in pairs(sides) do
    sets[#sets + 1] = { id = side .. 'Top', nodeList = shifted({ 5, 6 }, first) }
    sets[#sets + 1] = { id = side .. 'West', nodeList = shifted({ 1, 4, 5, 8 }, first) }
    sets[#sets + 1] = { id = side .. 'South', nodeList = shifted({ 1, 2, 5, 6 }, first) }
    sets[#sets + 1] = { id = side .. 'Bottom', nodeList = shifted({ 1, 2, 3, 4 }, first) }
  end
  Mesh{
    id = c, typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'u' },
    nodeData = nodes, cellProperties = { 'mat' },
    cellData = {
      { cellType = 'hex8', cellGroup = 'left', mat = 1, cellList = { { 1, 2, 3, 4, 5, 6, 7, 8 } } },
      { cellType = 'hex8', cellGroup = 'right', mat = 1, cellList = { { 9, 10, 11, 12, 13, 14, 15, 16 } } },
    },
    nodeSetData = sets,
  }
  for side in pairs(sides) do
    -- Row 1 holds the pressed nodes; a component at its default stays free.
    BoundaryCondition{
      id = side .. c, type = 'node displacements', mesh = c,
      properties = { { id = 'ux', defVal = 1e20 }, { id = 'uy', defVal = 1e20 }, { id = 'uz', defVal = 1e20 } },
      nodeValues = { { side .. 'Top', nil, nil, 0 }, { side .. 'West', 0 }, { side .. 'South', nil, 0 },
                     { side .. 'Bottom', nil, nil, 0 } },
    }
    PhysicalMethod{
      id = side .. c, typeName = 'SolidFemPhysics.3D', type = 'fem', mesh = c, elementGroups = { side },
      materials = { 'vonMises' }, boundaryConditions = { side .. c },
    }
  end
end

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

function ProcessScript()
  local solvers, tops, S, cells = {}, {}, {}, {}
  for _, c in ipairs(copies) do
    local mesh = modelData:mesh(c)
    S[c] = mesh:gaussAttributeAccessor('S')
    cells[c] = { left = mesh:cell(1), right = mesh:cell(2) }
    solvers[c], tops[c] = {}, {}
    for side in pairs(sides) do
      -- Elastic steps are in equilibrium at their prediction; a plastic one iterates.
      solvers[c][side] = fem.solverInit(side .. c, 'solver', {
        incrementsStrategy = 'load control', iterationsStrategy = 'load control', loadPredictorIncrement = 1,
        loadMaxIncrement = 0, iterationsMax = 2, attemptsMax = 1, tolerance = 1e-10,
        resultAttributePrefix = 'fem' .. side .. c })
      tops[c][side] = modelData:boundaryCondition(side .. c):propertyAccessor('uz')
    end
  end
  local function step(c, side, n, settlement)
    tops[c][side]:setValue(1, -settlement)
    fem.update(solvers[c][side])
    return fem.solverStep(solvers[c][side], n)
  end
  for n, settlement in ipairs(pushes) do
    for _, c in ipairs(copies) do
      if c == 'run' and n == 2 then
        if pcall(step, c, 'left', n, rejected) then error('The step past yield converged') end
      end
      step(c, 'right', n, settlement)
      step(c, 'left', n, settlement)
    end
  end
  local err = 0
  for side, cell in pairs(cells.run) do
    for point = 1, S.run:numPoints(cell) do
      local a, b = S.run:value(cell, point), S.ref:value(cells.ref[side], point)
      for k = 1, 6 do err = math.max(err, math.abs(a(k) - b(k))) end
    end
  end
  logMsg('info', string.format('largest stress difference %.3e kPa', err))
  if not (err < tolerance) then
    error(string.format('The blocks miss the reference stresses by %.3e kPa (tolerance %.1e)', err, tolerance))
  end
end
