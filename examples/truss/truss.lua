-- A statically indeterminate three-bar truss: a vertical bar of length H
-- and two bars inclined at alpha to it, hung from a ceiling and joined at a
-- free node that carries the load P. Compatibility gives the closed form
--   delta = P H / (E A (1 + 2 cos^3 alpha)),
-- the vertical bar carries P / (1 + 2 cos^3 alpha) and each inclined bar
-- P cos^2 alpha / (1 + 2 cos^3 alpha). The run fails when the deflection of
-- the loaded node misses it by more than the tolerance.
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
  local u = modelData:mesh('truss'):nodeValueAccessor('u'):value(4)
  local c3 = math.cos(alpha) ^ 3
  local delta = P * H / (E * A * (1 + 2 * c3))
  -- The vertical bar's force from its own elongation, E A / H times -u_y.
  local force = -E * A / H * u(2)
  local err = Checks.max(math.abs(u(2) + delta) / delta, math.abs(u(1)) / delta,
                       math.abs(force - P / (1 + 2 * c3)) / P)
  logMsg('info', string.format('deflection %.6e m (closed form %.6e), relative error %.3e', -u(2), delta, err))
  Checks.within(err, tolerance, 'The truss misses the closed form')
end
