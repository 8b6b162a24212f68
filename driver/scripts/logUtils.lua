-- warn, and print sent to the log when the loader asks for it.

local function joined(...)
  local parts = {}
  for i = 1, select('#', ...) do
    parts[i] = tostring((select(i, ...)))
  end
  return table.concat(parts, '\t')
end

function warn(...)
  logMsg('warning', joined(...))
end

if _OrvaRedirectPrint_ then
  print = function(...)
    logMsg('info', joined(...))
  end
end
