-- Direct shear of a rock joint: one int2dl4 interface element 1 m long of
-- "interfaceMohrCoulomb" (Kn = Ks = 1e6 kPa/m, c = 10 kPa, phi = 30 degrees,
-- dilation angle psi = 10 degrees, tension cut-off 5 kPa). The lower face is
-- fixed; 100 kPa press the upper face down, then its slip is moved to
-- 2e-4 m in 20 steps. The joint closes by 100 / Kn and carries the shear
-- traction
--   tau = min(Ks s, c + 100 tan(phi)) = min(1e6 s, 67.735) kPa.
-- Once it slides, the normal load stays 100 kPa, so the plastic slip
-- s - tau / Ks lifts the upper face by tan(psi) per metre (dilation):
--   u_y = -100 / Kn + tan(psi) max(0, s - 67.735e-6).
-- The run fails when a step misses this by more than the tolerance
-- (the traction relative to the strength, u_y relative to 100 / Kn).
--
--   orva -o <output folder> joint.lua
--   orva -o <output folder> -u "{psi = 0, tolerance = 1e-6}" joint.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-8

local Kn, Ks = 1.0e6, 1.0e6               -- kPa/m
local c, phi, tcut = 10.0, math.pi / 6, 5.0 -- kPa, rad, kPa
local psi = math.rad(params.psi or 10)     -- dilation angle (given in degrees)
local p = 100.0                            -- normal pressure (kPa)
local slip, steps = 2.0e-4, 20             -- final slip (m), its steps
local strength = c + p * math.tan(phi)

Simulation{
  name = 'joint-shear',
  description = 'Direct shear of a Mohr-Coulomb joint against its closed-form strength',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'Kn', unit = 'kPa/m' }, { id = 'Ks', unit = 'kPa/m' }, { id = 'h', unit = 'm' },
    { id = 'Cf', unit = 'kPa' }, { id = 'Phif', unit = 'rad' }, { id = 'Psif', unit = 'rad' },
    { id = 'Tcut', unit = 'kPa' },
  },
  values = { { id = 'joint', Kn = Kn, Ks = Ks, h = 1.0, Cf = c, Phif = phi, Psif = psi, Tcut = tcut } },
}

-- Lower face 1 -> 2 along x; the upper face 3 over 2 and 4 over 1.
Mesh{
  id = 'box',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = { { 0.0, 0.0 }, { 1.0, 0.0 }, { 1.0, 0.0 }, { 0.0, 0.0 } },
  cellProperties = { 'mat' },
  cellData = { { cellType = 'int2dl4', cellGroup = 'joint', mat = 'joint', cellList = { { 1, 2, 3, 4 } } } },
  nodeSetData = { { id = 'lower', nodeList = { 1, 2 } }, { id = 'upper', nodeList = { 3, 4 } } },
}

local free = 1e20
BoundaryCondition{
  id = 'supports',
  type = 'node displacements',
  mesh = 'box',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  -- The upper face's slip (the second line) is moved by the script.
  nodeValues = { { 'lower', 0.0, 0.0 }, { 'upper', 0.0 } },
}

-- Half of the 100 kN of the 1 m x 1 m face on each upper node.
BoundaryCondition{
  id = 'pressure',
  type = 'node concentrated forces',
  mesh = 'box',
  properties = { { id = 'f', unit = 'kN', dim = 2 } },
  nodeValues = { { 3, { 0.0, -p / 2 } }, { 4, { 0.0, -p / 2 } } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'joint',
  typeName = 'SolidFemPhysics.Interface',
  type = 'fem',
  mesh = 'box',
  materials = { 'interfaceMohrCoulomb' },
  boundaryConditions = { 'supports', 'pressure' },
}

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  -- The first step applies the whole pressure; later ones hold it.
  local s = fem.init('joint', 'solver', {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0,
    loadMaxIncrement = 0.0,
    tolerance = 1e-12,
  })
  local mesh = modelData:mesh('box')
  local S = mesh:gaussAttributeAccessor('S')
  local U = mesh:nodeValueAccessor('u')
  local supports = modelData:boundaryCondition('supports')
  local ux = supports:propertyAccessor('ux')
  local err = 0
  for step = 0, steps do
    local s_k = slip * step / steps
    ux:setValue(2, s_k)
    supports:reloadNodeBoundaryData(2)
    fem.update(s, 'fixedBcsChanged')
    local _, converged = fem.step(s, step + 1)
    if not converged then error(string.format('Step %d did not converge', step)) end
    local expected = math.min(Ks * s_k, strength)
    local lift = -p / Kn + math.tan(psi) * math.max(0, s_k - strength / Ks)
    local cell = mesh:cell(1)
    -- The joint's traction in its slots: the shear in xy, the normal in yy.
    err = Checks.max(err, Checks.gaussError(mesh, 'S', { [2] = -p, [4] = expected }, strength, { 1 }))
    for _, n in ipairs({ 3, 4 }) do
      err = Checks.max(err, math.abs(U:value(n)(2) - lift) * Kn / p)
    end
    logMsg('info', string.format('slip %.2e m: tau %.6f kPa (closed form %.6f), u_y %.4e m (closed form %.4e)',
                                 s_k, S:value(cell, 1)(4), expected, U:value(3)(2), lift))
  end
  fem.release(s)
  logMsg('info', string.format('max relative error: %.3e', err))
  -- The results to open in ParaView (the Gauss values interpolated to the nodes).
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/joint.xdmf', modelData:mesh('box'), { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  Checks.within(err, tolerance, 'The joint misses the closed form')
end
