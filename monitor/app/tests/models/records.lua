Simulation{ name = 'first', description = 'ignored' }
Simulation{ name = 'records', description = '<b>x</b> %2' }
StateVar{ id = 'T', description = 'Temperature', unit = 'degC' }
StateVar{ id = 'sigma', dim = '3x3', unit = 'MPa' }
NodeFunction{ id = 'f' }
CellFunction{ id = 'g' }
PropertySet{ id = 'rock', typeName = 'OrvaPropertySet', properties = { { id = 'E', unit = 'GPa' }, { id = 'nu' } } }
dofile('$SIMULATIONDIR/mesh.lua')
BoundaryCondition{ id = 'fix', type = 'mech', mesh = 'block', cellValues = {}, faceValues = {} }
NumericalSolver{ id = 'direct', typeName = 'DirectSolver.ns' }
PhysicalMethod{ id = 'mech', typeName = 'Mech', type = 'solid', mesh = 'block', boundaryConditions = { 'fix' } }
MonitorRule{
  id = 'probe', mesh = 'block',
  nodeData = { 'u[2](m) as disp', 'stress (MPa)', ' temp ', { 'u[3]', unit = 'mm', history = 2 },
               { src = 'p', transform = function() end, resultDim = '1' } },
  attributes = { 'E as modulus' },
}
SaveRule{ id = 'save', mesh = 'block' }
