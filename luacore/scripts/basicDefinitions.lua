-- type() names the Lua objects of the core by their metatable's __typeName.
local rawType = type
local getmetatable = getmetatable
local rawget = rawget

function type(v)
  local t = rawType(v)
  if t == 'userdata' then
    local mt = getmetatable(v)
    if rawType(mt) == 'table' then
      local name = rawget(mt, '__typeName')
      if rawType(name) == 'string' then
        return name
      end
    end
  end
  return t
end
