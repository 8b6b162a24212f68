-- A statically indeterminate three-bar truss: a vertical bar of length H
-- and two bars inclined at alpha to it, hung from a ceiling and joined at a
-- free node that carries the load P. Compatibility gives the closed form
--   delta = P H / (E A (1 + 2 cos^3 alpha)),
-- the vertical bar carries P / (1 + 2 cos^3 alpha) and each inclined bar
-- P cos^2 alpha / (1 + 2 cos^3 alpha). The bars' forces, A times the axial
-- stress each element computes, must also hold the loaded node in
-- equilibrium: N_vertical + 2 N_inclined cos alpha = P, and no net horizontal
-- force. The run fails when the deflection, a force or the balance misses
-- by more than the tolerance.
--
--   orva -o <output folder> truss.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-10

local H = 2.0                  -- length of the vertical bar (m)
local alpha = math.rad(30)     -- angle of the inclined bars to the vertical
local E, A = 2.0e8, 1.0e-3     -- kPa, m2
local P = 100.0                -- kN, downwards

Simulation{
  name = 'truss',
  description = 'Three-bar truss against its closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'section',
  typeName = 'OrvaPropertySet.ps',
  properties = { { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'A', unit = 'm2' } },
  values = { { id = 'steel', E = E, nu = 0.0, A = A } },
}

-- Three supports on the ceiling y = H, the loaded node at the origin.
local w = H * math.tan(alpha)
Mesh{
  id = 'truss',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = { { -w, H }, { 0.0, H }, { w, H }, { 0.0, 0.0 } },
  cellProperties = { 'section' },
  cellData = { { cellType = 'bar2', cellGroup = 'bars', section = 'steel',
                 cellList = { { 1, 4 }, { 2, 4 }, { 3, 4 } } } },
}

BoundaryCondition{
  id = 'ceiling',
  type = 'node displacements',
  mesh = 'truss',
  -- A component left at its default stays free; a given value is prescribed.
  properties = { { id = 'ux', unit = 'm', defVal = 1e20 }, { id = 'uy', unit = 'm', defVal = 1e20 } },
  nodeValues = { { 1, 0.0, 0.0 }, { 2, 0.0, 0.0 }, { 3, 0.0, 0.0 } },
}

BoundaryCondition{
  id = 'load',
  type = 'node concentrated forces',
  mesh = 'truss',
  properties = { { id = 'f', unit = 'kN', dim = 2 } },
  nodeValues = { { 4, { 0.0, -P } } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'bars',
  typeName = 'SolidFemPhysics.Bar',
  type = 'fem',
  mesh = 'truss',
  materials = { 'elastic' },
  boundaryConditions = { 'ceiling', 'load' },
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve('bars', 'solver')
  local mesh = modelData:mesh('truss')
  local u = mesh:nodeValueAccessor('u'):value(4)
  local c3 = math.cos(alpha) ^ 3
  local delta = P * H / (E * A * (1 + 2 * c3))
  local err = Checks.max(math.abs(u(2) + delta) / delta, math.abs(u(1)) / delta)
  -- Bar forces (tension positive) from the elements' stresses, and the
  -- balance of the loaded node: each bar pulls it towards its support.
  local S = mesh:gaussAttributeAccessor('S')
  local X = mesh:nodeCoordAccessor()
  local expected = { P * math.cos(alpha) ^ 2 / (1 + 2 * c3), P / (1 + 2 * c3), P * math.cos(alpha) ^ 2 / (1 + 2 * c3) }
  local fx, fy = 0, -P
  for c = 1, 3 do
    local N = A * S:value(mesh:cell(c), 1)(1)
    local support, loaded = X:value(c), X:value(4)
    local dx, dy = support(1) - loaded(1), support(2) - loaded(2)
    local L = math.sqrt(dx * dx + dy * dy)
    fx, fy = fx + N * dx / L, fy + N * dy / L
    err = Checks.max(err, math.abs(N - expected[c]) / P)
    logMsg('info', string.format('bar %d: force %.6f kN (closed form %.6f)', c, N, expected[c]))
  end
  err = Checks.max(err, math.abs(fx) / P, math.abs(fy) / P)
  logMsg('info', string.format('deflection %.6e m (closed form %.6e), relative error %.3e', -u(2), delta, err))
  -- The results to open in ParaView (the Gauss values interpolated to the nodes).
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/truss.xdmf', modelData:mesh('truss'), { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  Checks.within(err, tolerance, 'The truss misses the closed form')
end
