-- A first model: the sections a model file is made of.
-- Run it with:  orva tutorial.lua
-- The model file only describes the model; its solution, ProcessScript,
-- lives in tutorialSolution.lua, loaded at the end.

-- One Simulation section per model. Its options and constants are merged
-- into the globals 'options' and 'constants', over those of the
-- configuration file.
Simulation{
  name = 'tutorial',
  description = 'Temperature and displacement along a bar, computed on two worker threads',
  options = { maxThreads = 2 },                 -- worker threads for parallel calls
  constants = { length = 4.0, numPoints = 5 },  -- the bar and its sample points, in m
}

-- State variables: the values every mesh node would carry. A model needs
-- at least one.
StateVar{ id = 'T', description = 'Temperature', unit = 'degC' }
StateVar{ id = 'u', description = 'Displacement', unit = 'm', dim = 3 }

-- A model needs at least one mesh. This one is only the bar's five sample
-- points, as a node mesh of the mesh plugin; examples/cube has a real one.
Mesh{
  id = 'bar',
  typeName = 'OrvaMesh.nodes',
  coordinateDim = 1,
  coordinateUnit = 'm',
  nodeData = { { 0 }, { 1 }, { 2 }, { 3 }, { 4 } },
}

-- Worker threads run Lua states of their own: the functions they call must
-- be written inside a shared block, which each of them runs too.
SharedCodeBegin()

-- The closed-form fields of this model at x (m).
function temperature(x) return 20 + 3 * x end
function displacement(x) return 1e-3 * x, 0.0, 0.0 end

-- One task of parallelCall: point i of the bar. Each worker keeps its
-- results in its own global table, read back by the main thread.
function samplePoint(i, length, numPoints)
  local x = length * (i - 1) / (numPoints - 1)
  samples = samples or {}
  samples[#samples + 1] = { i = i, x = x, T = temperature(x), ux = displacement(x) }
end

SharedCodeEnd()

-- The solution script, from a file of its own ($SIMULATIONDIR is the
-- folder of this file).
dofile('$SIMULATIONDIR/tutorialSolution.lua')
