-- Numbered restart states of a simulation, saved into dump files of their
-- own and listed in a dump control file, and restored as orva's command
-- line asks (-restore, -restoretag, -restorefile, -restorelist,
-- -noparrestore, -dumpabort, -nodump).
--
--   local StateDumps = dofile(translatePath('$SCRIPTS/stateDumps.lua'))
--   local dumps = StateDumps.new{ items = function(dump) dump:addGroupItem(mesh) end }
--   if dumps:restoreRequested() then
--     if not dumps:restore() then return end  -- -restorelist: listed, nothing to compute
--   end
--   ...
--   dumps:save(step, tag)
--
-- The control file is data: it is parsed line by line, never run.

local StateDumps = {}
StateDumps.__index = StateDumps

local header = '# orva dump control file 1'
local columns = 'step\ttag\ttime\tfile'

local function fail(fmt, ...)
  error(string.format(fmt, ...), 0)
end

local function baseName(path) return (path:gsub('^.*/', ''):gsub('%.[^.]*$', '')) end
local function folderOf(path) return path:match('^(.*)/[^/]*$') or '.' end

-- Tags may hold any text: the separators are escaped.
local function encodeTag(tag)
  return (tag:gsub('[%%\t\r\n]', function(c) return string.format('%%%02X', c:byte()) end))
end
local function decodeTag(text)
  return (text:gsub('%%(%x%x)', function(h) return string.char(tonumber(h, 16)) end))
end

-- One temporary for the saves of every step: a save removes what an
-- interrupted one left, whatever its step.
local function tempFile(dumps)
  return string.format('%s/%s_dump.dmp.tmp', folderOf(dumps.controlFile), dumps.name)
end

