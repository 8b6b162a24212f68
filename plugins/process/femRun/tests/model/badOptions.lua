-- The elastic column of elasticColumn.lua with 2^3 cells, solved in one
-- static step: its top settles by the oedometric p L / M,
-- M = E (1 - nu) / ((1 + nu) (1 - 2 nu)).
--
-- The user parameters pass one bad number at a time to the call they name;
-- the run must stop at that call with its message, never hang or report a
-- wrong settlement:
--   init = { ... }        options merged into the fem.init table
--   baseMove = d          the base's support moved up by d before the static step
--   second = true         the static step by fem.solverInit/solverStep
--   transientStep = dt    the step value of a transient solver
--   transient = { ... }   options merged into that solver's fem.init table
--   solverInit = true     that solver made by fem.solverInit, stepped by fem.solverStep
--   keepsClock = true     that step, from t = 5 (previous 4), must fail and leave both
--                         clock times as they were
--   ntasks = n            the task option of a nodeParallelCall over the nodes
--   seriesTimes = { ... } the times of a FileIO series
--   maxThreads = n        the Simulation option

local params = userParams or {}
local n = 2
local E, nu, p = 2.0e4, 0.3, 100.0

Simulation{ name = 'badOptions', options = { maxThreads = params.maxThreads or 2 } }
StateVar{ id = 'u', unit = 'm', dim = 3 }
local _, id = dofile('$SIMULATIONDIR/elasticColumn.lua')(n, E, nu, p, false)

SharedCodeBegin()
-- One task of nodeParallelCall: marks the nodes of its share.
function markNodes(nodes, U)
  for node in nodes() do U:setValue(node, 1, 1) end
end
SharedCodeEnd()

function ProcessScript()
  local mesh = modelData:mesh('column')
  local U = mesh:nodeValueAccessor('u')
  if params.ntasks then
    -- Every node in some share, whatever the count asks for.
    if not nodeParallelCall(mesh, 'geometry', 'markNodes', { ntasks = params.ntasks }, U) then
      error('nodeParallelCall failed')
    end
    for node = 1, mesh:numNodes() do
      if U:value(node)(1) ~= 1 then error(string.format('node %d was in no task', node)) end
    end
    for node = 1, mesh:numNodes() do U:setValue(node, 1, 0) end
  end
  if params.seriesTimes then
    local series = FileIO('xdmf')
    series:setNodeData({ 'u' })
    series:open('$OUTPUT/series.xdmf', mesh)
    for _, t in ipairs(params.seriesTimes) do series:step(t) end
    series:close()
  end
  if params.transientStep then
    local options = { type = 'transient nonlinear', tolerance = 1e-10 }
    for k, v in pairs(params.transient or {}) do options[k] = v end
    if params.keepsClock then
      setCurrentTime(5, false)
      setPreviousTime(4)
    end
    local t0, previous0 = currentTime(), previousTime()
    local converged
    if params.solverInit then
      fem.solverStep(fem.solverInit('solid', 'solver', options), params.transientStep)
    else
      _, converged = fem.step(fem.init('solid', 'solver', options), params.transientStep)
    end
    if params.keepsClock then
      if converged then error('the step converged') end
      if currentTime() ~= t0 or previousTime() ~= previous0 then
        error(string.format('the failed step left the clock at %g (previous %g), not %g (previous %g)',
                            currentTime(), previousTime(), t0, previous0))
      end
      error('the failed step left the clock as it was')
    end
    error('fem.step took a step of ' .. tostring(params.transientStep))
  end
  local options = {
    type = 'static nonlinear', incrementsStrategy = 'load control', iterationsStrategy = 'load control',
    loadPredictorIncrement = 1.0, loadMaxIncrement = 1.0, tolerance = 1e-10,
  }
  for k, v in pairs(params.init or {}) do options[k] = v end
  if params.baseMove then
    local rollers = modelData:boundaryCondition('rollers')
    rollers:propertyAccessor('uz'):setValue(3, params.baseMove)
    rollers:reloadNodeBoundaryData(3)
  end
  if params.second then
    -- The second solver raises the error of a step that does not converge.
    local s = fem.solverInit('solid', 'solver', options)
    fem.solverStep(s, 1)
    fem.release(s)
  else
    local s = fem.init('solid', 'solver', options)
    local _, converged = fem.step(s, 1)
    fem.release(s)
    if not converged then error('The elastic step did not converge') end
  end
  local M = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu))
  -- The load factor of the step over the settlement, the base's move beneath.
  local expected = options.loadPredictorIncrement * -p / M + (params.baseMove or 0)
  local settlement = U:value(id(1, 1, n))(3)
  if math.abs(settlement - expected) > 1e-9 * math.abs(expected) then
    error(string.format('settlement %.10e m, expected %.10e m', settlement, expected))
  end
  logMsg('info', string.format('settlement %.10e m as the closed form', settlement))
end
