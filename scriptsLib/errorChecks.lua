-- Checks of a solution against its closed form: the largest error of the
-- node values and of the Gauss-point values, and the failure of a run whose
-- error reaches its tolerance. The closed form and the tolerance stay with
-- the model.
--
--   local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))

local Checks = {}

-- The largest of the values, as math.max, except that a NaN among them is
-- the result: math.max drops a NaN that is not its first argument, and an
-- error that is not a number must fail the check, not vanish from it.
function Checks.max(...)
  local m = -math.huge
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    if v ~= v then return v end
    if v > m then m = v end
  end
  return m
end

-- The largest |v(k) - e[k]| / scale over the mesh's nodes, v the value of
-- state variable `name` at a node, e = expected(x) at its coordinates; the
-- components k are those e gives.
function Checks.nodeError(mesh, name, expected, scale)
  local V = mesh:nodeValueAccessor(name)
  if not V then error(string.format("errorChecks: the mesh has no state variable '%s'.", tostring(name)), 2) end
  local X = mesh:nodeCoordAccessor()
  local err = 0
  for n = 1, mesh:numNodes() do
    local v = V:value(n)
    for k, e in pairs(expected(X:value(n))) do
      err = Checks.max(err, math.abs(v(k) - e) / scale)
    end
  end
  return err
end

-- The largest |s(k) - e[k]| / scale over the Gauss points of the cells
-- (a list of cell indices, all the mesh's when nil), s the value of Gauss
-- attribute `name`; e is `expected`, or expected(c) for cell index c when a
-- function, and gives the components k to compare.
function Checks.gaussError(mesh, name, expected, scale, cells)
  local S = mesh:gaussAttributeAccessor(name)
  if not S then error(string.format("errorChecks: the mesh has no Gauss attribute '%s'.", tostring(name)), 2) end
  local err = 0
  local function check(c)
    local cell = mesh:cell(c)
    local e = type(expected) == 'function' and expected(c) or expected
    for ip = 1, S:numPoints(cell) do
      local s = S:value(cell, ip)
      for k, v in pairs(e) do
        err = Checks.max(err, math.abs(s(k) - v) / scale)
      end
    end
  end
  if cells then
    for _, c in ipairs(cells) do check(c) end
  else
    for c = 1, mesh:numCells() do check(c) end
  end
  return err
end

-- Fails the run unless err < tolerance, with "<what> by <err> (tolerance
-- <tolerance>)".
function Checks.within(err, tolerance, what)
  if not (err < tolerance) then
    error(string.format('%s by %.3e (tolerance %.1e)', what, err, tolerance), 2)
  end
end

return Checks
