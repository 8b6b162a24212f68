-- The check helpers against hand values: the largest error, a NaN that must
-- not vanish from it, and the failure of a run whose error is not a number.

Simulation{ name = 'errorChecks', options = { maxThreads = 1 } }

StateVar{ id = 'u', description = 'A vector', dim = 2 }

Mesh{ id = 'm', typeName = 'OrvaMesh.nodes', coordinateDim = 2, stateVars = { 'u' },
      nodeData = { { 0, 0 }, { 1, 0 }, { 2, 0 } } }

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local function isNaN(v) return v ~= v end
  assert(Checks.max(3, 1, 2) == 3, 'largest of 3, 1, 2')
  assert(Checks.max(-1) == -1, 'one value')
  assert(isNaN(Checks.max(1, 0 / 0, 2)), 'a NaN after the first value is the result')
  assert(isNaN(Checks.max(0 / 0, 1)), 'a NaN first is the result')

  local mesh = modelData:mesh('m')
  local U = mesh:nodeValueAccessor('u')
  for n = 1, 3 do U:setValue(n, 1, 2 * (n - 1)) end
  -- u = 2x against x: errors 0, 1, 2 over a scale of 2.
  local err = Checks.nodeError(mesh, 'u', function(x) return { x(1) } end, 2)
  assert(math.abs(err - 1) < 1e-15, 'node error ' .. err)
  U:setValue(3, 2, 0 / 0)
  -- A NaN in a component the check compares, at the last node.
  assert(isNaN(Checks.nodeError(mesh, 'u', function(x) return { x(1), 0 } end, 2)), 'a NaN node value')

  assert(not pcall(Checks.within, 0 / 0, 1, 'NaN'), 'a NaN error fails the check')
  assert(not pcall(Checks.within, 1, 1, 'equal'), 'an error equal to the tolerance fails')
  assert(pcall(Checks.within, 0.5, 1, 'below'), 'an error below the tolerance passes')
  logMsg('info', 'errorChecks: all checks passed')
end
