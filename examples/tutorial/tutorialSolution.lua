-- The solution of tutorial.lua. orva calls ProcessScript once the model is
-- loaded; when it returns, the run has completed.

function ProcessScript()
  local n = constants.numPoints
  logMsg('info', 'Sampling ' .. n .. ' points on ' .. maxWorkerThreads .. ' worker threads')

  -- Each task runs samplePoint(i, length, numPoints) on some worker thread.
  if not parallelCall('samplePoint', -1, n, nil, constants.length, n) then
    error('The parallel sampling failed')
  end

  -- Gather the workers' results, in point order.
  local byPoint = {}
  for thread = 1, maxWorkerThreads do
    for _, s in ipairs(threadGlobal(thread, 'samples') or {}) do
      byPoint[s.i] = s
    end
  end

  -- Check them against the closed form, then log them as a table.
  logMsg('info', '     x (m)     T (degC)    ux (m)')
  for i = 1, n do
    local s = byPoint[i]
    if not s or not equal(s.T, 20 + 3 * s.x) then
      error('Point ' .. i .. ' was not sampled correctly')
    end
    logMsg('info', string.format('%10.3f %12.3f %10.2e', s.x, s.T, s.ux))
  end

  -- The simulation clock, in seconds unless the model says otherwise.
  setCurrentTime(1.0, true)
  logMsg('info', 'Finished at time ' .. currentTime())
end
