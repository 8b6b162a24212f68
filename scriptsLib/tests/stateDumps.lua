-- Dump saves leave no temporary behind: what an interrupted save left is
-- removed when the dumps object starts and by the next save of any step.

Simulation{ name = 'stateDumpsTemp', options = { maxThreads = 1 } }

StateVar{ id = 'u', description = 'A scalar' }

Mesh{ id = 'm', typeName = 'OrvaMesh.nodes', coordinateDim = 2, stateVars = { 'u' },
      nodeData = { { 0, 0 }, { 1, 0 } } }

local function exists(path)
  local f = io.open(path, 'rb')
  if f then f:close() end
  return f ~= nil
end

-- What a save killed half-way through leaves: a partial dump file.
local function leaveInterruptedSave(path)
  local f = assert(io.open(path, 'wb'))
  f:write('partial dump')
  f:close()
end

function ProcessScript()
  local StateDumps = dofile(translatePath('$SCRIPTS/stateDumps.lua'))
  local output = translatePath('$OUTPUT')
  local temp = output .. '/temp_dump.dmp.tmp'
  local function newDumps()
    return StateDumps.new{ name = 'temp', items = function(dump) dump:addGroupItem(modelData:mesh('m')) end }
  end

  leaveInterruptedSave(temp)
  local dumps = newDumps()
  assert(not exists(temp), 'the temporary of an earlier run is removed at start')

  assert(dumps:save(2))
  assert(exists(output .. '/temp_dump_000002.dmp'), 'state 2 saved')
  assert(not exists(temp), 'a save leaves no temporary')

  -- Interrupted while saving step 3; the next save is of step 4.
  leaveInterruptedSave(temp)
  assert(dumps:save(4))
  assert(not exists(temp), 'a save of another step removes an interrupted one')
  local entries = StateDumps.readControlFile(output .. '/temp_dump_control.ldmp')
  assert(#entries == 2 and entries[1].step == 2 and entries[2].step == 4, 'the control file lists states 2 and 4')
  logMsg('info', 'stateDumps: all checks passed')
end
