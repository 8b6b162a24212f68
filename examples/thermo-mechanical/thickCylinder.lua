-- A thick-walled cylinder with a hot bore, in plane strain: displacements
-- and temperature solved in one system ("TmCoupledFemPhysics.TMPlaneStrain")
-- on a quarter of the ring a <= r <= b of quad8 cells whose mid-side nodes
-- lie on the arcs. "isoParametric" false puts the temperature on the cells'
-- vertices only, linear over each cell, under quadratic displacements: the
-- pair that carries thermal stress along curved boundaries.
--
-- The bore is held dT_a above the reference temperature, the outer surface
-- at it; both surfaces are free. Steady conduction gives the logarithmic
-- profile dT = dT_a ln(b / r) / ln(b / a), and the hoop stress of the
-- thermo-elastic cylinder (plane strain, Timoshenko and Goodier) is
--
--   sigma_t = K (1 - ln(b / r) - a^2 / (b^2 - a^2) (1 + b^2 / r^2) ln(b / a)),
--   K = E alpha dT_a / (2 (1 - nu) ln(b / a)),
--
-- compressive at the bore, tensile at the outer surface. The script
-- compares the temperature at every node and the hoop stress on both arcs
-- with them and fails the run when the larger relative error reaches the
-- tolerance.
--
--   orva -o <output folder> thickCylinder.lua
--   orva -o <output folder> -u "{refine = 2, tolerance = 1e-3}" thickCylinder.lua
--   orva -o <output folder> -u "{refine = 18, threads = 8}" thickCylinder.lua
--     20736 cells assembled on 8 worker threads (the log's timer lines)

local params = userParams or {}
local refine = params.refine or 1
local tolerance = params.tolerance or 5e-3

local a, b = 1.0, 2.0                       -- inner and outer radius (m)
local E, nu, alpha = 2e8, 0.3, 1.2e-5       -- kPa, -, 1/K
local T0, dTa = 20.0, 100.0                 -- reference temperature, bore excess (K)
local nr, nt = 8 * refine, 8 * refine
local threads = params.threads or 1

Simulation{
  name = 'thickCylinder',
  description = 'Thick cylinder with a hot bore against the thermo-elastic closed form',
  options = { maxThreads = threads },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }
StateVar{ id = 'T', description = 'Temperature', unit = 'K' }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'alpha', unit = '1/K' },
                 { id = 'k', unit = 'W/(m.K)' }, { id = 'h', unit = 'm' } },
  values = { { id = 'steel', E = E, nu = nu, alpha = alpha, k = 50.0, h = 1.0 } },
}

