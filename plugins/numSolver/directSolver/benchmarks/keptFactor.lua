-- Timed run (not a test) of what a kept factor saves where the system does
-- not change: the elastic cube of
-- plugins/physics/solidFemPhysics/benchmarks/cubePressure.lua solved five
-- times by fem.solve ("{run = 'solves'}"), or in four load steps of 0.25
-- by full Newton-Raphson ("{run = 'newton'}", the first nonlinear solver;
-- "{run = 'second'}" the second, fem.solverInit). With the solver's trace
-- on the log counts the factorisations ("Cholesky factorisation of") and
-- the solves by the kept factor:
--   orva -verbose -o <folder> -u "{n = 20, run = 'newton'}" keptFactor.lua

local here = debug.getinfo(1, 'S').source:match('^@(.*/)') or './'
dofile(here .. '../../../physics/solidFemPhysics/benchmarks/cubePressure.lua')
local run = (userParams or {}).run or 'solves'

local solveOnce = ProcessScript
function ProcessScript()
  if run == 'solves' then
    for _ = 1, 5 do solveOnce() end
    return
  end
  local options = {
    type = 'static nonlinear', incrementsStrategy = 'load control', iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full', loadPredictorIncrement = 0.25, loadMaxIncrement = 0.25, iterationsMax = 10,
    tolerance = 1e-8,
  }
  local s = run == 'second' and fem.solverInit('solid', 'solver', options) or fem.init('solid', 'solver', options)
  local step = run == 'second' and fem.solverStep or fem.step
  for k = 1, 4 do step(s, k) end
  fem.release(s)
end
