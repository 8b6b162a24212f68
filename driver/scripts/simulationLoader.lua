-- Entry script of a model load: creates Orva, loads the language's helpers
-- and sections, and defines Simulation and the shared block recorders.

Orva = { SharedCode = { insideSharedCode = false } }

dofile(':/Orva/trUtils.lua')
dofile(':/Orva/commonLoaderUtils.lua')
dofile(':/Orva/modelDataLoader.lua')
dofile(':/Orva/solutionDataLoader.lua')
dofile(':/Orva/resultsDataLoader.lua')

-- The options that the system reads; the configuration file may add more.
local systemOptions = {
  'maxThreads', 'defNumTasks', 'defNodePartitionStrategy', 'defCellPartitionStrategy', 'defBCMerge',
  'defBCTagValues', 'defBCSummaryPrint', 'defDiscSnapTol', 'defCtoNGradTol', 'defCtoNMaxGradIter',
  'defCtoNOutsideNatTol', 'defCtoNPreferGeometric', 'defMatrixBuildMode', 'defMatrixLowMemory',
  'defMatrixResizefactor', 'defMatrixSortStrategy', 'defDumpStateMode', 'defDumpStateFile',
  'defDumpStateCompression', 'defDumpStateCompressionMinSize', 'defDumpStateGrowFactorA', 'defDumpStateGrowFactorB',
  'defDumpStateSaveAndRestore', 'disabledWarnings', 'femAutoResultAttributePrefix',
}

-- The numeric ones: a number given must be finite, and a count an integer
-- within int (a text is left to the option's reader and its message).
local integerOptions = { maxThreads = true, defNumTasks = true, defCtoNMaxGradIter = true,
                         defDumpStateCompressionMinSize = true }
local numberOptions = { defDiscSnapTol = true, defCtoNGradTol = true, defCtoNOutsideNatTol = true,
                        defMatrixResizefactor = true, defDumpStateGrowFactorA = true, defDumpStateGrowFactorB = true }

local function checkNumericOption(key, v)
  if not (integerOptions[key] or numberOptions[key]) or (type(v) ~= 'number' and type(v) ~= 'boolean') then
    return
  end
  local finite = type(v) == 'number' and v == v and v ~= math.huge and v ~= -math.huge
  if integerOptions[key] then
    if not finite or v ~= math.floor(v) or v < -2147483648 or v > 2147483647 then
      error(tr('Invalid value %1 for simulation option %2. Expecting an integer.'):strs(tostring(v), key))
    end
  elseif not finite then
    error(tr('Invalid value %1 for simulation option %2. Expecting a finite number.'):strs(tostring(v), key))
  end
end

local function configuredOptions(options)
  local names = {}
  for k in pairs(options) do
    if type(k) == 'string' then
      names[#names + 1] = k
    end
  end
  return names
end

function Simulation(sim)
  OrvaCheckOutsideSharedBlock('Simulation')
  if type(sim) ~= 'table' then
    error(tr('Invalid argument type to Simulation. Expecting a table.'))
  end
  if Orva.SimulationInfo ~= nil then
    error(tr('Simulation should be called only once.'))
  end
  if sim.name == nil then
    error(tr('Missing required simulation field: name'))
  end
  OrvaCheckKnownKeys(sim, OrvaSectionName('Simulation', sim.name), { 'name', 'description', 'options', 'constants' })
  for _, field in ipairs({ 'options', 'constants' }) do
    local values = sim[field]
    if values ~= nil then
      if type(values) ~= 'table' then
        error(tr("Invalid '%1' simulation field. When present this field should contain a table."):strs(field))
      end
      local target = _G[field]
      if field == 'options' then
        -- Scripts may read options of their own: a warning, not an error.
        OrvaWarnUnknownKeys(values, tr("Simulation '%1' options"):strs(tostring(sim.name)), systemOptions,
                            configuredOptions(target))
      end
      for k, v in pairs(values) do
        if field == 'options' then
          checkNumericOption(k, v)
        end
        target[k] = v
      end
    end
  end
  Orva.SimulationInfo = sim
  OrvaSectionParsed('Simulation', sim)
end

-- Stack level of the model file's call, counted from recordedLine: the
-- section functions call the recorders one (plugin data) or two (user
-- functions, plugin data through an alias) levels below the model file.
local originLevels = { uf = 5, pd = 4, pda = 5 }

local function recordedLine(origin)
  local level = 3
  if origin ~= nil then
    level = originLevels[origin]
    assert(level, 'invalid shared code origin: ' .. tostring(origin))
  end
  local info = debug.getinfo(level, 'l')
  return info and info.currentline or 0
end

function SharedCodeBegin(ignored, origin)
  if Orva == nil then
    error(tr('Shared code block begin can not be called inside the orchestration script.'))
  end
  local shared = Orva.SharedCode
  if shared.insideSharedCode then
    error(tr('Shared code blocks can not be nested.'))
  end
  local line = recordedLine(origin)
  shared.insideSharedCode = true
  shared[#shared + 1] = { OrvaCurrentFile, line }
end

function SharedCodeEnd(ignored, origin)
  if Orva == nil then
    error(tr('Shared code block end can not be called inside the orchestration script.'))
  end
  local shared = Orva.SharedCode
  if not shared.insideSharedCode then
    error(tr('A shared code block end found without a matching open block.'))
  end
  local line = recordedLine(origin)
  shared.insideSharedCode = false
  if origin == nil then
    shared[#shared][3] = line
  end
end
