-- Comparisons of two numbers within a relative tolerance (default 1e-8) or
-- an absolute one (default 1e-12).
local abs, max = math.abs, math.max

function equal(a, b, relTol, absTol)
  relTol = relTol or 1.0e-8
  absTol = absTol or 1.0e-12
  local d = abs(a - b)
  if d < absTol then
    return true
  end
  return d <= relTol * max(abs(a), abs(b))
end

function nequal(a, b, relTol, absTol) return not equal(a, b, relTol, absTol) end
function lt(a, b, relTol, absTol) return a < b and not equal(a, b, relTol, absTol) end
function lte(a, b, relTol, absTol) return a < b or equal(a, b, relTol, absTol) end
function gt(a, b, relTol, absTol) return a > b and not equal(a, b, relTol, absTol) end
function gte(a, b, relTol, absTol) return a > b or equal(a, b, relTol, absTol) end
