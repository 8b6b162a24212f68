-- Harmless stand-ins for the simulator's environment, and a dofile that
-- expands path macros and records every file it loads.

OrvaLoadedFiles = {}

local resourceDofile = dofile
function dofile(file)
  local outer = OrvaCurrentFile
  local path = _translateDofilePath_(file)
  OrvaCurrentFile = path
  if type(OrvaLoadedFiles) == 'table' then table.insert(OrvaLoadedFiles, path) end
  local results = table.pack(resourceDofile(path))
  OrvaCurrentFile = outer
  return table.unpack(results, 1, results.n)
end

threadId = 0

local constantsMeta = {}
constantsMeta.__index = function() return setmetatable({}, constantsMeta) end
constants = setmetatable({}, constantsMeta)

options = {}

function logMsg() end
function logMemory() end
function warn() end
function checkForCancelation() end
function convert(a) return a end
function checkUnit() return true end

function equal(a, b, relTol, absTol)
  relTol = relTol or 1.0e-8
  absTol = absTol or 1.0e-12
  local diff = math.abs(a - b)
  if diff < absTol then return true end
  return diff <= relTol * math.max(math.abs(a), math.abs(b))
end
function nequal(a, b, relTol, absTol) return not equal(a, b, relTol, absTol) end
function lt(a, b, relTol, absTol) return a < b and not equal(a, b, relTol, absTol) end
function lte(a, b, relTol, absTol) return a < b or equal(a, b, relTol, absTol) end
function gt(a, b, relTol, absTol) return a > b and not equal(a, b, relTol, absTol) end
function gte(a, b, relTol, absTol) return a > b or equal(a, b, relTol, absTol) end

function tr(str) return str end

local function same(s) return s end
string.arg, string.int, string.num, string.str, string.strs = same, same, same, same, same
