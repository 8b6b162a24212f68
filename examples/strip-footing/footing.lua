-- A rigid smooth strip footing of width B = 2 b on a weightless Tresca soil
-- of cohesion c, pushed down to its limit load. Tresca in plane strain is
-- von Mises ("vonMises" without hardening) with the yield stress
-- sigma_y = sqrt(3) c, and Prandtl's limit pressure is q = (2 + pi) c.
--
-- By symmetry half of the soil is meshed, x >= 0 beside the footing's axis,
-- with quad8 cells graded towards the footing's edge at x = b and read with
-- the 2 x 2 Gauss rule. The footing nodes (the top surface for x <= b) are
-- pushed down by a prescribed settlement, step by step, and stay free to
-- slide sideways (a smooth footing); the axis and the far side are on
-- rollers, the base is fixed. The pressure is the sum of the reactions of
-- the footing nodes over b. The run fails when the last pressure, on the
-- plateau, misses (2 + pi) c by more than the tolerance (relative).
--
-- Every step is a line of the load-settlement curve footing_curve.txt
-- (settlement / B, pressure / c) in the output folder; footing.xdmf holds
-- the last displacements, stresses and plastic strains.
--
--   orva -o <output folder> footing.lua                            (fem.init / fem.step)
--   orva -o <output folder> -u "{solver = 'second'}" footing.lua   (fem.solverInit / fem.solverStep)
--   orva -o <output folder> -u "{criterion = 'displacement'}" footing.lua

local params = userParams or {}
local solver = params.solver or 'first'
local criterion = params.criterion or 'load'
local tolerance = params.tolerance or 0.05

local c = 10.0                       -- cohesion (kPa)
local E, nu = 1.0e4, 0.3             -- kPa, -
local b = 1.0                        -- half-width of the footing (m)
local settlement, steps = 0.06, 30   -- final settlement (m) and its steps
local prandtl = (2 + math.pi) * c

Simulation{
  name = 'footing',
  description = 'Rigid smooth strip footing on Tresca soil against the Prandtl limit load',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' }, { id = 'Sy0', unit = 'kPa' },
    { id = 'K', unit = 'kPa' },
  },
  values = { { id = 'clay', E = E, nu = nu, h = 1.0, Sy0 = math.sqrt(3) * c, K = 0.0 } },
}

-- Cell edges: fine at the footing's edge, coarser away from it; the soil
-- reaches 5 b beside and below the footing.
local xs = { 0.0, 0.3, 0.55, 0.75, 0.9, 1.0, 1.1, 1.25, 1.45, 1.75, 2.2, 3.0, 4.0, 5.0 }
local ys = { 0.0, -0.1, -0.25, -0.45, -0.7, -1.0, -1.4, -2.0, -3.0, -4.0, -5.0 }
local nx, ny = #xs - 1, #ys - 1

-- Nodes on the (2 nx + 1) x (2 ny + 1) grid of corners and mid-sides, less
-- the cell centres.
local nodes, number = {}, {}
local axis, side, base, footing = {}, {}, {}, {}
for j = 0, 2 * ny do
  for i = 0, 2 * nx do
    if i % 2 == 0 or j % 2 == 0 then
      local x = i % 2 == 0 and xs[i / 2 + 1] or 0.5 * (xs[(i - 1) / 2 + 1] + xs[(i + 1) / 2 + 1])
      local y = j % 2 == 0 and ys[j / 2 + 1] or 0.5 * (ys[(j - 1) / 2 + 1] + ys[(j + 1) / 2 + 1])
      nodes[#nodes + 1] = { x, y }
      number[i .. ',' .. j] = #nodes
      if i == 0 then axis[#axis + 1] = #nodes end
      if i == 2 * nx then side[#side + 1] = #nodes end
      if j == 2 * ny then base[#base + 1] = #nodes end
      if j == 0 and x <= b + 1e-9 then footing[#footing + 1] = #nodes end
    end
  end
end
local function node(i, j) return number[i .. ',' .. j] end

-- quad8: corners counter-clockwise, then the mid-side nodes.
local cells = {}
for j = 0, ny - 1 do
  for i = 0, nx - 1 do
    local x0, x1, y0, y1 = 2 * i, 2 * i + 2, 2 * j + 2, 2 * j
    cells[#cells + 1] = {
      node(x0, y0), node(x1, y0), node(x1, y1), node(x0, y1),
      node(x0 + 1, y0), node(x1, y0 - 1), node(x0 + 1, y1), node(x0, y0 - 1),
    }
  end
end

Mesh{
  id = 'soil',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad8', cellGroup = 'soil', mat = 'clay', cellList = cells } },
  nodeSetData = {
    { id = 'axis', nodeList = axis }, { id = 'side', nodeList = side }, { id = 'base', nodeList = base },
    { id = 'footing', nodeList = footing },
  },
  -- Reduced integration: the plastic flow keeps the volume, which the
  -- 3 x 3 rule stiffens (it levels off at 5.335 c on this mesh).
  elementRules = { { quad8 = 'g2' } },
}

-- A component left out stays free. The footing's settlement (the last
-- line) is moved by the script step by step.
local free = 1e20
BoundaryCondition{
  id = 'supports',
  type = 'node displacements',
  mesh = 'soil',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  nodeValues = { { 'axis', 0.0 }, { 'side', 0.0 }, { 'base', 0.0, 0.0 }, { 'footing', nil, 0.0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'soil',
  typeName = 'SolidFemPhysics.PlaneStrain',
  type = 'fem',
  mesh = 'soil',
  materials = { 'vonMises' },
  boundaryConditions = { 'supports' },
  reactionForceMode = 'node',
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  -- The loads are held (there are none): only the settlement moves.
  local options = {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    convergenceCriterion = criterion,
    loadPredictorIncrement = 1.0,
    loadMaxIncrement = 0.0,
    iterationsMax = 30,
    tolerance = 1e-6,
  }
  local init, step = fem.init, fem.step
  if solver == 'second' then init, step = fem.solverInit, fem.solverStep end
  local s = init('soil', 'solver', options)
  local mesh = modelData:mesh('soil')
  local R = mesh:nodeValueAccessor('Rf')
  local supports = modelData:boundaryCondition('supports')
  local uy = supports:propertyAccessor('uy')
  local curve = io.open(translatePath('$OUTPUT/footing_curve.txt'), 'w')
  curve:write('# settlement / B, pressure / c\n0 0\n')
  local q = 0
  for n = 1, steps do
    local delta = settlement * n / steps
    uy:setValue(4, -delta)
    supports:reloadNodeBoundaryData(4)
    fem.update(s, 'fixedBcsChanged')
    local _, converged = step(s, n)
    -- The second solver raises its own error for a step it can not solve.
    if solver == 'first' and not converged then error(string.format('Step %d did not converge', n)) end
    local force = 0
    for _, k in ipairs(footing) do force = force + R:value(k)(2) end
    q = math.abs(force) / b
    curve:write(string.format('%.6g %.6g\n', delta / (2 * b), q / c))
    logMsg('info', string.format('%s solver, step %d: settlement %.4f m, pressure %.4f c', solver, n, delta, q / c))
  end
  curve:close()
  fem.release(s)

  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S', 'Ep' })
  results:save('$OUTPUT/footing.xdmf', mesh, { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  local err = math.abs(q - prandtl) / prandtl
  logMsg('info', string.format('limit pressure %.4f c, Prandtl %.4f c, relative error %.3e', q / c, prandtl / c, err))
  Checks.within(err, tolerance, 'The limit pressure misses the Prandtl pressure')
end
