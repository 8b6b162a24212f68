-- Solution sections: numerical solvers and physical methods, both made by plugins.

Orva.NumericalSolverList = {}
Orva.PhysicalMethodList = {}

function NumericalSolver(def)
  OrvaCheckPluginSection(def, Orva.NumericalSolverList, 'NumericalSolver', 'numerical solver', 'NumericSolver')
  Orva.NumericalSolverList[#Orva.NumericalSolverList + 1] = def
  OrvaSectionParsed('NumericSolver', def)
end

function PhysicalMethod(def)
  OrvaCheckPluginSection(def, Orva.PhysicalMethodList, 'PhysicalMethod', 'physical method')
  if type(def.type) ~= 'string' then
    error(tr('Missing physical method type field. Expecting a string.'))
  end
  Orva.PhysicalMethodList[#Orva.PhysicalMethodList + 1] = def
  OrvaSectionParsed('PhysicalMethod', def)
end
