-- A concrete bar pulled apart by "crackingCrushingPlasticDamage": one
-- plane-stress square quad4 of side h (0.1 m, `userParams.h`: the element
-- length Lch), nu = 0.2, on rollers at the left and the bottom, its right
-- side pulled to 10 eps0, let back to 0 and pulled to 50 eps0 (620 steps).
-- The shear surface and the cap are kept far away (large cohesion, cap
-- centre far out), so the effective stress is the uniaxial E eps (the side
-- contracting by -nu eps) and the damage of the tensile history alone
-- scales it, kappa the largest eps so far:
--   d = 0                                          for kappa <= eps0 = Ft0 / E
--   d = 1 - eps0 / kappa exp(-kt (kappa - eps0)),  kt = Ft0 Lch / Gf,  beyond,
-- capped at dmax = 0.9999: the model recovers the effective stress as the
-- stored one over (1 - d), which must not divide by zero, so a broken bar
-- keeps 1e-4 of its stiffness. sigma = (1 - d) E eps: back and forth on
-- the secant to the origin. Lch times the area beyond the peak, the energy
-- released per unit crack area, is
--   Gf (1 - g_c) + Lch (1 - dmax) E (eps_end^2 - eps_c^2) / 2,
-- eps_c where d reaches the cap and g_c = exp(-kt (eps_c - eps0)): less the
-- residual term, Gf to a few 1e-3 at either element size. The run fails
-- when a step's stress or lateral displacement misses the closed form by
-- more than the tolerance (relative to Ft0 and nu h eps0), or the energy
-- misses its closed form by more than 1e-3 or Gf by more than 1e-2.
--
-- With `userParams.yield` the shear surface is in reach and the pull goes
-- one way (500 steps): c = 3000 kPa, phi = 0.5, psi = 0.3, a circular
-- section (Beta 0, Gamma 2: v = cos(pi/6)) and no apex rounding (A 0),
--   F = a I1 / 3 - k + v sqrt(J2),
--   a = 6 sin(phi) / (sqrt(3) (3 - sin(phi))), k = 6 c cos(phi) / (sqrt(3) (3 - sin(phi))).
-- In uniaxial tension it yields at sigma_y = k / (a / 3 + v / sqrt(3)) =
-- 5028 kPa of effective stress, after the damage has begun: from then on
-- the effective stress stands at sigma_y, so the tensile history and the
-- damage stop (d = 0.513), the stress stays (1 - d) sigma_y, the plastic
-- strain takes the rest of the pull and the flow rule widens the side by
-- (a_psi / 3 - v / (2 sqrt(3))) / (a_psi / 3 + v / sqrt(3)) = -0.198 of it.
-- That run checks the stress, the plastic strain and the lateral
-- displacement; the energy checks belong to the bar that breaks.
--
--   orva -o <output folder> plasticDamage.lua
--   orva -o <output folder> -u "{h = 0.05, tolerance = 1e-8}" plasticDamage.lua
--   orva -o <output folder> -u "{yield = true}" plasticDamage.lua

local params = userParams or {}
local tolerance = params.tolerance or 1e-6

local E, nu = 3.0e7, 0.2          -- kPa, -
local Ft0, Gf = 3000.0, 0.1       -- tensile strength (kPa), fracture energy (kN/m)
local h = params.h or 0.1         -- side of the square cell (m), its length Lch
local eps0 = Ft0 / E
local strain, steps = 50 * eps0, 500
local kt = Ft0 * h / Gf
local dmax = 0.9999
local yielding = params.yield or false

-- The shear surface: out of reach, or the yielding one of the header.
local c, phi, psi = yielding and 3000.0 or 1.0e8, 0.5, 0.3
local function slope(angle) return 6 * math.sin(angle) / (math.sqrt(3) * (3 - math.sin(angle))) end
local v = math.cos(math.pi / 6)
local sigmaY = yielding and 6 * c * math.cos(phi) / (math.sqrt(3) * (3 - math.sin(phi))) /
               (slope(phi) / 3 + v / math.sqrt(3)) or math.huge
local flowRatio = (slope(psi) / 3 - v / (2 * math.sqrt(3))) / (slope(psi) / 3 + v / math.sqrt(3))

