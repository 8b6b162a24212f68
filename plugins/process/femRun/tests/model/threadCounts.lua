-- A column of n^3 hex8 cells on rollers (sides and base), a pressure on its
-- top, its interior nodes moved off the grid: solved with fem.solve and as
-- one static linear step on 1 to 15 assembly threads, 8 twice. Every run
-- must give the same bits of every displacement, and the top the
-- oedometric settlement p L / M, M = E (1 - nu) / ((1 + nu) (1 - 2 nu)).
-- threadCounts.cmake runs it and checks in the log that the workers of each
-- run on two threads or more filled elements side by side.

local n = 5
local E, nu, p = 2.0e4, 0.3, 100.0

Simulation{ name = 'threadCounts', options = { maxThreads = 15 } }
StateVar{ id = 'u', unit = 'm', dim = 3 }
local nodes, id = dofile('$SIMULATIONDIR/elasticColumn.lua')(n, E, nu, p, true)

function ProcessScript()
  local U = modelData:mesh('column'):nodeValueAccessor('u')
  -- Every displacement, to the last bit.
  local function field()
    local values = {}
    for node = 1, #nodes do
      local u = U:value(node)
      values[#values + 1] = string.format('%.17g %.17g %.17g', u(1), u(2), u(3))
    end
    return table.concat(values, '\n')
  end
  local M = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu))
  local expected = -p / M
  local paths = {
    solve = function(threads) fem.solve('solid', 'solver', { numThreads = threads }) end,
    step = function(threads)
      local s = fem.init('solid', 'solver', { type = 'static linear', stepsMax = 1, numThreads = threads })
      fem.step(s, 1)
      fem.release(s)
    end,
  }
  for _, name in ipairs({ 'solve', 'step' }) do
    local first
    for _, threads in ipairs({ 1, 2, 3, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 15 }) do
      logMsg('info', string.format('%s: %d threads asked', name, threads))
      paths[name](threads)
      local settlement = U:value(id(2, 3, n))(3)
      if math.abs(settlement - expected) > 1e-9 * math.abs(expected) then
        error(string.format('%s on %d threads: settlement %.10e m, expected %.10e m', name, threads, settlement, expected))
      end
      local now = field()
      first = first or now
      if now ~= first then
        error(string.format('%s on %d threads: the displacements differ from those on one thread', name, threads))
      end
    end
    logMsg('info', string.format('%s: settlement %.17g m on every thread count', name, U:value(id(2, 3, n))(3)))
  end
end
