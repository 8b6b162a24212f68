-- Translation hook and the placeholder methods of strings used to build
-- every message of the model-file language.

if tr == nil then
  tr = function(text) return text end
end

-- Replaces the first occurrence of the lowest-numbered placeholder (%1, %2, ...)
-- by string.format(format, ...), inserted literally.
function string.arg(text, format, ...)
  local lowest, first, last
  local pos = 1
  while true do
    local s, e, digits = string.find(text, '%%(%d+)', pos)
    if not s then break end
    local n = tonumber(digits)
    if lowest == nil or n < lowest then
      lowest, first, last = n, s, e
    end
    pos = e + 1
  end
  assert(lowest, 'string.arg: the text holds no placeholder')
  return string.sub(text, 1, first - 1) .. string.format(format, ...) .. string.sub(text, last + 1)
end

function string.int(text, value, width)
  return text:arg('%' .. (width or '') .. 'd', value)
end

function string.num(text, value, width, precision, conversion)
  local format = '%' .. (width or '')
  if precision then
    format = format .. '.' .. precision
  end
  return text:arg(format .. (conversion or 'f'), value)
end

function string.str(text, value, width)
  return text:arg('%' .. (width or '') .. 's', value)
end

function string.strs(text, ...)
  for i = 1, select('#', ...) do
    text = text:str((select(i, ...)))
  end
  return text
end
