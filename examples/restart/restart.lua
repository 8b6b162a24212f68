-- Restarting a run: a computation in three steps that saves a restart
-- state after each one with the dump script library ($SCRIPTS/stateDumps.lua).
--
--   orva -o out restart.lua                   steps 1 to 3, a state after each
--   orva -o out -restorelist restart.lua      lists the saved states
--   orva -o out -restore 2 restart.lua        goes on from step 2's state
--   orva -o out -restore restart.lua          from the last state (-1)
--   orva -o out -restoretag second restart.lua
--   orva -o out -dumpabort 2 restart.lua      stops right after state 2 is saved
--   orva -o out -nodump restart.lua           saves nothing
--
-- User parameters (-u) are saved with each state and restored with it,
-- unless -noparrestore keeps those of the command line.
--
-- Each step adds 10 to the value c at every node; a restored run checks the
-- value its state holds and goes on with the steps after it.
--
-- The values of c are also saved, one result set per step, to the series
-- out/restart.xdmf. The file is part of every restart state: a restored run
-- cuts it back to the state it goes on from and appends the steps after it,
-- so the series holds each step once.

Simulation{ name = 'restart', description = 'Three steps with a restart state after each' }

StateVar{ id = 'c', description = 'Step counter', unit = '' }

Mesh{
  id = 'points',
  typeName = 'OrvaMesh.nodes',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'c' },
  nodeData = { { 0, 0 }, { 1, 0 }, { 2, 0 } },
}

local tags = { 'first', 'second', 'third' }

function ProcessScript()
  local mesh = modelData:mesh('points')
  local C = mesh:nodeValueAccessor('c')

  -- What a state holds: here the mesh, with its node values, and the series.
  local StateDumps = dofile(translatePath('$SCRIPTS/stateDumps.lua'))
  local results = FileIO('xdmf')
  local dumps = StateDumps.new{ items = function(dump)
    dump:addGroupItem(mesh)
    dump:addGroupItem(results)
  end }
  -- A series to go on with is reopened by the restore, a new one now.
  results:setNodeData({ 'c' })
  results:open('$OUTPUT/restart.xdmf', mesh, { forDumping = not dumps:restoreRequested(),
                                               forRestore = dumps:restoreRequested() })

  local first = 1
  if dumps:restoreRequested() then
    if not dumps:restore() then return end   -- -restorelist: nothing to compute
    local step = C:value(1) / 10
    for n = 1, mesh:numNodes() do
      if C:value(n) ~= 10 * step then error('Node ' .. n .. ' does not hold the restored value') end
    end
    logMsg('info', 'Restored the state of step ' .. step)
    first = step + 1
  end
  logMsg('info', 'Run label: ' .. tostring(userParams and userParams.label))

  for step = first, 3 do
    setCurrentTime(step)
    for n = 1, mesh:numNodes() do C:setValue(n, 10 * step) end
    results:step(step)
    logMsg('info', 'Step ' .. step .. ' computed')
    dumps:save(step, tags[step])
  end
  results:close()
end
