-- Steady injection into a horizontal fracture from a well: radial flow
-- along the fracture plane in the axisymmetric interface physics
-- ("AxInterface"). 40 int2dl4 interface cells, graded towards the well, over
-- 0.1 m <= r <= 10 m; the fracture is open ("Iopen" 1) with a gap of 1 mm
-- and holds water of 1e-6 kPa s, and its leak-off "Lkt" of 1 ties its two
-- faces. The well injects Q = 1e-3 m3/s, half on each face's node ("node
-- pore flow" of -Q / 2: negative values inject); the pressure is 0 at R.
-- The pressure follows p(r) = Q ln(R / r) / (2 pi T), with the fracture's
-- transmissivity T = a^3 / (12 uf): 8.79523 kPa at the well, 4.39761 kPa at
-- 1 m. The run fails when the error exceeds the tolerance.
--
--   orva -o <output folder> fractureWell.lua
--   orva -o <output folder> -u "{tolerance = 0.002}" fractureWell.lua

local params = userParams or {}
local tolerance = params.tolerance or 0.005

local rw, R, n = 0.1, 10.0, 40     -- well and outer radius (m), cells
local gap, uf = 1e-3, 1e-6          -- aperture (m), viscosity (kPa s)
local Q = 1e-3                      -- injected rate (m3/s)
local T = gap ^ 3 / (12 * uf)

Simulation{
  name = 'fractureWell',
  description = 'Injection into a fracture from a well against the radial closed form',
  options = { maxThreads = 1 },
}

StateVar{ id = 'P', description = 'Pore pressure', unit = 'kPa' }

PropertySet{
  id = 'fracture',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'Gap', unit = 'm' }, { id = 'uf', unit = 'kPa*s' }, { id = 'Lkt', unit = 'm/(kPa*s)' },
    { id = 'Iopen' }, { id = 'h', unit = 'm' },
  },
  values = { { id = 'open', Gap = gap, uf = uf, Lkt = 1.0, Iopen = 1, h = 1.0 } },
}

-- Radii graded geometrically; per radius a node of the bottom face and one
-- of the top face, at the same place.
local nodes, bottom, top, radii = {}, {}, {}, {}
for i = 0, n do
  local r = rw * (R / rw) ^ (i / n)
  radii[i + 1] = r
  nodes[#nodes + 1] = { r, 0 }
  bottom[i + 1] = #nodes
  nodes[#nodes + 1] = { r, 0 }
  top[i + 1] = #nodes
end
-- int2dl4: the bottom face forwards, the top face back over it.
local cells = {}
for i = 1, n do
  cells[#cells + 1] = { bottom[i], bottom[i + 1], top[i + 1], top[i] }
end

Mesh{
  id = 'fracture',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'P' },
  nodeData = nodes,
  cellProperties = { 'fracture' },
  cellData = { { cellType = 'int2dl4', cellGroup = 'fracture', fracture = 'open', cellList = cells } },
  nodeSetData = {
    { id = 'well', nodeList = { bottom[1], top[1] } },
    { id = 'outer', nodeList = { bottom[n + 1], top[n + 1] } },
  },
}

BoundaryCondition{
  id = 'farField',
  type = 'node pore pressure',
  mesh = 'fracture',
  properties = { { id = 'P', unit = 'kPa' } },
  nodeValues = { { 'outer', 0.0 } },
}

BoundaryCondition{
  id = 'injection',
  type = 'node pore flow',
  mesh = 'fracture',
  properties = { { id = 'qw', unit = 'm3/s' } },
  nodeValues = { { 'well', -Q / 2 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'fracture',
  typeName = 'FlowFemPhysics.AxInterface',
  type = 'fem',
  mesh = 'fracture',
  materials = { 'interfaceFlow' },
  boundaryConditions = { 'farField', 'injection' },
}

local function exact(r) return Q * math.log(R / r) / (2 * math.pi * T) end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  fem.solve('fracture', 'solver')
  local P = modelData:mesh('fracture'):nodeValueAccessor('P')
  local worst = 0
  for i, r in ipairs(radii) do
    if i <= n then
      -- Both faces, tied by the leak-off, against the closed form.
      for _, node in ipairs({ bottom[i], top[i] }) do
        worst = Checks.max(worst, math.abs(P:value(node) - exact(r)) / exact(r))
      end
    end
  end
  for _, at in ipairs({ 1, 11, 21, 31 }) do
    logMsg('info', string.format('r = %7.4f m: p %9.5f kPa, closed form %9.5f kPa', radii[at],
                                 P:value(bottom[at]), exact(radii[at])))
  end
  logMsg('info', string.format('Largest relative error: %.3e', worst))
  -- The results to open in ParaView.
  local results = FileIO('xdmf')
  results:setNodeData({ 'P' })
  results:save('$OUTPUT/fractureWell.xdmf', modelData:mesh('fracture'))
  if not (worst <= tolerance) then
    error(string.format('The pressure misses the closed form by %.3e (tolerance %.1e)', worst, tolerance))
  end
end