-- Nodes on a (2 nr + 1) x (2 nt + 1) grid of radius and angle, less the
-- centres of the cells (quad8 has none). Temperatures are prescribed on the
-- arcs' vertices, the nodes that carry one.
local nodes, number = {}, {}
local xZero, yZero, bore, outer, hot, cold = {}, {}, {}, {}, {}, {}
for j = 0, 2 * nt do
  for i = 0, 2 * nr do
    if i % 2 == 0 or j % 2 == 0 then
      local r = a + (b - a) * i / (2 * nr)
      local t = 0.5 * math.pi * j / (2 * nt)
      nodes[#nodes + 1] = { r * math.cos(t), r * math.sin(t) }
      number[i .. ',' .. j] = #nodes
      if j == 2 * nt then xZero[#xZero + 1] = #nodes end
      if j == 0 then yZero[#yZero + 1] = #nodes end
      if i == 0 then bore[#bore + 1] = #nodes end
      if i == 2 * nr then outer[#outer + 1] = #nodes end
      if i == 0 and j % 2 == 0 then hot[#hot + 1] = #nodes end
      if i == 2 * nr and j % 2 == 0 then cold[#cold + 1] = #nodes end
    end
  end
end
local function node(i, j) return number[i .. ',' .. j] end

-- quad8: corners counter-clockwise, then the mid-side nodes of edges 1-2,
-- 2-3, 3-4, 4-1.
local cells = {}
for j = 0, nt - 1 do
  for i = 0, nr - 1 do
    local r0, r1, t0, t1 = 2 * i, 2 * i + 2, 2 * j, 2 * j + 2
    cells[#cells + 1] = {
      node(r0, t0), node(r1, t0), node(r1, t1), node(r0, t1),
      node(r0 + 1, t0), node(r1, t0 + 1), node(r0 + 1, t1), node(r0, t0 + 1),
    }
  end
end

Mesh{
  id = 'ring',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u', 'T' },
  nodeData = nodes,
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad8', cellGroup = 'ring', mat = 'steel', cellList = cells } },
  nodeSetData = { { id = 'xZero', nodeList = xZero }, { id = 'yZero', nodeList = yZero },
                  { id = 'hot', nodeList = hot }, { id = 'cold', nodeList = cold } },
}

BoundaryCondition{
  id = 'temperatures',
  type = 'node temperature',
  mesh = 'ring',
  properties = { { id = 'T', unit = 'K' } },
  nodeValues = { { 'hot', T0 + dTa }, { 'cold', T0 } },
}

-- The cut faces on symmetry planes; a component left out stays free.
BoundaryCondition{
  id = 'symmetry',
  type = 'node displacements',
  mesh = 'ring',
  properties = { { id = 'ux', unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 } },
  nodeValues = { { 'xZero', 0.0 }, { 'yZero', nil, 0.0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'tm',
  typeName = 'TmCoupledFemPhysics.TMPlaneStrain',
  type = 'fem',
  mesh = 'ring',
  materials = 'elastic',
  referenceT = T0,
  isoParametric = false,
  stressMode = 'node',
  boundaryConditions = { 'temperatures', 'symmetry' },
}

local L = math.log(b / a)
local K = E * alpha * dTa / (2 * (1 - nu) * L)
local function temperature(r) return T0 + dTa * math.log(b / r) / L end
local function hoopStress(r)
  return K * (1 - math.log(b / r) - a * a / (b * b - a * a) * (1 + b * b / (r * r)) * L)
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve('tm', 'solver')
  local mesh = modelData:mesh('ring')
  local T, S, X = mesh:nodeValueAccessor('T'), mesh:nodeValueAccessor('S'), mesh:nodeCoordAccessor()
  local radius = function(n) local x = X:value(n) return math.sqrt(x(1) ^ 2 + x(2) ^ 2), x end
  local errT = 0
  for n = 1, mesh:numNodes() do
    errT = Checks.max(errT, math.abs(T:value(n) - temperature(radius(n))) / dTa)
  end
  -- sigma_t = s_xx sin^2 + s_yy cos^2 - 2 s_xy sin cos at each node of the arcs.
  local scale, errS = math.abs(hoopStress(a)), 0
  for _, arc in ipairs({ bore, outer }) do
    for _, n in ipairs(arc) do
      local r, x = radius(n)
      local c, s, v = x(1) / r, x(2) / r, S:value(n)
      local hoop = v(1) * s * s + v(2) * c * c - 2 * v(4) * s * c
      errS = Checks.max(errS, math.abs(hoop - hoopStress(r)) / scale)
    end
  end
  logMsg('info', string.format('hoop stress at the bore %.1f kPa (closed form %.1f), outside %.1f (%.1f)',
                               S:value(bore[1])(2), hoopStress(a), S:value(outer[1])(2), hoopStress(b)))
  logMsg('info', string.format('largest relative error: temperature %.2e, hoop stress %.2e', errT, errS))
  evalResults()

  local results = FileIO('xdmf')
  results:setNodeData({ 'u', 'T', 'S' })
  results:save('$OUTPUT/thickCylinder.xdmf', mesh)
  Checks.within(Checks.max(errT, errS), tolerance, 'The cylinder misses the thermo-elastic closed form')
end
