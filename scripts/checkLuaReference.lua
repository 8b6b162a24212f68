-- Checks that every Lua function and object method the plugins register has
-- an entry in the "Lua functions" section of its README: the names are read
-- from the running system (the process tables and the method tables of live
-- objects), not from the sources. The run fails, listing what is missing.
--
--   orva -u "{root = '<source folder>'}" checkLuaReference.lua

local root = assert(userParams and userParams.root, 'give the source folder: -u "{root = \'...\'}"')

Simulation{ name = 'luaReference', options = { maxThreads = 0 } }
StateVar{ id = 'T' }

local square = { nodeData = { {0, 0}, {1, 0}, {1, 1}, {0, 1} },
                 cellData = { { cellType = 'quad4', cellList = { {1, 2, 3, 4} } } } }
Mesh{ id = 'nodes', typeName = 'OrvaMesh.nodes', coordinateDim = 2, nodeData = square.nodeData }
Mesh{ id = 'cells', typeName = 'OrvaMesh.cell', coordinateDim = 2, nodeData = square.nodeData,
      cellData = square.cellData }
Mesh{ id = 'elements', typeName = 'OrvaMesh.elem', coordinateDim = 2, nodeData = square.nodeData,
      cellData = square.cellData }
Mesh{ id = 'grid', typeName = 'UniformGridMesh.grid', coordinateDim = 2, nodeCount = {2, 2},
      nodeOrigin = {0, 0}, nodeSpacing = {1, 1} }
PropertySet{ id = 'mat', typeName = 'OrvaPropertySet.ps', properties = { { id = 'E' } },
             values = { { id = 'steel', E = 1 } } }

local function readFile(path)
  local file = assert(io.open(path, 'r'))
  local text = file:read('*a')
  file:close()
  return text
end

-- The text from the heading "## Lua functions" to the next "## " heading.
local function section(path)
  local text = readFile(path) .. '\n'
  local first = text:find('\n## Lua functions\n', 1, true)
  if not first then return nil end
  local rest = text:sub(first + 1)
  local next = rest:find('\n## ', 2, true)
  return next and rest:sub(1, next) or rest
end

local function sorted(set)
  local list = {}
  for name in pairs(set) do list[#list + 1] = name end
  table.sort(list)
  return list
end

-- Names of the functions held by a table ("__" names left out).
local function functionsOf(t, into)
  into = into or {}
  for name, value in pairs(t) do
    if type(value) == 'function' and not tostring(name):find('^__') then into[name] = true end
  end
  return into
end

local function methodsOf(object, into)
  return functionsOf(debug.getmetatable(object).__index, into)
end

local missing = {}
-- Every name needs an entry: code that opens with the call, "`fem.solve("
-- for a process function (prefix "fem."), "`mesh:numNodes(" for a method
-- (prefix ":", any receiver), either form for a library (prefix false).
-- Messages that merely name the call do not count.
local function check(readme, names, prefix)
  local text = section(root .. '/' .. readme)
  if not text then
    missing[#missing + 1] = readme .. ': no "## Lua functions" section'
    return
  end
  local head = prefix == ':' and '[%w_]+:' or prefix and prefix:gsub('%.', '%%.') or '[%w_]+[%.:]'
  for _, name in ipairs(sorted(names)) do
    if not text:find('`' .. head .. name .. '%(') then
      missing[#missing + 1] = readme .. ': ' .. (prefix or '') .. name
    end
  end
end

-- A process table fills itself on first use.
local function processFunctions(t, any)
  assert(t[any], 'process function ' .. any .. ' not found')
  return functionsOf(t)
end

function ProcessScript()
  local nodes, cells, elements = modelData:mesh('nodes'), modelData:mesh('cells'), modelData:mesh('elements')
  local meshMethods = methodsOf(nodes)
  methodsOf(cells, meshMethods)
  methodsOf(elements, meshMethods)
  -- The grid's own methods; the rest are those of every mesh.
  local gridMethods = {}
  for name in pairs(methodsOf(modelData:mesh('grid'))) do
    if not meshMethods[name] then gridMethods[name] = true end
  end

  check('plugins/process/femRun/README.md', processFunctions(fem, 'solve'), 'fem.')
  check('plugins/process/geomRun/README.md', processFunctions(geom, 'getConvexHull'), 'geom.')
  check('plugins/process/meshMapRun/README.md', processFunctions(mm, 'meshMapping'), 'mm.')
  check('plugins/process/meshMapRun/README.md', methodsOf(mm.buildBucketIndex(nodes, 'node')), ':')
  check('plugins/mesh/orvaMesh/README.md', meshMethods, ':')
  check('plugins/mesh/uniformGridMesh/README.md', gridMethods, ':')
  check('plugins/propertySet/orvaPropertySet/README.md', methodsOf(modelData:propertySet('mat')), ':')
  check('scriptsLib/README.md', functionsOf(dofile(translatePath('$SCRIPTS/stateDumps.lua'))), false)
  check('scriptsLib/README.md', functionsOf(dofile(translatePath('$SCRIPTS/errorChecks.lua'))), false)

  -- Every plugin says what it registers, if only that it registers nothing.
  local list = assert(io.popen('ls "' .. root .. '"/plugins/*/README.md "' .. root .. '"/plugins/*/*/README.md 2>/dev/null'))
  for path in list:lines() do check(path:sub(#root + 2), {}, false) end
  list:close()

  if #missing > 0 then
    error('Lua functions without a README entry:\n  ' .. table.concat(missing, '\n  '))
  end
  print('Every registered Lua function has a README entry.')
end
