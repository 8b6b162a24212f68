-- A one-cell cube that runs until canceled, or two minutes at most (a run
-- left behind by a failed test ends by itself): each step publishes the
-- time and one tracked value through the monitor rule.
Simulation{ name = 'loopingCube', description = 'Runs until stopped' }
StateVar{ id = 'T', description = 'Temperature', unit = 'degC' }
Mesh{
  id = 'cube', typeName = 'OrvaMesh.elem', coordinateDim = 3, coordinateUnit = 'm', stateVars = { 'T' },
  nodeData = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } },
  cellData = { { cellType = 'hex8', cellGroup = 'all', cellList = { { 1, 2, 3, 4, 5, 6, 7, 8 } } } },
}
MonitorRule{ id = 'progress', description = 'Time and step', attributes = { 'time', 'step' } }

function ProcessScript()
  logMsg('info', 'Looping cube started')
  local time = resultAttributeId('time') or registerResultAttribute('time', 'Simulation time', 's', 1, 1, '%g')
  local step = registerResultAttribute('step', 'Step number', '', 1, 1, '%g')
  local n = 0
  local started = os.time()
  while os.time() - started < 120 do
    n = n + 1
    setResultAttribute(time, n * 0.1)
    setResultAttribute(step, n)
    evalResults()
    checkForCancelation()
    local t0 = os.clock()
    while os.clock() - t0 < 0.05 do end
  end
end