-- Options: items(dump) adds what a state holds (required); name, the base
-- name of the files (default: the model file's); controlFile, the control
-- file (default: $OUTPUT/<name>_dump_control.ldmp).
function StateDumps.new(options)
  options = options or {}
  if type(options.items) ~= 'function' then
    fail('stateDumps: the items option must be a function that adds the dump items.')
  end
  local model = OrvaLoadedFiles and OrvaLoadedFiles[1] or 'simulation'
  local name = options.name or baseName(model)
  local self = setmetatable({}, StateDumps)
  self.items = options.items
  self.name = name
  self.controlFile = translatePath(options.controlFile or ('$OUTPUT/' .. name .. '_dump_control.ldmp'))
  self.request = userRestoreParameters
  self.abortAt = userDumpAbortRequested
  self.noDump = userNoDumpRequested == true
  -- What an interrupted save of an earlier run left goes at once.
  os.remove(tempFile(self))
  return self
end

-- The saved states of the control file, oldest first: {step, tag, time,
-- file}. A missing file gives no states; a damaged one an error naming it.
function StateDumps.readControlFile(fileName)
  local f = io.open(fileName, 'r')
  if not f then return {}, false end
  local entries, lineNo = {}, 0
  for line in f:lines() do
    lineNo = lineNo + 1
    if lineNo == 1 then
      if line ~= header then f:close(); fail('Dump control file %s is not a dump control file (line 1).', fileName) end
    elseif lineNo == 2 then
      if line ~= columns then f:close(); fail('Dump control file %s is damaged at line 2.', fileName) end
    elseif line ~= '' then
      local step, tag, time, file = line:match('^(%-?%d+)\t([^\t]*)\t([^\t]+)\t([^\t]+)$')
      if not step or not tonumber(time) then
        f:close()
        fail('Dump control file %s is damaged at line %d.', fileName, lineNo)
      end
      entries[#entries + 1] = { step = tonumber(step), tag = decodeTag(tag), time = tonumber(time), file = file }
    end
  end
  f:close()
  if lineNo < 2 then fail('Dump control file %s is damaged: it has no header.', fileName) end
  return entries, true
end

-- Writes the whole list beside the old file, then moves it into place.
local function writeControlFile(fileName, entries)
  local temp = fileName .. '.tmp'
  local f, err = io.open(temp, 'w')
  if not f then fail('Could not write the dump control file %s: %s', temp, tostring(err)) end
  f:write(header, '\n', columns, '\n')
  for _, e in ipairs(entries) do
    f:write(string.format('%d\t%s\t%.17g\t%s\n', e.step, encodeTag(e.tag), e.time, e.file))
  end
  local ok = f:close()
  if not ok or not os.rename(temp, fileName) then
    os.remove(temp)
    fail('Could not write the dump control file %s.', fileName)
  end
end

local function printStates(controlFile, entries)
  logMsg('info', string.format('Saved states in %s:', controlFile))
  if #entries == 0 then logMsg('info', '  (none)') end
  for i, e in ipairs(entries) do
    logMsg('info', string.format('  %4d  step %d  time %.10g  tag "%s"  file %s', i - #entries - 1, e.step, e.time,
                                 e.tag, e.file))
  end
end

function StateDumps:restoreRequested()
  return self.request ~= nil
end

-- The dump file of the entry the request names: a step number (>= 0), a
-- backward position (-1 the last), or a tag.
local function chooseEntry(controlFile, entries, request)
  if #entries == 0 then fail('Dump control file %s lists no saved state.', controlFile) end
  if request.tag ~= nil and request.tag ~= '' then
    for i = #entries, 1, -1 do
      if entries[i].tag == request.tag then return entries[i] end
    end
    fail('No state tagged "%s" in dump control file %s.', request.tag, controlFile)
  end
  local state = request.state or -1
  if state < 0 then
    local e = entries[#entries + 1 + state]
    if not e then fail('There is no saved state at position %d in dump control file %s.', state, controlFile) end
    return e
  end
  for i = #entries, 1, -1 do
    if entries[i].step == state then return entries[i] end
  end
  fail('No state with step %d in dump control file %s.', state, controlFile)
end

-- Builds a dump over the script's items and the saved user parameters.
function StateDumps:newDump(mode, file)
  local dump = StateDump{ mode = mode, file = file, saveAndRestore = mode == 'file' or nil }
  self.items(dump)
  dump:addStateItem({ '_stateDumpsUserParams' })
  return dump
end

-- Restores the requested state; answers false after listing the states
-- for -restorelist (nothing is restored then), true once restored.
function StateDumps:restore()
  local request = self.request or {}
  local controlFile, dumpFile = self.controlFile, nil
  if request.file ~= nil and request.file ~= '' then
    local given = translatePath(request.file)
    if given:match('%.dmp$') then dumpFile = given else controlFile = given end
  end
  if request.list then
    local entries, found = StateDumps.readControlFile(controlFile)
    if not found then fail('Dump control file %s does not exist.', controlFile) end
    printStates(controlFile, entries)
    return false
  end
  local entry
  if not dumpFile then
    local entries, found = StateDumps.readControlFile(controlFile)
    if not found then fail('Dump control file %s does not exist.', controlFile) end
    entry = chooseEntry(controlFile, entries, request)
    dumpFile = folderOf(controlFile) .. '/' .. entry.file
  end
  local f = io.open(dumpFile, 'rb')
  if not f then fail('Dump file %s does not exist.', dumpFile) end
  f:close()
  _stateDumpsUserParams = nil
  local dump = self:newDump('restore', dumpFile)
  if not (dump:init() and dump:load()) then fail('Could not restore the state saved in dump file %s.', dumpFile) end
  if not request.noParRestore then userParams = _stateDumpsUserParams end
  _stateDumpsUserParams = nil
  self.restored = entry
  logMsg('info', string.format('State restored from dump file %s.', dumpFile))
  return true
end

-- Saves state step (a whole number) with an optional tag. A new state
-- replaces an earlier one of the same step; the dump is complete before the
-- control file names it, so an interrupted save leaves the earlier states.
function StateDumps:save(step, tag)
  if type(step) ~= 'number' or step ~= math.floor(step) then
    fail('stateDumps: the step of a saved state must be a whole number.')
  end
  tag = tag or ''
  if self.noDump then return false end
  local folder = folderOf(self.controlFile)
  local fileName = string.format('%s_dump_%06d.dmp', self.name, step)
  local path = folder .. '/' .. fileName
  local temp = tempFile(self)
  os.remove(temp)
  _stateDumpsUserParams = userParams
  local dump = self:newDump('file', temp)
  local ok = dump:init() and dump:save()
  if ok then dump:flush() end
  _stateDumpsUserParams = nil
  if not ok then
    os.remove(temp)
    fail('Could not save state %d to dump file %s.', step, path)
  end
  if not os.rename(temp, path) then
    os.remove(temp)
    fail('Could not move dump file %s into place.', path)
  end
  local entries = StateDumps.readControlFile(self.controlFile)
  local kept = {}
  for _, e in ipairs(entries) do
    if e.step ~= step then kept[#kept + 1] = e end
  end
  kept[#kept + 1] = { step = step, tag = tag, time = currentTime(), file = fileName }
  writeControlFile(self.controlFile, kept)
  logMsg('info', string.format('State %d saved to dump file %s.', step, path))
  if self.abortAt ~= nil and (self.abortAt == tostring(step) or (tag ~= '' and self.abortAt == tag)) then
    fail('Run aborted after saving state %d, as requested.', step)
  end
  return true
end

return StateDumps