-- The tensile damage, and the strain at which it reaches the cap (bisection).
local function damage(eps)
  if eps <= eps0 then return 0 end
  return math.min(1 - eps0 / eps * math.exp(-kt * (eps - eps0)), dmax)
end
local epsCap
do
  local lo, hi = eps0, strain
  for _ = 1, 100 do
    epsCap = 0.5 * (lo + hi)
    if damage(epsCap) < dmax then lo = epsCap else hi = epsCap end
  end
end
if not yielding and not (epsCap < strain) then error('The bar must be pulled past the damage cap') end

Simulation{
  name = 'plasticDamage',
  description = 'A concrete bar softening in tension against the closed form of its tensile damage',
  options = { maxThreads = 1 },
}

StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 2 }

PropertySet{
  id = 'mat',
  typeName = 'OrvaPropertySet.ps',
  properties = {
    { id = 'E', unit = 'kPa' }, { id = 'nu' }, { id = 'h', unit = 'm' },
    -- damage: strengths, the strain at the compressive peak, energies
    { id = 'Fcm', unit = 'kPa' }, { id = 'Rcm' }, { id = 'Ft0', unit = 'kPa' }, { id = 'Fbt', unit = 'kPa' },
    { id = 'Ftc', unit = 'kPa' }, { id = 'Fc0', unit = 'kPa' }, { id = 'Fbc', unit = 'kPa' }, { id = 'Rho' },
    { id = 'Gf', unit = 'kN/m' }, { id = 'Gc', unit = 'kN/m' },
    -- plasticity: the shear surface and its cap
    { id = 'Coh', unit = 'kPa' }, { id = 'Phi', unit = 'rad' }, { id = 'Psi', unit = 'rad' },
    { id = 'Alpha' }, { id = 'Beta' }, { id = 'Gamma' }, { id = 'A', unit = 'kPa' },
    { id = 'InitialCenter', unit = 'kPa' }, { id = 'Ratio' },
  },
  values = { {
    id = 'concrete', E = E, nu = nu, h = 1.0,
    Fcm = 3.0e4, Rcm = 2.2e-3, Ft0 = Ft0, Fbt = 3480, Ftc = 12000, Fc0 = 1.0e4, Fbc = 34800, Rho = 0.6,
    Gf = Gf, Gc = 20,
    Coh = c, Phi = phi, Psi = psi, Alpha = 1, Beta = yielding and 0 or 0.9, Gamma = yielding and 2 or 0.2,
    A = yielding and 0 or 10,
    InitialCenter = -1.0e9, Ratio = 2,
  } },
}

Mesh{
  id = 'bar',
  typeName = 'OrvaMesh.elem',
  coordinateDim = 2,
  coordinateUnit = 'm',
  stateVars = { 'u' },
  nodeData = { { 0.0, 0.0 }, { h, 0.0 }, { h, h }, { 0.0, h } },
  cellProperties = { 'mat' },
  cellData = { { cellType = 'quad4', cellGroup = 'bar', mat = 'concrete', cellList = { { 1, 2, 3, 4 } } } },
  nodeSetData = {
    { id = 'left', nodeList = { 1, 4 } }, { id = 'bottom', nodeList = { 1, 2 } }, { id = 'right', nodeList = { 2, 3 } },
  },
}

local free = 1e20
BoundaryCondition{
  id = 'supports',
  type = 'node displacements',
  mesh = 'bar',
  properties = { { id = 'ux', unit = 'm', defVal = free }, { id = 'uy', unit = 'm', defVal = free } },
  -- The right side's pull (the third line) is moved by the script step by step.
  nodeValues = { { 'left', 0.0 }, { 'bottom', nil, 0.0 }, { 'right', 0.0 } },
}

NumericalSolver{ id = 'solver', typeName = 'DirectSolver.ns' }

PhysicalMethod{
  id = 'bar',
  typeName = 'SolidFemPhysics.PlaneStress',
  type = 'fem',
  mesh = 'bar',
  materials = { 'crackingCrushingPlasticDamage' },
  boundaryConditions = { 'supports' },
}

-- The pull's path, the end of each leg and its steps: the bar that breaks
-- is let back to 0 once, on the secant, and pulled again.
local path = yielding and { { strain, steps } } or { { 10 * eps0, 100 }, { 0.0, 20 }, { strain, steps } }

