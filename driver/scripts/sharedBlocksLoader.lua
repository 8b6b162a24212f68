-- Section functions of worker Lua states: running the model's shared code
-- here collects the Lua functions of user functions and plugin data, which
-- the loader then binds to the objects for this worker's thread.

dofile(':/Orva/trUtils.lua')
dofile(':/OrvaLuaCore/compare.lua')
dofile(':/Orva/logUtils.lua')

OrvaUserFunctions = {}
OrvaPluginData = {}

function SharedCodeBegin() end
function SharedCodeEnd() end

function UserFunction(def)
  assert(def.id ~= nil, 'user function without an id in the shared code')
  assert(type(def.method) == 'function', 'user function ' .. tostring(def.id) .. ' has no Lua method')
  OrvaUserFunctions[#OrvaUserFunctions + 1] = { def.id, def.method }
end

function NodeFunction(def)
  UserFunction(def)
end

function CellFunction(def)
  UserFunction(def)
end

function PluginData(def, alias)
  local functions, found = {}, false
  for field, value in pairs(def) do
    if type(value) == 'function' then
      functions[field] = value
      found = true
    end
  end
  if found then
    OrvaPluginData[#OrvaPluginData + 1] = { def.id, alias or 'PluginData', functions }
  end
end
