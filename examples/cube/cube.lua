-- A block of soil, 4 m x 3 m x 2 m, meshed with 4 x 3 x 2 hex8 elements
-- (60 nodes, 24 cells). The solution script fills a temperature field T and
-- a displacement field u from closed forms on the worker threads, logs them
-- through a monitor rule and saves the mesh as a restart state.
--
--   orva -o <output folder> cube.lua            compute, log and save
--   orva -o <output folder> -restore cube.lua   read the state back and check it

Simulation{
  name = 'cube',
  description = 'Closed-form temperature and displacement fields on a hex8 block',
  options = { maxThreads = 2 },
}

StateVar{ id = 'T', description = 'Temperature', unit = 'degC' }
StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 3 }

-- The mesh, built here as plain Lua tables: one row of coordinates per node
-- and one row of node numbers (1-based) per cell.
local nx, ny, nz = 4, 3, 2
local function nodeNumber(i, j, k) return 1 + i + (nx + 1) * (j + (ny + 1) * k) end

local nodes, base = {}, {}
for k = 0, nz do
  for j = 0, ny do
    for i = 0, nx do
      nodes[#nodes + 1] = { i, j, k }
      if k == 0 then base[#base + 1] = nodeNumber(i, j, k) end
    end
  end
end

-- hex8 node order: the bottom face counter-clockwise, then the top face.
local cells = {}
for k = 0, nz - 1 do
  for j = 0, ny - 1 do
    for i = 0, nx - 1 do
      cells[#cells + 1] = {
        nodeNumber(i, j, k), nodeNumber(i + 1, j, k), nodeNumber(i + 1, j + 1, k), nodeNumber(i, j + 1, k),
        nodeNumber(i, j, k + 1), nodeNumber(i + 1, j, k + 1), nodeNumber(i + 1, j + 1, k + 1), nodeNumber(i, j + 1, k + 1),
      }
    end
  end
end

Mesh{
  id = 'cube',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 3,
  coordinateUnit = 'm',
  stateVars = { 'T', 'u' },
  nodeData = nodes,
  cellData = { { cellType = 'hex8', cellGroup = 'all', cellList = cells } },
  nodeSetData = { { id = 'base', nodeList = base } },
}

-- Each evaluation of this rule logs T and u at every node of the mesh as a
-- table.
MonitorRule{
  id = 'fields',
  description = 'Temperature and displacement at the nodes',
  mesh = 'cube',
  nodeData = { { 'T', format = '8.3f' }, { 'u', format = '12.4e' } },
}

-- Worker threads run Lua states of their own: what they call is defined in
-- a shared block.
SharedCodeBegin()

-- The closed forms, at (x, y, z) in m.
function temperature(x, y, z) return 20 + 3 * x - 2 * y + 0.5 * z end
function displacement(x, y, z) return 1e-3 * x, -2e-3 * y, 5e-4 * z end

-- One task of nodeParallelCall: 'nodes' iterates over this task's share of
-- the nodes (1-based numbers).
function fillNodes(nodes, T, U, X)
  for n in nodes() do
    local xyz = X:value(n)
    local x, y, z = xyz(1), xyz(2), xyz(3)
    T:setValue(n, temperature(x, y, z))
    local ux, uy, uz = displacement(x, y, z)
    U:setValue(n, 1, ux)
    U:setValue(n, 2, uy)
    U:setValue(n, 3, uz)
  end
end

SharedCodeEnd()

-- Reads the state of an earlier run back into the mesh and checks every
-- node against the closed forms.
local function restore(dumps, mesh, T, U, X)
  if not dumps:restore() then return end  -- -restorelist only lists the states
  for n = 1, mesh:numNodes() do
    local xyz = X:value(n)
    local x, y, z = xyz(1), xyz(2), xyz(3)
    local u = U:value(n)
    local ux, uy, uz = displacement(x, y, z)
    if not (equal(T:value(n), temperature(x, y, z)) and equal(u(1), ux) and equal(u(2), uy)
            and equal(u(3), uz)) then
      error('Node ' .. n .. ' does not hold the saved values')
    end
  end
  logMsg('info', 'The values of ' .. mesh:numNodes() .. ' nodes were restored')
end

-- Computes the fields and saves the mesh, with its values, as state 1.
local function compute(dumps, mesh, T, U, X)
  if not nodeParallelCall(mesh, 'geometry', 'fillNodes', nil, T, U, X) then
    error('The node values could not be computed')
  end
  logMsg('info', 'T and u computed at ' .. mesh:numNodes() .. ' nodes')
  dumps:save(1, 'fields')
end

function ProcessScript()
  local mesh = modelData:mesh('cube')
  local T = mesh:nodeValueAccessor('T')
  local U = mesh:nodeValueAccessor('u')
  local X = mesh:nodeCoordAccessor()
  -- The dump script library keeps the restart states: each holds the mesh
  -- with its values, in $OUTPUT beside the dump control file
  -- cube_dump_control.ldmp.
  local StateDumps = dofile(translatePath('$SCRIPTS/stateDumps.lua'))
  local dumps = StateDumps.new{ items = function(dump) dump:addGroupItem(mesh) end }
  if dumps:restoreRequested() then
    restore(dumps, mesh, T, U, X)
  else
    compute(dumps, mesh, T, U, X)
  end
  evalResults()
end