-- The closed form along the path: the effective stress E (eps - ep) up to
-- sigma_y, the plastic strain ep taking the rest; the tensile history
-- kappa, the largest effective stress over E, sets the damage.
local state = { ep = 0, kappa = 0 }
local function advance(eps)
  local sigmaE = E * (eps - state.ep)
  if sigmaE > sigmaY then
    state.ep, sigmaE = eps - sigmaY / E, sigmaY
  end
  state.kappa = math.max(state.kappa, sigmaE / E)
  return (1 - damage(state.kappa)) * sigmaE, -nu * sigmaE / E + flowRatio * state.ep
end

function ProcessScript()
  local Checks = dofile(translatePath('$SCRIPTS/errorChecks.lua'))
  local s = fem.init('bar', 'solver', {
    type = 'static nonlinear',
    incrementsStrategy = 'load control',
    iterationsStrategy = 'load control',
    newtonRaphsonMode = 'full',
    loadPredictorIncrement = 1.0,
    loadMaxIncrement = 1.0,
    tolerance = 1e-10,
  })
  local mesh = modelData:mesh('bar')
  local S = mesh:gaussAttributeAccessor('S')
  local supports = modelData:boundaryCondition('supports')
  local pull = supports:propertyAccessor('ux')
  local cell = mesh:cell(1)
  local err, area, lastEps, lastSigma, step = 0, 0, 0, 0, 0
  for _, leg in ipairs(path) do
    local from, to, n = lastEps, leg[1], leg[2]
    for k = 1, n do
      step = step + 1
      local eps = from + (to - from) * k / n
      pull:setValue(3, eps * h)
      supports:reloadNodeBoundaryData(3)
      fem.update(s, 'fixedBcsChanged')
      local _, converged = fem.step(s, step)
      if not converged then error(string.format('Step %d did not converge', step)) end
      -- The work beyond the peak: from the step that starts with damage on.
      local softening = state.kappa >= eps0 * (1 - 1e-12)
      local expected, side = advance(eps)
      err = Checks.max(err, Checks.gaussError(mesh, 'S', { expected }, Ft0, { 1 }),
                       Checks.gaussError(mesh, 'Ep', { state.ep }, eps0, { 1 }),
                       Checks.nodeError(mesh, 'u', function(x) return { eps * x(1), side * x(2) } end, nu * h * eps0))
      local sigma = S:value(cell, 1)(1)
      if softening then area = area + 0.5 * (sigma + lastSigma) * (eps - lastEps) end
      lastEps, lastSigma = eps, sigma
      if step % 50 == 0 then
        logMsg('info', string.format('eps %.5f: sigma_xx %.6f kPa (closed form %.6f)', eps, sigma, expected))
      end
    end
  end
  fem.release(s)
  -- Past the cap the broken bar stores energy in its residual stiffness.
  local residual = h * (1 - dmax) * E * (strain ^ 2 - epsCap ^ 2) / 2
  local energy = Gf * (1 - math.exp(-kt * (epsCap - eps0))) + residual
  local energyErr = math.abs(h * area - energy) / Gf
  if yielding then
    logMsg('info', string.format('max error %.3e; yield at %.3f kPa of effective stress, damage %.6f', err, sigmaY,
                                 damage(sigmaY / E)))
  else
    logMsg('info', string.format('max error %.3e; cap at eps %.4e; Lch * area %.6f kN/m against %.6f (%.3e of Gf)',
                                 err, epsCap, h * area, energy, energyErr))
  end
  -- The results to open in ParaView (the Gauss values interpolated to the nodes).
  local results = FileIO('xdmf')
  results:setNodeData({ 'u' })
  results:setGaussData({ 'S' })
  results:save('$OUTPUT/plasticDamage.xdmf', modelData:mesh('bar'), { gaussMode = 'node', gaussInterp = { mode = 'element' } })
  Checks.within(err, tolerance, 'The softening bar misses the closed form')
  if yielding then return end
  Checks.within(energyErr, 1e-3, 'The released energy misses its closed form')
  Checks.within(math.abs(h * area - residual - Gf) / Gf, 1e-2, 'The released energy misses Gf')
end
