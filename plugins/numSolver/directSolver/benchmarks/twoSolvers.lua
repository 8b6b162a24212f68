-- The cube of plugins/physics/solidFemPhysics/benchmarks/cubePressure.lua
-- solved by one or by two NumericalSolvers one after the other, the
-- process's resident memory logged after each solve: what a one-shot
-- solve kept is given back before it returns, so a second solver costs
-- what the first did. Peak memory from /usr/bin/time -v:
--   orva -o <folder> -u "{n = 24, solvers = 2}" twoSolvers.lua

local here = debug.getinfo(1, 'S').source:match('^@(.*/)') or './'
dofile(here .. '../../../physics/solidFemPhysics/benchmarks/cubePressure.lua')
local solvers = (userParams or {}).solvers or 1

NumericalSolver{ id = 'second', typeName = 'DirectSolver.ns' }

local function residentMB()
  for line in io.lines('/proc/self/status') do
    local kB = line:match('^VmRSS:%s*(%d+)')
    if kB then return tonumber(kB) / 1024 end
  end
  return 0
end

local solveFirst = ProcessScript
function ProcessScript()
  solveFirst()
  logMsg('info', string.format('resident after the first solve: %.0f MB', residentMB()))
  if solvers > 1 then
    fem.solve('solid', 'second')
    logMsg('info', string.format('resident after the second solve: %.0f MB', residentMB()))
  end
end
